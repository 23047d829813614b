#include "Gauge.h"

#include <algorithm>

TGauge::TGauge(QWidget* parent) : TControlOf(parent) {
    setTextVisible(true);
    ApplyColor();
    repaint_.setSingleShot(true);
    repaint_.setInterval(RepaintMs);
    QObject::connect(&repaint_, &QTimer::timeout, this, [this] { ShowBar(); });
    ShowBar();
}

void TGauge::SetMaxValue(int32_t max) {
    max_ = std::max(max, 0);
    pos_ = std::min(pos_, max_);
    ScheduleRepaint();
}

void TGauge::SetProgress(int32_t pos) {
    pos_ = std::clamp(pos, 0, max_);
    ScheduleRepaint();
}

void TGauge::SetForeColor(TGaugeColor color) {
    if (color == color_) return; // a new style sheet costs a restyle of the bar
    color_ = color;
    ApplyColor();
}

void TGauge::ApplyColor() {
    setStyleSheet(color_ == TGaugeColor::gcRed ? "QProgressBar::chunk { background: #d00000; }"
                                               : "QProgressBar::chunk { background: #0000d0; }");
}

void TGauge::ScheduleRepaint() {
    if (!repaint_.isActive()) repaint_.start();
}

void TGauge::ShowBar() {
    // A Qt bar paints at once when its value moves; with updates off it only asks for a repaint,
    // which the event loop does with the window's other paints.
    setUpdatesEnabled(false);
    // A Qt bar whose range is empty shows a busy animation; a maximum of 0 shows an empty bar.
    setRange(0, std::max(max_, 1));
    setValue(pos_);
    setUpdatesEnabled(true);
}
