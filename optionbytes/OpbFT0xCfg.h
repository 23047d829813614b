#pragma once
// The option-byte editor of the FM33FT0xxx series.
#include "OpbEditorForm.h"

class TOpBFT0xForm : public TOpbEditorForm {
  public:
    explicit TOpBFT0xForm(QWidget* owner);
    ~TOpBFT0xForm() override;

    TComboBox *ComBoxDBRDP, *ComBoxACLK, *ComBoxIWDT, *ComBoxBTSW;
};

extern TOpBFT0xForm* OpBFT0xForm;
