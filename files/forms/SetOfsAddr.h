#pragma once
// The load-offset dialog: where a raw binary object file goes in the code image (BinLoadOfs, an
// index into FlashBuf). Every showing starts at the code area's start. Closed with OK (mrOk) the
// file is loaded; closed otherwise (mrCancel) the load is cancelled.
#include "Buttons.h"
#include "Form.h"
#include "TextControls.h"

class TFormOfsAddr : public TForm {
  public:
    explicit TFormOfsAddr(QWidget* owner);

    TLabel* LabelTil;
    TEdit* EditOfsAddr;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtnCancel;

    void FormShow();
    // Takes the typed offset and closes with OK. An offset beyond the chip's code flash (or the
    // code image) is refused with a message and the dialog stays open for another; a text that is
    // no number closes it as after OK and raises the conversion error. Either way BinLoadOfs stays
    // where the showing put it.
    void BitBtn1Click();
};

extern TFormOfsAddr* FormOfsAddr;
