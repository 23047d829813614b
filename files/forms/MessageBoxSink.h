#pragma once
// The lower layers' message boxes shown as the ui layer's plain box with an OK button.
#include "Dialogs.h"
#include "MessageSink.h"

class TMessageBoxSink : public IMessageSink {
  public:
    void ShowMessage(const std::string& text) override { ::ShowMessage(text); }
};
