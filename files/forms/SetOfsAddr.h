#pragma once
// The load-offset dialog: where a raw binary object file goes in the code image (BinLoadOfs, an
// index into FlashBuf). Every showing starts at the code area's start.
#include "Buttons.h"
#include "Form.h"
#include "TextControls.h"

class TFormOfsAddr : public TForm {
  public:
    explicit TFormOfsAddr(QWidget* owner);

    TLabel* LabelTil;
    TEdit* EditOfsAddr;
    TBitBtn* BitBtn1;

    void FormShow();
    // Takes the typed offset. A text that is no number raises the conversion error and an offset
    // beyond the code image is refused with a message; either way BinLoadOfs stays where the
    // showing put it.
    void BitBtn1Click();
};

extern TFormOfsAddr* FormOfsAddr;
