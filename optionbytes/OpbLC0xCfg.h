#pragma once
// The option-byte editor of the FM33LC0xx, FM33LG0xx and FM33FK5xx series.
#include "OpbEditorForm.h"

class TOpBLC0xForm : public TOpbEditorForm {
  public:
    explicit TOpBLC0xForm(QWidget* owner);
    ~TOpBLC0xForm() override;

    TComboBox *ComBoxDBRDP, *ComBoxACLK, *ComBoxDFEN, *ComBoxIWDT, *ComBoxBTSW;
};

extern TOpBLC0xForm* OpBLC0xForm;
