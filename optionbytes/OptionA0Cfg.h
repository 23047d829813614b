#pragma once
// The option-byte editor of the FM33A0XX, FM33G0xx, FM33L0xx and FM33A0xxE series.
#include "OpbEditorForm.h"

class TOpBA0Form : public TOpbEditorForm {
  public:
    explicit TOpBA0Form(QWidget* owner);
    ~TOpBA0Form() override;

    TComboBox *ComBoxDBRDP, *ComBoxACLK, *ComBoxBOTCFG, *ComBoxDbCFG;
};

extern TOpBA0Form* OpBA0Form;
