#include "Gauge.h"

#include <algorithm>

TGauge::TGauge(QWidget* parent) : TControlOf(parent) {
    setTextVisible(true);
    SetForeColor(TGaugeColor::gcBlue);
    Show();
}

void TGauge::SetMaxValue(int32_t max) {
    max_ = std::max(max, 0);
    pos_ = std::min(pos_, max_);
    Show();
}

void TGauge::SetProgress(int32_t pos) {
    pos_ = std::clamp(pos, 0, max_);
    Show();
}

void TGauge::SetForeColor(TGaugeColor color) {
    color_ = color;
    setStyleSheet(color == TGaugeColor::gcRed ? "QProgressBar::chunk { background: #d00000; }"
                                              : "QProgressBar::chunk { background: #0000d0; }");
}

void TGauge::Show() {
    // A Qt bar whose range is empty shows a busy animation; a maximum of 0 shows an empty bar.
    setRange(0, std::max(max_, 1));
    setValue(pos_);
}
