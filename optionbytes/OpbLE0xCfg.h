#pragma once
// The option-byte editor of the FM33LE0xxx series.
#include "OpbEditorForm.h"

class TOpBLE0xForm : public TOpbEditorForm {
  public:
    explicit TOpBLE0xForm(QWidget* owner);
    ~TOpBLE0xForm() override;

    TComboBox *ComBoxDBRDP, *ComBoxACLK, *ComBoxDFEN, *ComBoxIWDT, *ComBoxBTSW;
};

extern TOpBLE0xForm* OpBLE0xForm;
