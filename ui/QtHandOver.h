#pragma once
// The application's hand-over: tasks posted from any thread run on the GUI thread, in the order
// posted, through the default error report.
#include "HandOver.h"

class TQtHandOverSink : public platform::IHandOverSink {
  public:
    void Post(platform::TGuiTask task) override;
};
