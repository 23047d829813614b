/*
 * Builds the A0 option-byte form, binding four combo boxes by control name; OpBA0Form holds the
 * latest-constructed form until it is destroyed.
 */
#include "OptionA0Cfg.h"

TOpBA0Form* OpBA0Form = nullptr;

TOpBA0Form::TOpBA0Form(QWidget* owner)
    : TOpbEditorForm(owner, TOpbEditor::A0), ComBoxDBRDP(Box("ComBoxDBRDP")), ComBoxACLK(Box("ComBoxACLK")),
      ComBoxBOTCFG(Box("ComBoxBOTCFG")), ComBoxDbCFG(Box("ComBoxDbCFG")) {
    OpBA0Form = this;
}

TOpBA0Form::~TOpBA0Form() {
    if (OpBA0Form == this) OpBA0Form = nullptr;
}
