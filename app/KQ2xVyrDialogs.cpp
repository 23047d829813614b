// The main window's side of the project settings and of the files dialogs.
#include <algorithm>
#include <cstdint>

#include "ConfigLog.h"
#include "ConfigSN.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "StrFmt.h"

void TQuorinVyrPrg::BindDialogHandlers() {
    N4->AddSeparator();
    ConfigLogFile1 = N4->Add("Config Log File");
    ConfigLogFile1->OnClick = [this] { ConfigLogFile1Click(); };
    ButtonCfgSN->OnClick = [this] { ButtonCfgSNClick(); };
    // The callback reaches the window through the global pointer rather than this, and it does
    // nothing while that pointer is null.
    OnImageChanged = [] {
        if (QuorinVyrPrg) QuorinVyrPrg->FixedDataWritten();
    };
}

void TQuorinVyrPrg::ButtonCfgSNClick() {
    if (RefusedWhileGangBusy()) return;
    // A chip choice and a loaded image are both needed; if either flag is 0, the warning shows and
    // no form opens.
    if (ChipSelected == 0 || DataLoaded == 0) {
        MessageDlg(SelLangStr("Please Select and Load Object Data first!", "请先选择芯片并加载数据文件！"),
                   mtWarning, mbOK);
        return;
    }
    if (ConfigSNForm) ConfigSNForm->ShowModal();
}

void TQuorinVyrPrg::FixedDataWritten() {
    SetPrgRange();
    RecalcPrgRange = 0;
    CalcImgChkSum();
    FillFlashView();
    // The data-flash view is filled only for a chip that has a data-flash area, meaning EepSize is
    // above 0.
    if (EepSize > 0) FillEepView();
}

void TQuorinVyrPrg::ConfigLogFile1Click() {
    if (LogCfgForm) LogCfgForm->ShowModal();
}

void TQuorinVyrPrg::ShowPrjCfg() {
    ChkBoxBlkEr->SetChecked(EraseCfgFlags & 0x01);
    // The low two bits select radio item 0..3; for example, PrgCfgFlags 0x22 selects item 2 and
    // also ticks ChkBoxPrgDF.
    RadioGpVolt->SetItemIndex(PrgCfgFlags & 0x03);
    ChkBoxPrgDF->SetChecked(PrgCfgFlags & 0x20);
    ChkBoxErsDF->SetChecked(PrgCfgFlags & 0x40);
    ChkBoxAuto->SetChecked(AutoStartEn != 0);
    // The stored times are scaled for display: InStbTime 5 shows 150, while VddOnTime 5 shows 50.
    SpinEditIn->SetValue(InStbTime * 30);
    SpinEditOut->SetValue(OutStbTime * 30);
    SpinEditVddTim->SetValue(VddOnTime * 10);
    SpinEditPwDnTim->SetValue(PwDnTime * 10);
    SpinEditRTM->SetValue(RtmTime * 10);
    RadioGrpRST->SetItemIndex(RunCfgFlags & 0x03);
    // The check is inverted: a set 0x10 bit leaves the box unticked.
    ChkBoxVDD->SetChecked(!(RunCfgFlags & 0x10));
    CheckBoxRun->SetChecked(RunCfgFlags & 0x04);
    ChkBoxRunSHT->SetChecked(RunCfgFlags & 0x80);
    ChkBoxChip->SetChecked(EraseCfgFlags & 0x10);
    // The box follows the saved switch alone; the limit never switches it on.
    CheckBoxCtrl->SetChecked(CountCtrl != 0);
    // All-ones shows 0; other limits are clamped to INT32_MAX so the int cast cannot turn
    // negative, e.g. 0x80000000 shows 2147483647.
    SpinEditNum->SetValue(
        CountLimit == 0xFFFFFFFF ? 0 : static_cast<int>(std::min<uint32_t>(CountLimit, INT32_MAX)));
    CheckBoxSN->SetChecked(SnEnable != 0);
    GainEdit->SetText(StrFmt("%d", SnStep));
    ChkBoxSNDP->SetChecked(PrjFlags & 0x01);
    SNOrderChk->SetChecked(SnCfgFlags & 0x20);
    // SnStart is printed as signed, so values from 0x80000000 upward appear negative.
    SNEdit1->SetText(StrFmt("%d", static_cast<int32_t>(SnStart)));
    AddrEdit->SetText(StrFmt("0x%08X", SnAddr));
}
