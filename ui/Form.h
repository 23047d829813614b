#pragma once
// A window with a fixed border whose controls sit at absolute positions in a client area of a
// given size; below an optional menu bar. Shown modally it runs a nested event loop, so timers and
// posted tasks keep running.
#include <QDialog>
#include <functional>
#include <string>

#include "Dialogs.h"
#include "Handler.h"

class TMainMenu;

class TForm : public QDialog {
  public:
    TForm(QWidget* parent, int clientWidth, int clientHeight);

    // Parent of the form's controls; its size is the client size.
    QWidget* Client() const { return client_; }
    void SetCaption(const std::string& caption) { setWindowTitle(QStr(caption)); }
    std::string Caption() const { return StdStr(windowTitle()); }
    void SetMenu(TMainMenu* menu);

    // Shows the form modally; mrCancel when it was closed without a modal result.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    // A result other than mrNone closes a modally shown form.
    void SetModalResult(TModalResult result);
    void Close() { close(); }

    // Runs each time the form is shown by code (show, ShowModal); not when the window system shows
    // it again after a minimise.
    THandlerEvent OnShow;
    THandlerEvent OnClose;
    // With key preview on, OnKeyPress sees every character key typed anywhere in the form before
    // the focused control gets it; the key goes on to the control unchanged.
    void SetKeyPreview(bool on);
    std::function<void(char key)> OnKeyPress;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QWidget* client_;
    TModalResult modalResult_ = mrNone;
    bool keyPreview_ = false;
};
