#include "Timer.h"

TTimer::TTimer(QObject* owner, int intervalMs, bool enabled) : QObject(owner) {
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { RunHandler(OnTimer); });
    SetEnabled(enabled);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == timer_.isActive()) return;
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}
