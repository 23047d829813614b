// The main window's side of the programmer units: device search, the 10 ms and 50 ms timers, the
// events of the ten serial-port components and the commands that address every unit in use.
#include <exception>
#include <fstream>

#include "Clock.h"
#include "CmdFrames.h"
#include "DefGlobals.h"
#include "HdlCmdLinParmX.h"
#include "HdlComRx.h"
#include "HdlDevCfgRT.h"
#include "HdlFmWrUpX.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "StrFmt.h"
#include "UnitLog.h"
#include "UnitProgress.h"
#include "UnitTimer.h"

namespace {

constexpr const char* kFwrFile = "ZQ100VYR.FWR";
constexpr const char* kResDwFile = "ResDW.Txt";
// Reply time-out of a freshly opened port, in 10 ms ticks.
constexpr uint16_t OpenTimeOut = 300;
// GUI-thread waits, in ms: the units need them to settle before the next request.
constexpr uint32_t ProbeWaitMs = 50;
constexpr uint32_t UpgradeRestartMs = 500;
constexpr uint32_t ResetOpenWaitMs = 30;
constexpr uint32_t StartAppGapMs = 20;

bool IsDnldStep(uint8_t pend) {
    return pend == pcDnldCfg || pend == pcDnldCode || pend == pcDnldData;
}

bool PortOpen(int unit) {
    return CommArr[unit] && CommArr[unit]->Handle() != 0;
}

void ClosePortIfOpen(int unit) {
    if (PortOpen(unit)) CommArr[unit]->CloseComm();
}

void ResetGauge(int unit) {
    if (GaugeArr[unit]) GaugeArr[unit]->SetProgress(0);
}

// Units in use, as far as the ten units reach.
int UnitsInUse() {
    return TotDev < MaxUnits ? TotDev : MaxUnits;
}

} // namespace

void TQuorinVyrPrg::BindDevSearchHandlers() {
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer2->OnTimer = [this] { Timer2Timer(); };
    BitBtnFindDev->OnClick = [this] { BitBtnFindDevClick(); };
    StartOfflineProgrm1->OnClick = [this] { StartOfflineProgrm1Click(); };
    N10->OnClick = [this] { N10Click(); };
    DoFirmwareUpgrade1->OnClick = [this] { DoFirmwareUpgrade1Click(); };
    N6->OnClick = [this] { DoFirmwareUpgrade1Click(); };
    const TUnitCommEvents events{
        [this](int unit, const uint8_t* buffer, uint16_t length) { SPCommReceiveData(unit, buffer, length); },
        [this](int unit, uint32_t mask) { SPCommReceiveError(unit, mask); },
        [this](int unit) { SPCommRequestHangup(unit); }};
    for (int unit = 0; unit < MaxUnits; ++unit)
        BindUnitCommEvents(PortOf(unit), unit, events);
}

void TQuorinVyrPrg::BitBtnFindDevClick() {
    for (int u = 0; u < UnitsInUse(); ++u) {
        ClosePortIfOpen(u);
        DevLinked[u] = 0;
        UnitBusy[u] = 0;
    }
    ComboBoxCOM->ClearItems();
    FindDevPorts();
    LayoutGauges(TotDev);
    SearchDevices();
}

void TQuorinVyrPrg::SearchDevices() {
    if (TotDev == 0) TotDev = 1;
    // Every search counts its units anew, also when it finds no port.
    DevCount = 0;
    for (int i = 0; i < ComboBoxCOM->ItemCount() && i < UnitsInUse(); ++i) {
        ClosePortIfOpen(i);
        RxLen[i] = 0;
        RxTimeOut[i] = OpenTimeOut;
        DevLinked[i] = 0;
        ResetGauge(i);
        InfoPanel->SetCaption("Searching Devices............");
        OpenUnitPort(i, ComboBoxCOM->Item(i));
    }
    platform::SleepMs(ProbeWaitMs);
    ProbeOpenPorts();
}

void TQuorinVyrPrg::OpenUnitPort(int unit, const std::string& portName) {
    ComPortName[unit] = portName;
    ICommPort* port = CommArr[unit];
    if (!port) return;
    port->SetCommName(portName);
    try {
        port->OpenComm();
    } catch (const std::exception&) {
        AddInfoMsg(StrFmt("Failed to open %s", portName.c_str()));
        port->CloseComm();
    }
}

void TQuorinVyrPrg::ProbeOpenPorts() {
    for (int i = 0; i < UnitsInUse(); ++i) {
        if (!PortOpen(i)) continue;
        try {
            TxDevProbe(static_cast<uint8_t>(i));
        } catch (const std::exception&) {
            AddInfoMsg(StrFmt("Error sending query to device %d", i + 1));
            CommArr[i]->CloseComm();
        }
    }
}

void TQuorinVyrPrg::Timer1Timer() {
    bool upgrading[MaxUnits];
    for (int u = 0; u < MaxUnits; ++u)
        upgrading[u] = UnitBusy[u] && PendCmd[u] == pcFmWrUpgrade;
    TickUnitTimeOuts();
    // An upgrade that timed out gets no last acknowledgement: the re-search must not wait for it.
    for (int u = 0; u < MaxUnits; ++u)
        if (upgrading[u] && !UnitBusy[u]) AbandonFmWrUpgrade(static_cast<uint8_t>(u));
    if (runEnded_) return;
    const bool success = CmdLinAutoClose && DnldDoneCnt > 0 && DnldDoneCnt == DevCount;
    const bool error = CmdLinErrFlag && CmdLinErrCode > 0;
    if (!error && UnattendedDnldFailed()) {
        CmdLinErrFlag = 1;
        CmdLinErrCode = ceDnldFailed;
    }
    // A failure that falls into the same tick as the success is the result that stays.
    if (CmdLinErrFlag && CmdLinErrCode > 0)
        EndUnattendedRun(StrFmt("Download Failed, Error=0x%02X.", CmdLinErrCode));
    else if (success)
        EndUnattendedRun("Download Success");
}

bool TQuorinVyrPrg::UnattendedDnldFailed() const {
    if (!CmdLinAutoClose) return false;
    if (DnldFailCnt > 0 && DnldDoneCnt + DnldFailCnt >= DevCount) return true;
    return cmdLineRan_ && cmdLineDnlds_ == 0;
}

void TQuorinVyrPrg::EndUnattendedRun(const std::string& line) {
    runEnded_ = true;
    std::ofstream file(AppDir + kResDwFile, std::ios::binary | std::ios::trunc);
    file << line << "\r\n";
    file.close();
    if (!file) AddInfoMsg(StrFmt("Failed to write %s", (AppDir + kResDwFile).c_str()));
    Close();
}

void TQuorinVyrPrg::Timer2Timer() {
    if (FindDevReq) {
        FindDevReq = 0;
        BitBtnFindDevClick();
    }
    // An upgrade still running keeps the timer on: its unit is searched again once it has ended.
    if (DevCount >= TotDev && FmWrBusy == 0) {
        Timer2->SetEnabled(false);
        if (CmdLinMode) RunCmdLine();
        return;
    }
    if (!FmWrBusy) return;
    int done = 0;
    for (int u = 0; u < UnitsInUse(); ++u)
        if (!FmWrUnitBusy[u]) ++done;
    if (done < TotDev) return;
    FmWrBusy = 0;
    platform::SleepMs(UpgradeRestartMs);
    BitBtnFindDevClick();
}

void TQuorinVyrPrg::RunCmdLine() {
    cmdLineRan_ = true;
    if (CmdLineRunner) CmdLineRunner();
    // The runner starts every download at once; what it started is known on its return.
    cmdLineDnlds_ = DnldDoneCnt + DnldFailCnt;
    for (int u = 0; u < MaxUnits; ++u)
        if (UnitBusy[u] && IsDnldStep(PendCmd[u])) ++cmdLineDnlds_;
}

void TQuorinVyrPrg::SPCommReceiveData(int unit, const uint8_t* buffer, uint16_t length) {
    HdlComRxData(buffer, length, static_cast<uint8_t>(unit));
}

void TQuorinVyrPrg::SPCommReceiveError(int unit, uint32_t) {
    const auto u = static_cast<uint8_t>(unit);
    RxLen[u] = 0;
    if (!UnitBusy[u]) return;
    // The reply in progress is lost: the operation ends here instead of waiting for a time-out.
    if (PendCmd[u] == pcFmWrUpgrade) AbandonFmWrUpgrade(u);
    LogUnitMsg(SelLangStr("Receive Error!", "接收错误！"), u);
    EndUnitProgress(true, u);
}

void TQuorinVyrPrg::SPCommRequestHangup(int unit) {
    const auto u = static_cast<uint8_t>(unit);
    ClosePortIfOpen(u);
    DevLinked[u] = 0;
    if (FmWrUnitBusy[u]) AbandonFmWrUpgrade(u);
    RemovePortBoxItem(ComPortName[u]);
    if (ComboBoxCOM->ItemCount() == 0) {
        ComboBoxCOM->SetText("请连接设备......");
        InfoPanel->SetCaption("Device = ??????");
    }
}

void TQuorinVyrPrg::RemovePortBoxItem(const std::string& portName) {
    for (int i = 0; i < ComboBoxCOM->ItemCount(); ++i) {
        if (ComboBoxCOM->Item(i) != portName) continue;
        ComboBoxCOM->DeleteItem(i);
        return;
    }
}

void TQuorinVyrPrg::StartOfflineProgrm1Click() {
    AddInfoMsg("Start Off-Line Programming......");
    ComboBoxCOM->ClearItems();
    for (int u = 0; u < UnitsInUse(); ++u) {
        RxLen[u] = 0;
        DevLinked[u] = 0;
        UnitBusy[u] = 0;
        ResetGauge(u);
        ClosePortIfOpen(u);
    }
    FindDevPorts();
    const int listed = ComboBoxCOM->ItemCount();
    for (int i = 0; i < listed && (i == 0 || i < UnitsInUse()); ++i) {
        RxTimeOut[i] = OpenTimeOut;
        OpenUnitPort(i, ComboBoxCOM->Item(i));
        platform::SleepMs(ResetOpenWaitMs);
        if (PortOpen(i)) TxResetCmd(static_cast<uint8_t>(i));
    }
}

void TQuorinVyrPrg::N10Click() {
    for (int u = 0; u < UnitsInUse(); ++u) {
        RxLen[u] = 0;
        DevLinked[u] = 0;
        TxStartAppCmd(static_cast<uint8_t>(u));
        platform::SleepMs(StartAppGapMs);
    }
}

void TQuorinVyrPrg::DoFirmwareUpgrade1Click() {
    if (FwrFilePath().empty()) {
        FmWrValid = 0;
        ShowMessage(SelLangStr(std::string("File \"") + kFwrFile + "\" not found, Please confirm!",
                               std::string("文件\"") + kFwrFile + "\"没有找到，请确认！"));
        return;
    }
    std::vector<uint8_t> units;
    for (uint8_t u = 0; u < MaxUnits; ++u)
        if (DevLinked[u] == 1 && !UnitBusy[u] && !FmWrUnitBusy[u]) units.push_back(u);
    if (FmWrValid == 0 || DevCount == 0 || units.empty()) {
        ShowMessage(SelLangStr("No Device is Connected!", "没有设备连接！"));
        return;
    }
    for (uint8_t u : units) {
        RxLen[u] = 0;
        StartFmWrUpgrade(u);
    }
}
