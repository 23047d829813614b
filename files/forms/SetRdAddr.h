#pragma once
// The read-address dialog: start address (aligned down to 16) and length (16..4096) of the
// read-specific-address command. Made for one use and freed after it.
#include <cstdint>

#include "Buttons.h"
#include "Form.h"
#include "SpinEdit.h"
#include "TextControls.h"

class TSetAddressForm : public TForm {
  public:
    explicit TSetAddressForm(QWidget* owner);

    TLabel* LabelAdr;
    TEdit* EditAddr;
    TLabel* LabelLen;
    TSpinEdit* SpinEditRD;
    TBitBtn* BitBtnOK;

    void FormShow();
    // Takes address and length; a text that is no number raises the conversion error and stores
    // nothing.
    void BitBtnOKClick();
};

// The read length brought into 16..4096.
uint16_t ClampRdLength(int64_t length);

// Shows a fresh read-address dialog modally and frees it; RdStartAdr and RdLength then hold the
// values to read with, whichever way it was closed.
void ShowReadAddressDialog(QWidget* owner);
