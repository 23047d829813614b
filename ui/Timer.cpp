/*
 * Wraps a QTimer so each timeout runs OnTimer unless the shared hold flag is set; SetEnabled
 * starts or stops ticking only on change.
 */
#include "Timer.h"

namespace {
bool timeHeld = false;
}

void TTimer::HoldTime(bool held) {
    timeHeld = held;
}

TTimer::TTimer(QObject* owner, int intervalMs, bool enabled) : QObject(owner) {
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (!timeHeld) RunHandler(OnTimer);
    });
    SetEnabled(enabled);
}

void TTimer::SetEnabled(bool enabled) {
    // A repeat call is ignored, so a running QTimer is not restarted.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled && !timeHeld)
        timer_.start();
    else
        timer_.stop();
}
