/*
 * Builds the LE0x option-byte form, binding five combo boxes by control name; OpBLE0xForm holds
 * the latest-constructed form until it is destroyed.
 */
#include "OpbLE0xCfg.h"

TOpBLE0xForm* OpBLE0xForm = nullptr;

TOpBLE0xForm::TOpBLE0xForm(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::LE0x), ComBoxDBRDP(Box("ComBoxDBRDP")), ComBoxACLK(Box("ComBoxACLK")),
      ComBoxDFEN(Box("ComBoxDFEN")), ComBoxIWDT(Box("ComBoxIWDT")), ComBoxBTSW(Box("ComBoxBTSW")) {
    OpBLE0xForm = this;
}

TOpBLE0xForm::~TOpBLE0xForm() {
    if (OpBLE0xForm == this) OpBLE0xForm = nullptr;
}
