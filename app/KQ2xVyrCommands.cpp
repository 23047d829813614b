// The main window's operator commands: downloads, the automatic run and the single steps on every
// linked idle unit, and the reads of chip contents on unit 0.
#include <stdexcept>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "SerialRuns.h"
#include "SetRdAddr.h"
#include "StepStarters.h"

namespace {

using TStepStarter = void (*)(uint8_t unit);

enum TAutoSeqReset : bool { asKeep = false, asClear = true };
// Whether the command's units program chips: they take their serial numbers as one run, or as one
// download for stand-alone programming.
enum class TSnRunUse { srNone, srRun, srDnld };
using enum TSnRunUse;

// The linked idle units in use, bit u for unit u.
uint16_t IdleUnits() {
    uint16_t units = 0;
    for (int u = 0; u < TotDev && u < MaxUnits; ++u)
        if (DevLinked[u] == 1 && UnitBusy[u] == 0) units = static_cast<uint16_t>(units | 1u << u);
    return units;
}

// Starts the step on every linked idle unit in use; only those drop their unframed bytes (and,
// for a single step, leave the automatic sequence). A busy unit keeps its half-received reply and
// its chain.
void ForUnitsInUse(TStepStarter starter, TAutoSeqReset autoSeq, TSnRunUse sn = srNone) {
    const uint16_t units = IdleUnits();
    // Refused before any unit starts: two units would number their chips alike.
    if (sn == srDnld && !OpenDnldSn(units)) throw std::runtime_error(SnGainTooLargeText());
    if (sn == srRun) OpenSnRun(units);
    for (uint8_t unit = 0; unit < MaxUnits; ++unit) {
        if (!(units & 1u << unit)) continue;
        RxLen[unit] = 0;
        if (autoSeq == asClear) AutoSeq[unit] = 0;
        starter(unit);
    }
}

void TellOperator(const char* english, const char* chinese) {
    MessageDlg(SelLangStr(english, chinese), mtInformation, mbOK);
}

// A read into the image runs on unit 0 alone: while that unit is busy the read waits without a
// word, as every command does for a busy unit; while another unit runs, the gang's guard refuses it.
bool ReadRefusedWhileOthersBusy() {
    return UnitBusy[0] == 0 && RefusedWhileGangBusy();
}

} // namespace

bool GangBusy() {
    for (int u = 0; u < TotDev && u < MaxUnits; ++u)
        if (UnitBusy[u] != 0 || FmWrUnitBusy[u] != 0) return true;
    return false;
}

bool RefusedWhileGangBusy() {
    if (!GangBusy()) return false;
    TellOperator("Programmers are busy, please wait until they have finished!",
                 "编程器正忙，请等待操作完成！");
    return true;
}

void TQuorinVyrPrg::BindOperatorCommands() {
    const auto bind = [](THandlerEvent handler, TSpeedButton* button, TMenuItem* item) {
        if (button) button->OnClick = handler;
        if (item) item->OnClick = handler;
    };
    bind([this] { AutoSpdBtnClick(); }, AutoSpdBtn, AutoProgram1);
    bind([this] { SpdBtnDownLoadClick(); }, SpdBtnDownLoad, Download1);
    bind([this] { SpdBtnBlankChkClick(); }, SpdBtnBlankChk, BlankCheck1);
    bind([this] { SpdBtnEraseClick(); }, SpdBtnErase, EraseChip1);
    bind([this] { SpdBtnProgClick(); }, SpdBtnProg, Programming1);
    bind([this] { SpdBtnVerifyClick(); }, SpdBtnVerify, VeriufyDownload1);
    bind([this] { SpdBtnWrtOPBClick(); }, SpdBtnWrtOPB, WriteNVMData1);
    bind([this] { ReadChipMemory1Click(); }, nullptr, ReadChipMemory1);
    bind([this] { ReadChipDataFlash1Click(); }, nullptr, ReadChipDataFlash1);
    bind([this] { ReadNVmData1Click(); }, nullptr, ReadNVmData1);
    bind([this] { ReadAddress1Click(); }, nullptr, ReadAddress1);
    bind([this] { ReadFM33xxChipID1Click(); }, nullptr, ReadMG32xxChipID1);
    OnKeyPress = [this](char key) { FormKeyPress(key); };
    ChkBoxAuto->OnClick = [this] { ChkBoxAutoClick(); };

    CheckBoxSN->OnClick = [this] { CheckBoxSNClick(); };
    ChkBoxSNDP->OnClick = [this] { ChkBoxSNDPClick(); };
    CheckBoxCtrl->OnClick = [this] { CheckBoxCtrlClick(); };
    ChkBoxChip->OnClick = [this] { ChkBoxChipClick(); };
    ChkBoxPrgDF->OnClick = [this] { ChkBoxPrgDFClick(); };
}

bool TQuorinVyrPrg::ChipSelectedOrTell() {
    if (ChipSelected != 0) return true;
    TellOperator("Please select chip type first!", "请先选择芯片型号！");
    return false;
}

bool TQuorinVyrPrg::DataLoadedOrTell() {
    if (DataLoaded != 0) return true;
    TellOperator("Please load the object file first!", "请先加载目标文件！");
    return false;
}

void TQuorinVyrPrg::ShowChipSettingsPage() {
    ViewPageCtrl->SetActivePage(ChipSett);
}

void TQuorinVyrPrg::FocusButtonPanel() {
    // Takes the focus out of any edit box, so a typed blank no longer lands in one.
    PanelBtns->setFocus(Qt::OtherFocusReason);
}

void TQuorinVyrPrg::AutoSpdBtnClick() {
    InfoMemo->AddLine("");
    ShowChipSettingsPage();
    FocusButtonPanel();
    if (!ChipSelectedOrTell() || !DataLoadedOrTell()) return;
    LogOpbData();
    CollectCtrlCfg();
    ForUnitsInUse(CmdAutoBlankChk, asKeep, srRun);
}

void TQuorinVyrPrg::SpdBtnDownLoadClick() {
    InfoMemo->AddLine("");
    ShowChipSettingsPage();
    FocusButtonPanel();
    if (!ChipSelectedOrTell() || !DataLoadedOrTell()) return;
    DnldAllUnits();
}

void TQuorinVyrPrg::DnldAllUnits() {
    LogOpbData();
    CollectCtrlCfg();
    ForUnitsInUse(CmdStartDnld, asKeep, srDnld);
}

void TQuorinVyrPrg::SpdBtnBlankChkClick() {
    ShowChipSettingsPage();
    if (!ChipSelectedOrTell()) return;
    CollectCtrlCfg();
    ForUnitsInUse(CmdBlankChk, asClear);
}

void TQuorinVyrPrg::SpdBtnEraseClick() {
    ShowChipSettingsPage();
    if (!ChipSelectedOrTell()) return;
    CollectCtrlCfg();
    ForUnitsInUse(CmdEraseChip, asClear);
}

void TQuorinVyrPrg::SpdBtnProgClick() {
    // Sends the settings of the last collection.
    ShowChipSettingsPage();
    if (!ChipSelectedOrTell() || !DataLoadedOrTell()) return;
    ForUnitsInUse(CmdPrgCode, asClear, srRun);
}

void TQuorinVyrPrg::SpdBtnVerifyClick() {
    ShowChipSettingsPage();
    FocusButtonPanel();
    if (!ChipSelectedOrTell() || !DataLoadedOrTell()) return;
    CollectCtrlCfg();
    ForUnitsInUse(CmdVfyCode, asClear);
}

void TQuorinVyrPrg::SpdBtnWrtOPBClick() {
    ShowChipSettingsPage();
    FocusButtonPanel();
    if (!ChipSelectedOrTell()) return;
    LogOpbData();
    CollectCtrlCfg();
    ForUnitsInUse(CmdWtOpb, asClear);
}

void TQuorinVyrPrg::ReadChipMemory1Click() {
    // The read fills the image that the other units' runs program and verify from. Unit 0 is not
    // asked whether it is linked: an unlinked one ends the read by its time-out.
    if (ReadRefusedWhileOthersBusy()) return;
    ShowChipSettingsPage();
    CollectCtrlCfg();
    if (!ChipSelectedOrTell()) return;
    if (UnitBusy[0] == 0) CmdRdCode(0);
}

void TQuorinVyrPrg::ReadChipDataFlash1Click() {
    if (ReadRefusedWhileOthersBusy()) return;
    ShowChipSettingsPage();
    CollectCtrlCfg();
    if (!ChipSelectedOrTell()) return;
    if (UnitBusy[0] == 0) CmdRdData(0);
}

void TQuorinVyrPrg::ReadNVmData1Click() {
    if (!ChipSelectedOrTell()) return;
    if (DevLinked[0] == 0) {
        TellOperator("Please connect the device!", "请连接好设备！");
        return;
    }
    CollectCtrlCfg();
    if (UnitBusy[0] != 0) return;
    RxLen[0] = 0;
    CmdRdOpb(0);
}

void TQuorinVyrPrg::ReadAddress1Click() {
    ShowReadAddressDialog(this);
    if (RdLength == 0) {
        ShowMessage(SelLangStr("Error: Read length data is 0!", "Error：读取长度数据为0！"));
        return;
    }
    // A running operation of unit 0 keeps its awaited reply.
    if (UnitBusy[0] == 0) CmdRdSpecAdr(0);
}

void TQuorinVyrPrg::ReadFM33xxChipID1Click() {
    ShowChipSettingsPage();
    if (!ChipSelectedOrTell()) return;
    // A running operation of unit 0 keeps its awaited reply.
    if (UnitBusy[0] == 0) CmdRdChipId(0);
}

void TQuorinVyrPrg::FormKeyPress(char key) {
    if (key == ' ' || key == '\r') AutoSpdBtnClick();
}

void TQuorinVyrPrg::ChkBoxAutoClick() {
    SpinEditIn->SetEnabled(ChkBoxAuto->Checked());
    SpinEditOut->SetEnabled(ChkBoxAuto->Checked());
}
