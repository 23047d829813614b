#pragma once
// A repeating timer on the GUI thread; its handler runs also while a modal dialog is open.
#include <QTimer>

#include "Handler.h"

class TTimer : public QObject {
  public:
    TTimer(QObject* owner, int intervalMs, bool enabled);
    bool Enabled() const { return timer_.isActive(); }
    void SetEnabled(bool enabled);
    int Interval() const { return timer_.interval(); }
    void SetInterval(int ms) { timer_.setInterval(ms); }

    THandlerEvent OnTimer;

  private:
    QTimer timer_;
};
