#pragma once
// A unit's progress gauge: a bar from 0 to its maximum in blue or red, with the percentage.
#include <QProgressBar>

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

  private:
    void Show();
    int32_t max_ = 100;
    int32_t pos_ = 0;
    TGaugeColor color_ = TGaugeColor::gcBlue;
};
