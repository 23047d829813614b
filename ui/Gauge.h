#pragma once
// A unit's progress gauge: a bar from 0 to its maximum in blue or red, with the percentage.
// Position, maximum and colour take effect at once; the bar shows them at its next repaint, at
// most one per RepaintMs, and never while the handler that moved it still runs (a block handler
// sends its next block first).
#include <QProgressBar>
#include <QTimer>

#include "Control.h"
#include "WindowLinks.h"

class TGauge : public TControlOf<QProgressBar>, public IGauge {
  public:
    explicit TGauge(QWidget* parent);
    void SetMaxValue(int32_t max) override;
    int32_t MaxValue() const override { return max_; }
    // Kept within 0..MaxValue.
    void SetProgress(int32_t pos) override;
    int32_t Progress() const override { return pos_; }
    void SetForeColor(TGaugeColor color) override;
    TGaugeColor ForeColor() const override { return color_; }

    static constexpr int RepaintMs = 50;

  private:
    void ScheduleRepaint();
    void ShowBar();
    void ApplyColor();
    int32_t max_ = 100;
    int32_t pos_ = 0;
    TGaugeColor color_ = TGaugeColor::gcBlue;
    QTimer repaint_;
};
