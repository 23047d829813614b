#pragma once
// The option-byte editor of the FM33LF0xx series.
#include "OpbEditorForm.h"

class TOpBLF0xForm : public TOpbEditorForm {
  public:
    explicit TOpBLF0xForm(QWidget* owner);
    ~TOpBLF0xForm() override;

    TComboBox *ComBoxDBRDP, *ComBoxACLK, *ComBoxIWDT, *ComBoxBTSW;
};

extern TOpBLF0xForm* OpBLF0xForm;
