/*
 * The FR0x editor registers itself as OpBFR0xForm and binds its four named drop-downs to the
 * base's rows; a missing row name throws from Box.
 */
#include "OpbFR0xCfg.h"

TOpBFR0xForm* OpBFR0xForm = nullptr;

TOpBFR0xForm::TOpBFR0xForm(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::FR0x), ComBoxDBRDP(Box("ComBoxDBRDP")), ComBoxACLK(Box("ComBoxACLK")),
      ComBoxIWDT(Box("ComBoxIWDT")), ComBoxIWDTEN(Box("ComBoxIWDTEN")) {
    OpBFR0xForm = this;
}

TOpBFR0xForm::~TOpBFR0xForm() {
    // Clears the global only while it still points at this window.
    if (OpBFR0xForm == this) OpBFR0xForm = nullptr;
}
