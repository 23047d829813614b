/*
 * Builds the LH0x option-byte form, binding four combo boxes by control name; OpbLH0xForm holds
 * the latest-constructed form until it is destroyed.
 */
#include "OpbLH0xCfg.h"

TOpbLH0xForm* OpbLH0xForm = nullptr;

TOpbLH0xForm::TOpbLH0xForm(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::LH0x), ComBoxDBRDP(Box("ComBoxDBRDP")), ComBoxACLK(Box("ComBoxACLK")),
      ComBoxIWDT(Box("ComBoxIWDT")), ComBoxIWDTEN(Box("ComBoxIWDTEN")) {
    OpbLH0xForm = this;
}

TOpbLH0xForm::~TOpbLH0xForm() {
    if (OpbLH0xForm == this) OpbLH0xForm = nullptr;
}
