/*
 * Builds the LD5x option-byte form, binding four combo boxes by control name; CfgLD5xxFrm holds
 * the latest-constructed form until it is destroyed.
 */
#include "OpbLD5xCfg.h"

TCfgLD5xxFrm* CfgLD5xxFrm = nullptr;

TCfgLD5xxFrm::TCfgLD5xxFrm(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::LD5x), ComBoxDBRDP(Box("ComBoxDBRDP")), ComBoxACLK(Box("ComBoxACLK")),
      ComBoxIWDT(Box("ComBoxIWDT")), ComBoxIWDTEN(Box("ComBoxIWDTEN")) {
    CfgLD5xxFrm = this;
}

TCfgLD5xxFrm::~TCfgLD5xxFrm() {
    if (CfgLD5xxFrm == this) CfgLD5xxFrm = nullptr;
}
