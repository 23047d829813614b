/*
 * The LC0x editor registers itself as OpBLC0xForm and binds its five named drop-downs to the
 * base's rows; a missing row name throws from Box.
 */
#include "OpbLC0xCfg.h"

TOpBLC0xForm* OpBLC0xForm = nullptr;

TOpBLC0xForm::TOpBLC0xForm(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::LC0x), ComBoxDBRDP(Box("ComBoxDBRDP")), ComBoxACLK(Box("ComBoxACLK")),
      ComBoxDFEN(Box("ComBoxDFEN")), ComBoxIWDT(Box("ComBoxIWDT")), ComBoxBTSW(Box("ComBoxBTSW")) {
    OpBLC0xForm = this;
}

TOpBLC0xForm::~TOpBLC0xForm() {
    // Clears the global only while it still points at this window.
    if (OpBLC0xForm == this) OpBLC0xForm = nullptr;
}
