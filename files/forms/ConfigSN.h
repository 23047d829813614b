#pragma once
// The fixed-data dialog: a run of constant bytes, typed as text or as hexadecimal bytes, written
// into the code image or the EEP image at a chosen address.
#include <cstdint>
#include <optional>
#include <string>

#include "Buttons.h"
#include "ChoiceControls.h"
#include "Form.h"
#include "TextControls.h"

class TConfigSNForm : public TForm {
  public:
    explicit TConfigSNForm(QWidget* owner);

    TLabel* Label6;
    TEdit* AddrEditSN;
    TRadioGroup* RadioGrpSN;   // 0 code flash, 1 EEP
    TRadioGroup* RadioGroupFM; // 0 ASCII, 1 hexadecimal bytes
    TLabel* Label2;
    TEdit* EditDataSN;
    TBitBtn* BitBtnCancel;
    TBitBtn* BitBtnOK;

    void FormShow();
    void RadioGrpSNClick();
    void BitBtnOKClick();
    // Writes the data into the chosen image; false (nothing written, a message shown) when a byte
    // would fall outside the chip's area: its code flash, or its data flash of EepSize bytes. A
    // start address that is no number raises the conversion error.
    bool ApplySnConst();

  private:
    void UpperCaseData();
};

extern TConfigSNForm* ConfigSNForm;

// The next token of space-separated hexadecimal digits at or after pos: the position just behind
// it (at its space or the end of the text) and its value, the last two digits (a character that is
// no hexadecimal digit counts 0). None when only spaces are left.
struct THexToken {
    size_t Next;
    uint8_t Value;
};
std::optional<THexToken> NextHexByte(const std::string& text, size_t pos);

// Called after fixed data went into either image, to bring the program range, the checksums and
// the views up to date; set by the main window.
extern void (*OnImageChanged)();
