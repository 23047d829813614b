#pragma once
// Speed buttons (never take the focus) and bit buttons (push buttons that may close their
// form with a modal result). Captions may carry "&" mnemonics.
#include <QPushButton>
#include <QToolButton>

#include "Control.h"
#include "Dialogs.h"

class TSpeedButton : public TControlOf<QToolButton> {
  public:
    TSpeedButton(QWidget* parent, const std::string& caption = {});
    std::string Caption() const { return StdStr(text()); }
    void SetCaption(const std::string& caption) { setText(QStr(caption)); }

    THandlerEvent OnClick;
};

class TBitBtn : public TControlOf<QPushButton> {
  public:
    TBitBtn(QWidget* parent, const std::string& caption = {});
    std::string Caption() const { return StdStr(text()); }
    void SetCaption(const std::string& caption) { setText(QStr(caption)); }
    // After a click whose handler completed, a result other than mrNone closes the form with it;
    // Escape in the form presses the button whose result is mrCancel.
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    TModalResult ModalResult() const { return modalResult_; }

    THandlerEvent OnClick;

  private:
    TModalResult modalResult_ = mrNone;
};
