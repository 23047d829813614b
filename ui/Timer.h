#pragma once
// A repeating timer on the GUI thread; its handler runs also while a modal dialog is open.
#include <QTimer>

#include "Handler.h"

class TTimer : public QObject {
  public:
    TTimer(QObject* owner, int intervalMs, bool enabled);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return timer_.interval(); }
    void SetInterval(int ms) { timer_.setInterval(ms); }

    THandlerEvent OnTimer;

    // Test seam for tests that hold time still: while held, no timer's handler runs by itself
    // (not even inside a modal dialog's loop); Enabled keeps its meaning and the test calls the
    // handlers. A timer enabled while held does not start ticking when the hold ends.
    static void HoldTime(bool held);

  private:
    QTimer timer_;
    bool enabled_ = false;
};
