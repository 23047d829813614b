/*
 * The FM33FG0Axx editor registers itself as OpBFG0AxForm and binds its six named drop-downs to the
 * rows the base built; Box throws if any name is missing.
 */
#include "OpbFG0AxCfg.h"

TOpBFG0AxForm* OpBFG0AxForm = nullptr;

TOpBFG0AxForm::TOpBFG0AxForm(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::FG0Ax), ComBoxRDPDF(Box("ComBoxRDPDF")),
      ComBoxDBRDP(Box("ComBoxDBRDP")), ComBoxACLK(Box("ComBoxACLK")), ComBoxBDVEN(Box("ComBoxBDVEN")),
      ComBoxIWDT(Box("ComBoxIWDT")), ComBoxIWDTEN(Box("ComBoxIWDTEN")) {
    OpBFG0AxForm = this;
}

TOpBFG0AxForm::~TOpBFG0AxForm() {
    // Clears the global only while it still points at this window, so another instance stays
    // registered.
    if (OpBFG0AxForm == this) OpBFG0AxForm = nullptr;
}
