// The main window's road to the option-byte editors.
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "OpbEditorForm.h"
#include "OpbEditorPick.h"
#include "OpbFR0xCfg.h"

namespace {

// The one part whose option bytes the menu shows in an editor.
constexpr const char* ShownOpbPart = "FM33LR023B-KELMA";

} // namespace

void TQuorinVyrPrg::BindOptionByteHandlers() {
    // An editor opened while the gang was idle may see a run start before its OK.
    OpbChangeRefused = RefusedWhileGangBusy;
    ButtonCfg->OnClick = [this] { ButtonCfgClick(); };
    ShowOptionByte1->OnClick = [this] { ShowOptionByte1Click(); };
}

// No chip check: before any choice the series code is 0, whose editor opens on the current image.
// Not while the gang is busy: an editor's showing may already write into the image.
void TQuorinVyrPrg::ButtonCfgClick() {
    if (RefusedWhileGangBusy()) return;
    if (TOpbEditorForm* editor = OpbEditorForSeries(ChipSeriesCode))
        editor->ShowModal();
    else
        ShowMessage(SelLangStr("Chip Not Support!", "芯片不支持！"));
    LogOpbData();
}

void TQuorinVyrPrg::ShowOptionByte1Click() {
    if (ChipName == ShownOpbPart && OpBFR0xForm) OpBFR0xForm->ShowModal();
    LogOpbData();
}
