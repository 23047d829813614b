#pragma once
// A unit's progress gauge: a bar from 0 to its maximum in blue or red, with the percentage.
// Position, maximum and colour take effect at once; the bar shows them at its next repaint, at
// most one per RepaintMs, and never while the handler that moved it still runs (a block handler
// sends its next block first).
//
// The gauge paints itself: the empty bar as the style draws it, kept as a picture until the size,
// palette or style changes, the filled part as one rectangle and the percentage centred over both,
// in the normal text colour over the empty part and in white over the filled part. A repaint thus
// costs a picture copy, a rectangle and a short text, never a pass through the style.
#include <QPixmap>
#include <QProgressBar>
#include <QStaticText>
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
    // The bar's colours.
    static QColor BarColor(TGaugeColor color);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void ScheduleRepaint();
    void ShowBar();
    // The empty bar at the widget's size, and the part of it that the fill covers.
    void MakeGroove();
    int32_t max_ = 100;
    int32_t pos_ = 0;
    TGaugeColor color_ = TGaugeColor::gcBlue;
    QTimer repaint_;
    QPixmap groove_;
    QRect contents_;
    int percent_ = -1; // of the text below
    QStaticText text_;
    qreal textTop_ = 0;
};
