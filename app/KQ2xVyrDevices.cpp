// The main window's side of the programmer units: device search, the 10 ms and 50 ms timers, the
// events of the ten serial-port components and the commands that address every unit in use.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "CmdFrames.h"
#include "DefGlobals.h"
#include "FileIo.h"
#include "HdlCmdLinParmX.h"
#include "HdlComRx.h"
#include "HdlDevCfgRT.h"
#include "HdlFmWrUpX.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "PortOpenFault.h"
#include "StrFmt.h"
#include "UnitLog.h"
#include "UnitProgress.h"
#include "UnitRoll.h"
#include "UnitTimer.h"

namespace {

constexpr const char* kFwrFile = "ZQ100VYR.FWR";
// Reply time-out of a freshly opened port, in 10 ms ticks.
constexpr uint16_t OpenTimeOut = 300;
// GUI-thread waits, in ms: the units need them to settle before the next request.
constexpr uint32_t ProbeWaitMs = 50;
constexpr uint32_t UpgradeRestartMs = 500;
constexpr uint32_t ResetOpenWaitMs = 30;
constexpr uint32_t StartAppGapMs = 20;
// Command-line search, in 50 ms ticks: an unidentified port is looked at every second (opened again
// when closed, probed again once its last probe's reply time is up), and the search ends 20 s
// after its last progress (a unit identified, an upgrade ended).
constexpr int ReprobeTicks = 20;
// The reply time of the identification probe, in 50 ms ticks: the reply time-out of a freshly
// opened port. An answer within it must not meet a second probe's answer in the unit's next step.
constexpr int ProbeReplyTicks = OpenTimeOut / 5;
constexpr int SearchDeadlineTicks = 400;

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

bool AnyUnitUpgrading() {
    for (int u = 0; u < UnitsInUse(); ++u)
        if (FmWrUnitBusy[u]) return true;
    return false;
}

// A unit still to be identified in this search; one whose upgrade did not take is not asked again.
bool AwaitsIdentification(int unit) {
    return !DevLinked[unit] && !FmWrUnitBusy[unit] && !FmWrNoEffectOn(static_cast<uint8_t>(unit));
}

uint8_t VerdictCode(TRollVerdict verdict) {
    switch (verdict) {
    case TRollVerdict::rvNone:
        return 0;
    case TRollVerdict::rvLostBeforeDownload:
        return ceDnldFailed;
    default:
        return ceNoUnit;
    }
}

void LogNoAnswer(const std::string& port, uint8_t unit) {
    LogUnitMsg(StrFmt(SelLangStr("No programmer answered in %s!", "%s 无编程器响应！").c_str(), port.c_str()),
               unit);
}

} // namespace

void TQuorinVyrPrg::BindDevSearchHandlers() {
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer2->OnTimer = [this] { Timer2Timer(); };
    BitBtnFindDev->OnClick = [this] {
        // The operator's own search: a unit may be upgraded once more, and the roll starts anew.
        ForgetFmWrUpgrades();
        StartUnitRoll();
        BitBtnFindDevClick();
    };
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
    portsNamed_ = FindDevPorts();
    if (CmdLinMode && !portsNamed_) KeepRollPortsListed();
    LayoutGauges(TotDev);
    // An unattended run cannot wait for a unit that the connection file gives no port.
    if (CmdLinMode && portsNamed_ && !CheckNamedPorts()) return;
    SearchDevices();
}

void TQuorinVyrPrg::KeepRollPortsListed() {
    for (const TRollEntry& e : TheRoll().Ports) {
        bool listed = false;
        for (int i = 0; i < ComboBoxCOM->ItemCount() && !listed; ++i)
            listed = ComboBoxCOM->Item(i) == e.Port;
        if (!listed && ComboBoxCOM->ItemCount() < MaxUnits) ComboBoxCOM->AddItem(e.Port);
    }
    if (ComboBoxCOM->ItemCount() > 0) TotDev = UnitCountOf(ComboBoxCOM->ItemCount());
}

bool TQuorinVyrPrg::CheckNamedPorts() {
    bool named = true;
    std::vector<std::string> ports;
    for (int u = 0; u < UnitsInUse(); ++u) {
        const std::string port = u < ComboBoxCOM->ItemCount() ? ComboBoxCOM->Item(u) : std::string();
        std::string mistake;
        if (port.empty())
            mistake = SelLangStr("No port named in ConfigQkt.ini!", "ConfigQkt.ini 中未指定端口！");
        else if (std::find(ports.begin(), ports.end(), port) != ports.end()) // held by an earlier unit
            mistake = StrFmt(
                SelLangStr("Port %s is named twice in ConfigQkt.ini!", "ConfigQkt.ini 中端口 %s 重复！")
                    .c_str(),
                port.c_str());
        ports.push_back(port);
        if (mistake.empty()) continue;
        LogUnitMsg(mistake, static_cast<uint8_t>(u));
        named = false;
    }
    if (!named) CmdLinFail(ceNoUnit);
    return named;
}

bool TQuorinVyrPrg::RunDevSearch() {
    if (!CmdLinMode) {
        BitBtnFindDevClick();
        return true;
    }
    // A connection file that cannot be read must not raise into a box that nobody closes.
    try {
        BitBtnFindDevClick();
    } catch (const std::exception& e) {
        AddInfoMsg(e.what());
        CmdLinFail(ceDnldFailed);
    }
    if (!CmdLinFailed()) return true;
    Timer2->SetEnabled(false);
    return false;
}

void TQuorinVyrPrg::SearchDevices() {
    if (TotDev == 0) TotDev = 1;
    // Every search counts its units anew, also when it finds no port.
    StartDevCount();
    probeTicks_ = 0;
    probeClock_ = 0;
    searchedPorts_ = std::min(ComboBoxCOM->ItemCount(), UnitsInUse());
    for (int i = 0; i < searchedPorts_; ++i) {
        ClosePortIfOpen(i);
        RxLen[i] = 0;
        RxTimeOut[i] = OpenTimeOut;
        DevLinked[i] = 0;
        ResetGauge(i);
        InfoPanel->SetCaption("Searching Devices............");
        OpenUnitPort(i, ComboBoxCOM->Item(i));
        if (CommArr[i] && CommArr[i]->OpenFault())
            LogUnitMsg(PortOpenFaultText(ComPortName[i], CommArr[i]->OpenFault()), static_cast<uint8_t>(i));
    }
    platform::SleepMs(ProbeWaitMs);
    // A stop asked for meanwhile lets no probe out.
    if (LookForStop()) return;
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
    for (int i = 0; i < UnitsInUse(); ++i)
        if (PortOpen(i)) ProbeUnit(i);
}

void TQuorinVyrPrg::ProbeUnit(int unit) {
    probeAwaitedUntil_[unit] = probeClock_ + ProbeReplyTicks;
    try {
        TxDevProbe(static_cast<uint8_t>(unit));
    } catch (const std::exception&) {
        AddInfoMsg(StrFmt("Error sending query to device %d", unit + 1));
        CommArr[unit]->CloseComm();
    }
}

bool TQuorinVyrPrg::ProbeAwaited(int unit) const {
    return probeClock_ < probeAwaitedUntil_[unit];
}

void TQuorinVyrPrg::ReprobeUnidentified() {
    ++probeClock_;
    if (++probeTicks_ < ReprobeTicks) return;
    probeTicks_ = 0;
    // The ports the search gave the units; a hang-up since may have shifted the port box's items.
    bool opened = false;
    for (int i = 0; i < searchedPorts_; ++i) {
        if (!AwaitsIdentification(i) || PortOpen(i)) continue;
        RxLen[i] = 0;
        OpenUnitPort(i, ComPortName[i]);
        // A new session: nothing answers the probe of the closed one.
        probeAwaitedUntil_[i] = 0;
        opened = opened || PortOpen(i);
    }
    if (opened) platform::SleepMs(ProbeWaitMs);
    if (LookForStop()) return;
    for (int i = 0; i < searchedPorts_; ++i)
        if (AwaitsIdentification(i) && PortOpen(i) && !ProbeAwaited(i)) ProbeUnit(i);
}

bool TQuorinVyrPrg::SearchDeadlinePassed() {
    // The first upgrade of a unit holds the deadline while it runs, and its end starts the count
    // again.
    const bool progress = FmWrFirstUpgradeProgress(UnitsInUse()) || DevCount > seenDevCount_;
    idleTicks_ = progress ? 0 : idleTicks_ + 1;
    seenDevCount_ = DevCount;
    return idleTicks_ >= SearchDeadlineTicks;
}

void TQuorinVyrPrg::EndSearchAtDeadline() {
    Timer2->SetEnabled(false);
    const TRollCallResult roll = CallTheRoll();
    for (int u = 0; u < searchedPorts_; ++u) {
        if (roll.Linked[u]) continue;
        const auto unit = static_cast<uint8_t>(u);
        const bool notUpgradable = roll.OnRoll[u] && roll.Mark[u] == TRollMark::rmNotUpgradable;
        if (notUpgradable)
            LogUnitMsg(StrFmt(SelLangStr("The programmer in %s answered but could not be upgraded!",
                                         "%s 的编程器已响应，但无法升级！")
                                  .c_str(),
                              ComPortName[u].c_str()),
                       unit);
        else
            LogNoAnswer(ComPortName[u], unit);
        // A programmer that answered and is missing fails the run, also on detected ports.
        if (roll.OnRoll[u])
            RollGiveVerdict(ComPortName[u],
                            notUpgradable ? TRollVerdict::rvNotUpgradable : TRollVerdict::rvNoAnswer);
    }
    if (searchedPorts_ == 0) AddInfoMsg(SelLangStr("No available COM port", "无可用的串口"));
    // Units the operator named must all be there. Detected ports may include other devices, so the
    // run goes on with the units that answered; a programmer that answered fails it after them.
    if (portsNamed_ || roll.LinkedCount == 0) {
        CmdLinFail(ceNoUnit);
        return;
    }
    RunCmdLine();
}

TQuorinVyrPrg::TRollCallResult TQuorinVyrPrg::CallTheRoll() const {
    TRollCallResult result;
    const TUnitRoll& roll = TheRoll();
    for (const TRollEntry& e : roll.Ports) {
        if (e.Linked) ++result.LinkedCount;
        for (int u = 0; u < searchedPorts_; ++u) {
            if (ComPortName[u] != e.Port) continue;
            result.OnRoll[u] = true;
            result.Linked[u] = e.Linked;
            result.Mark[u] = e.Mark;
        }
    }
    result.MissedCode = VerdictCode(roll.First);
    return result;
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
    // Measured against the downloads started; a programmer that answered and misses its download
    // fails the run with the code the roll gives it.
    const uint8_t missed = CallTheRoll().MissedCode;
    const bool success = CmdLinAutoClose && cmdLineDnlds_ > 0 && DnldDoneCnt >= cmdLineDnlds_ && missed == 0;
    // An earlier failure keeps its code.
    if (UnattendedDnldFailed(missed)) CmdLinFail(missed ? missed : uint8_t{ceDnldFailed});
    // The end closes every port: never in the middle of a unit's upgrade.
    if ((CmdLinFailed() || success) && !AnyUnitUpgrading()) EndUnattendedRun();
}

bool TQuorinVyrPrg::UnattendedDnldFailed(uint8_t missedCode) const {
    if (!CmdLinAutoClose) return false;
    if ((DnldFailCnt > 0 || missedCode) && DnldDoneCnt + DnldFailCnt >= cmdLineDnlds_) return true;
    return cmdLineRan_ && cmdLineDnlds_ == 0;
}

void TQuorinVyrPrg::EndUnattendedRun() {
    runEnded_ = true;
    CloseOpenPorts();
    // The result file is opened first, so that the run log tells when it cannot be written; its
    // line goes in last, once the run log is written, whose failure fails the run. No reader ever
    // finds a success that turns into a failure.
    const std::string path = AppDir + ResDwFileName;
    std::optional<TOutFile> file;
    bool unwritten = false;
    const auto tellUnwritten = [&](const EInOutError& e) {
        AddInfoMsg(StrFmt("Failed to write %s", path.c_str()));
        unwrittenFiles_.push_back(e.what());
        unwritten = true;
    };
    try {
        file.emplace(path);
    } catch (const EInOutError& e) {
        tellUnwritten(e);
    }
    if (!WriteRunLog()) CmdLinFail(ceDnldFailed);
    // A failure that falls into the same tick as the success is the result that stays.
    try {
        if (file) {
            file->WriteLine(CmdLinFailed() ? StrFmt("Download Failed, Error=0x%02X.", CmdLinErrCode)
                                           : "Download Success");
            file->Close();
        }
    } catch (const EInOutError& e) {
        tellUnwritten(e);
    }
    exitStatus_ = unwritten ? 2 : CmdLinFailed() ? 1 : 0;
    Close();
}

void TQuorinVyrPrg::Timer2Timer() {
    // A command-line run that failed at start-up searches for nothing.
    if (CmdLinMode && CmdLinFailed()) {
        Timer2->SetEnabled(false);
        return;
    }
    if (FindDevReq) {
        FindDevReq = 0;
        if (!RunDevSearch()) return;
    }
    // An upgrade still running keeps the timer on: its unit is searched again once it has ended. An
    // unattended run waits until as many programmers are linked at once as are in use.
    const int ready = CmdLinMode ? CallTheRoll().LinkedCount : DevCount;
    if (ready >= TotDev && FmWrBusy == 0) {
        Timer2->SetEnabled(false);
        if (CmdLinMode) RunCmdLine();
        return;
    }
    if (CmdLinMode && SearchDeadlinePassed()) {
        EndSearchAtDeadline();
        return;
    }
    if (FmWrBusy && !AnyUnitUpgrading()) {
        FmWrBusy = 0;
        platform::SleepMs(UpgradeRestartMs);
        if (!LookForStop()) RunDevSearch();
        return;
    }
    if (CmdLinMode) ReprobeUnidentified();
}

void TQuorinVyrPrg::RunCmdLine() {
    cmdLineRan_ = true;
    RollHandOver();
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
    // A programmer that answered is lost until it answers again; by its port, never the port box's
    // item u (an earlier hang-up may have shifted the items).
    RollHungUp(u);
    DevLinked[u] = 0;
    if (FmWrUnitBusy[u]) AbandonFmWrUpgrade(u);
    EndFmWrSession(u);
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
    ForgetFmWrUpgrades();
    for (uint8_t u : units) {
        RxLen[u] = 0;
        StartFmWrUpgrade(u);
    }
}
