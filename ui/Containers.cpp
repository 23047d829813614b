/*
 * Implements panels, group boxes, page controls with their tab sheets, and a status bar of
 * side-by-side panels. A tab sheet stores no caption or visibility of its own; on each call it
 * looks up its index in the owning page control and reads or sets that tab. A status panel keeps
 * its whole text and, whenever the text, size or font changes, shows a version shortened to fit,
 * with the whole text as its tooltip.
 */
#include "Containers.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

TPanel::TPanel(QWidget* parent, const std::string& caption) : TControlOf(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    SetCaption(caption);
}

TGroupBox::TGroupBox(QWidget* parent, const std::string& caption) : TControlOf(parent) {
    SetCaption(caption);
}

TTabSheet::TTabSheet(TPageControl* owner) : QWidget(owner), owner_(owner) {}

std::string TTabSheet::Caption() const {
    // The index is looked up on every call, so it stays right when other tabs are added or
    // removed.
    return StdStr(owner_->tabText(owner_->indexOf(this)));
}

void TTabSheet::SetCaption(const std::string& caption) {
    owner_->setTabText(owner_->indexOf(this), QStr(caption));
}

bool TTabSheet::TabVisible() const {
    return owner_->isTabVisible(owner_->indexOf(this));
}

void TTabSheet::SetTabVisible(bool visible) {
    owner_->setTabVisible(owner_->indexOf(this), visible);
}

TPageControl::TPageControl(QWidget* parent) : TControlOf(parent) {}

TTabSheet* TPageControl::AddSheet(const std::string& caption) {
    // The page control becomes both the sheet's parent and its owner_, and addTab puts the sheet
    // last.
    auto* sheet = new TTabSheet(this);
    addTab(sheet, QStr(caption));
    return sheet;
}

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void TStatusPanel::SetWholeText(const QString& text) {
    whole_ = text;
    Fit();
}

void TStatusPanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void TStatusPanel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) Fit();
}

void TStatusPanel::Fit() {
    const QFontMetrics metrics(font());
    // The label draws its text inside the frame, its margin and, with a frame, half an "x" of indent.
    const int inset = indent() >= 0 ? indent() : frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2 : 0;
    // Room is the width left for text once the frame, both margins and the inset are taken off.
    const int room = contentsRect().width() - 2 * margin() - inset;
    if (metrics.horizontalAdvance(whole_) <= room) {
        setText(whole_);
        setToolTip({});
        return;
    }
    QString shown;
    // For "/home/a/file.txt" the separator is the last '/', name is "/file.txt" with its slash,
    // and only the folder part is shortened in the middle, so the file name stays whole.
    const qsizetype sep = std::max(whole_.lastIndexOf(u'/'), whole_.lastIndexOf(u'\\'));
    if (sep > 0) {
        const QString name = whole_.mid(sep);
        QString folder =
            metrics.elidedText(whole_.left(sep), Qt::ElideMiddle, room - metrics.horizontalAdvance(name));
        // When nothing of the folder fits, a single character stands in for it.
        if (folder.isEmpty()) folder = QString(QChar(0x2026));
        shown = folder + name;
    }
    // Without a separator, or when the name alone is too wide, the whole text is shortened in the
    // middle instead.
    if (shown.isEmpty() || metrics.horizontalAdvance(shown) > room)
        shown = metrics.elidedText(whole_, Qt::ElideMiddle, room);
    setText(shown);
    setToolTip(whole_);
}

TStatusBar::TStatusBar(QWidget* parent, const std::vector<int>& panelWidths) : TControlOf(parent) {
    constexpr int height = 19;
    // The bar is placed along the bottom edge of the parent at the parent's size at construction.
    setGeometry(0, parent->height() - height, parent->width(), height);
    int left = 0;
    for (size_t i = 0; i < panelWidths.size(); ++i) {
        const bool last = i + 1 == panelWidths.size();
        // The last panel takes whatever width is left. With widths {100, 50, 0} on a 400-pixel
        // parent the panels get 100, 50 and 250, each drawn 2 pixels narrower, which leaves a gap
        // between neighbours.
        const int width = last ? parent->width() - left : panelWidths[i];
        auto* panel = new TStatusPanel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setGeometry(left, 0, width - 2, height);
        panels_.push_back(panel);
        left += width;
    }
}
