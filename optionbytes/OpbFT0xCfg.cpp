/*
 * The FT0x editor registers itself as OpBFT0xForm and binds its four named drop-downs to the
 * base's rows; a missing row name throws from Box.
 */
#include "OpbFT0xCfg.h"

TOpBFT0xForm* OpBFT0xForm = nullptr;

TOpBFT0xForm::TOpBFT0xForm(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::FT0x), ComBoxDBRDP(Box("ComBoxDBRDP")), ComBoxACLK(Box("ComBoxACLK")),
      ComBoxIWDT(Box("ComBoxIWDT")), ComBoxBTSW(Box("ComBoxBTSW")) {
    OpBFT0xForm = this;
}

TOpBFT0xForm::~TOpBFT0xForm() {
    // Clears the global only while it still points at this window.
    if (OpBFT0xForm == this) OpBFT0xForm = nullptr;
}
