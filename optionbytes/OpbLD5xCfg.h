#pragma once
// The option-byte editor of the FM33LD5xx series.
#include "OpbEditorForm.h"

class TCfgLD5xxFrm : public TOpbEditorForm {
  public:
    explicit TCfgLD5xxFrm(QWidget* owner);
    ~TCfgLD5xxFrm() override;

    TComboBox *ComBoxDBRDP, *ComBoxACLK, *ComBoxIWDT, *ComBoxIWDTEN;
};

extern TCfgLD5xxFrm* CfgLD5xxFrm;
