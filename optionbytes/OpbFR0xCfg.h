#pragma once
// The option-byte editor of the FM33FR0xx and FM33LR0xx series.
#include "OpbEditorForm.h"

class TOpBFR0xForm : public TOpbEditorForm {
  public:
    explicit TOpBFR0xForm(QWidget* owner);
    ~TOpBFR0xForm() override;

    TComboBox *ComBoxDBRDP, *ComBoxACLK, *ComBoxIWDT, *ComBoxIWDTEN;
};

extern TOpBFR0xForm* OpBFR0xForm;
