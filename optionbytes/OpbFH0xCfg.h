#pragma once
// The option-byte editor of the FM33FH0xx series.
#include "OpbEditorForm.h"

class TOpBFH0xForm : public TOpbEditorForm {
  public:
    explicit TOpBFH0xForm(QWidget* owner);
    ~TOpBFH0xForm() override;

    TComboBox *ComBoxDBRDPC, *ComBoxDBRDPD, *ComBoxACLK, *ComBoxIWDT, *ComBoxIWDTEN;
};

extern TOpBFH0xForm* OpBFH0xForm;
