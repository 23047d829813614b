#pragma once
// How components run the window code's handlers. Every handler a component invokes goes through
// RunHandler: an exception that escapes it is shown as the default error report (a message box
// with its text) and the program goes on.
#include <QString>
#include <functional>
#include <string>

using THandlerEvent = std::function<void()>;

// Runs the handler when it is set; never lets an exception escape. False when it raised one.
bool RunHandler(const THandlerEvent& handler);

// The default error report: an error box with the text.
void ShowErrorReport(const std::string& text);

inline QString QStr(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string StdStr(const QString& s) {
    return s.toStdString();
}
