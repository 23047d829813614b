/*
 * Builds the LF0x option-byte form, binding four combo boxes by control name; OpBLF0xForm holds
 * the latest-constructed form until it is destroyed.
 */
#include "OpbLF0xCfg.h"

TOpBLF0xForm* OpBLF0xForm = nullptr;

TOpBLF0xForm::TOpBLF0xForm(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::LF0x), ComBoxDBRDP(Box("ComBoxDBRDP")), ComBoxACLK(Box("ComBoxACLK")),
      ComBoxIWDT(Box("ComBoxIWDT")), ComBoxBTSW(Box("ComBoxBTSW")) {
    OpBLF0xForm = this;
}

TOpBLF0xForm::~TOpBLF0xForm() {
    if (OpBLF0xForm == this) OpBLF0xForm = nullptr;
}
