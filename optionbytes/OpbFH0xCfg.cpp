/*
 * The FM33FH0xx editor registers itself as OpBFH0xForm and binds its five named drop-downs to the
 * base's rows; a missing row name throws from Box.
 */
#include "OpbFH0xCfg.h"

TOpBFH0xForm* OpBFH0xForm = nullptr;

TOpBFH0xForm::TOpBFH0xForm(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::FH0x), ComBoxDBRDPC(Box("ComBoxDBRDPC")),
      ComBoxDBRDPD(Box("ComBoxDBRDPD")), ComBoxACLK(Box("ComBoxACLK")), ComBoxIWDT(Box("ComBoxIWDT")),
      ComBoxIWDTEN(Box("ComBoxIWDTEN")) {
    OpBFH0xForm = this;
}

TOpBFH0xForm::~TOpBFH0xForm() {
    // Clears the global only while it still points at this window.
    if (OpBFH0xForm == this) OpBFH0xForm = nullptr;
}
