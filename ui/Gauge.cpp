#include "Gauge.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>

TGauge::TGauge(QWidget* parent) : TControlOf(parent) {
    setTextVisible(true);
    // Every pixel comes from the gauge's own paint: nothing behind it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    repaint_.setSingleShot(true);
    repaint_.setInterval(RepaintMs);
    QObject::connect(&repaint_, &QTimer::timeout, this, [this] { ShowBar(); });
    ShowBar();
}

QColor TGauge::BarColor(TGaugeColor color) {
    return color == TGaugeColor::gcRed ? QColor(0xd0, 0x00, 0x00) : QColor(0x00, 0x00, 0xd0);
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
    if (color == color_) return;
    color_ = color;
    ScheduleRepaint();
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

void TGauge::changeEvent(QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::PaletteChange || t == QEvent::StyleChange || t == QEvent::FontChange ||
        t == QEvent::EnabledChange) {
        groove_ = {};
    }
    QProgressBar::changeEvent(event);
}

void TGauge::MakeGroove() {
    const qreal dpr = devicePixelRatioF();
    groove_ = QPixmap(size() * dpr);
    groove_.setDevicePixelRatio(dpr);
    groove_.fill(palette().color(QPalette::Active, QPalette::Window));
    QStyleOptionProgressBar opt;
    initStyleOption(&opt);
    // The look of a working bar, also while the gauge takes no input.
    opt.state |= QStyle::State_Enabled;
    opt.palette.setCurrentColorGroup(QPalette::Active);
    opt.progress = opt.minimum;
    opt.textVisible = false;
    QPainter p(&groove_);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &opt, &p, this);
    contents_ = style()->subElementRect(QStyle::SE_ProgressBarContents, &opt, this);
    if (contents_.isEmpty()) contents_ = rect().adjusted(1, 1, -1, -1);
    percent_ = -1; // the text's place depends on the height
}

void TGauge::paintEvent(QPaintEvent*) {
    if (groove_.isNull() || groove_.deviceIndependentSize().toSize() != size()) MakeGroove();
    const int64_t shownMax = std::max(maximum(), 1), shown = std::clamp<int64_t>(value(), 0, shownMax);
    const int percent = static_cast<int>(shown * 100 / shownMax);
    if (percent != percent_) {
        percent_ = percent;
        text_.setText(QString::number(percent) + QLatin1Char('%'));
        text_.prepare(QTransform(), font());
        const QFontMetricsF metrics(font());
        // The digits' own height centred, not the line's, which holds room for descenders.
        textTop_ = (height() + metrics.capHeight()) / 2 - metrics.ascent();
    }
    QPainter p(this);
    p.drawPixmap(0, 0, groove_);
    const int filled = static_cast<int>(contents_.width() * shown / shownMax);
    const QRect bar(contents_.left(), contents_.top(), filled, contents_.height());
    p.fillRect(bar, BarColor(color_));
    const QSizeF textSize = text_.size();
    const QPointF at((width() - textSize.width()) / 2, textTop_);
    const QRect empty(bar.right() + 1, 0, width() - bar.right() - 1, height());
    p.setClipRect(empty);
    p.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    p.drawStaticText(at, text_);
    if (filled > 0) {
        p.setClipRect(QRect(0, 0, bar.right() + 1, height()));
        p.setPen(Qt::white);
        p.drawStaticText(at, text_);
    }
}
