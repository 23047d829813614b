#pragma once
// What every visual component adds to its Qt widget: absolute geometry in its parent's client
// area, its own visible and enabled flags (independent of its parents), and the hint as tool tip.
#include <QAbstractScrollArea>
#include <QMenu>
#include <QWidget>
#include <string>
#include <type_traits>

#include "Handler.h"

template <class W> class TControlOf : public W {
  public:
    explicit TControlOf(QWidget* parent) : W(parent) {}

    void SetBounds(int left, int top, int width, int height) { this->setGeometry(left, top, width, height); }
    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    void SetTop(int top) { this->move(this->x(), top); }
    void SetHeight(int height) { this->resize(this->width(), height); }

    // The control's own flag: true unless hidden, even while its window is not shown.
    bool Visible() const {
        return this->parentWidget() ? this->isVisibleTo(this->parentWidget()) : this->isVisible();
    }
    void SetVisible(bool visible) { this->setVisible(visible); }
    bool Enabled() const { return !this->testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool enabled) { this->setEnabled(enabled); }
    std::string Hint() const { return StdStr(this->toolTip()); }
    void SetHint(const std::string& hint) { this->setToolTip(QStr(hint)); }
    // The menu that a right click on the control pops up, at the pointer.
    void SetPopupMenu(QMenu* menu) {
        this->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(this, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint& pos) {
            // A scrolling control reports the click in its viewport's coordinates.
            const QWidget* origin = this;
            if constexpr (std::is_base_of_v<QAbstractScrollArea, W>) origin = this->viewport();
            menu->popup(origin->mapToGlobal(pos));
        });
    }
};
