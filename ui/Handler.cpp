/*
 * Runs a set handler under a catch-all, so an escaping exception becomes an error box showing its
 * what() text or a fixed text.
 */
#include "Handler.h"

#include <exception>

#include "Dialogs.h"

void ShowErrorReport(const std::string& text) {
    MessageDlg(text, mtError, mbOK);
}

bool RunHandler(const THandlerEvent& handler) {
    if (!handler) return true;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        ShowErrorReport(e.what());
    } catch (...) {
        ShowErrorReport("Unknown exception");
    }
    return false;
}
