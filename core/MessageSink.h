#pragma once
// Where the layers below the windows show a plain message box with an OK button. The main window
// implements it with the ui layer's message-box seam; an unattended caller passes none and takes the
// result codes instead.
#include <string>

class IMessageSink {
  public:
    virtual ~IMessageSink() = default;
    // Returns when the box has been closed.
    virtual void ShowMessage(const std::string& text) = 0;
};
