#pragma once
// The option-byte editor of the FM33FG0Axx series.
#include "OpbEditorForm.h"

class TOpBFG0AxForm : public TOpbEditorForm {
  public:
    explicit TOpBFG0AxForm(QWidget* owner);
    ~TOpBFG0AxForm() override;

    TComboBox *ComBoxRDPDF, *ComBoxDBRDP, *ComBoxACLK, *ComBoxBDVEN, *ComBoxIWDT, *ComBoxIWDTEN;
};

extern TOpBFG0AxForm* OpBFG0AxForm;
