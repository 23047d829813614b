#pragma once
// The option-byte editor of the FM33LH0xx series.
#include "OpbEditorForm.h"

class TOpbLH0xForm : public TOpbEditorForm {
  public:
    explicit TOpbLH0xForm(QWidget* owner);
    ~TOpbLH0xForm() override;

    TComboBox *ComBoxDBRDP, *ComBoxACLK, *ComBoxIWDT, *ComBoxIWDTEN;
};

extern TOpbLH0xForm* OpbLH0xForm;
