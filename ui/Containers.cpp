#include "Containers.h"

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
    auto* sheet = new TTabSheet(this);
    addTab(sheet, QStr(caption));
    return sheet;
}

TStatusBar::TStatusBar(QWidget* parent, const std::vector<int>& panelWidths) : TControlOf(parent) {
    constexpr int height = 19;
    setGeometry(0, parent->height() - height, parent->width(), height);
    int left = 0;
    for (size_t i = 0; i < panelWidths.size(); ++i) {
        const bool last = i + 1 == panelWidths.size();
        const int width = last ? parent->width() - left : panelWidths[i];
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setGeometry(left, 0, width - 2, height);
        panels_.push_back(panel);
        left += width;
    }
}
