/*
 * Maps a series code to its editor kind through OpbEditorOfSeries, then to the global window
 * pointer of that kind. Each editor's constructor sets its pointer and its destructor clears it,
 * so the result follows which windows currently exist.
 */
#include "OpbEditorPick.h"

#include "OpbFG0AxCfg.h"
#include "OpbFH0xCfg.h"
#include "OpbFR0xCfg.h"
#include "OpbFT0xCfg.h"
#include "OpbLC0xCfg.h"
#include "OpbLD5xCfg.h"
#include "OpbLE0xCfg.h"
#include "OpbLF0xCfg.h"
#include "OpbLH0xCfg.h"
#include "OptionA0Cfg.h"

TOpbEditorForm* OpbEditorForSeries(uint8_t series) {
    const auto editor = OpbEditorOfSeries(series);
    // A series without an editor kind gives nullptr; an editor kind whose window does not exist
    // yields its null pointer.
    if (!editor) return nullptr;
    switch (*editor) {
    case TOpbEditor::A0:
        return OpBA0Form;
    case TOpbEditor::LC0x:
        return OpBLC0xForm;
    case TOpbEditor::LE0x:
        return OpBLE0xForm;
    case TOpbEditor::FT0x:
        return OpBFT0xForm;
    case TOpbEditor::LF0x:
        return OpBLF0xForm;
    case TOpbEditor::FR0x:
        return OpBFR0xForm;
    case TOpbEditor::FG0Ax:
        return OpBFG0AxForm;
    case TOpbEditor::FH0x:
        return OpBFH0xForm;
    case TOpbEditor::LD5x:
        return CfgLD5xxFrm;
    case TOpbEditor::LH0x:
        return OpbLH0xForm;
    }
    // Reached only when the editor value matches none of the listed kinds.
    return nullptr;
}
