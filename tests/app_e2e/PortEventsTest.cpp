// Hang-ups and receive errors of the units' ports, and the commands for every unit in use: reset
// of the programmers, start of their stand-alone programming, firmware upgrade.
#include <algorithm>
#include <stdexcept>

#include "GangWindowFixture.h"
#include "StepStarters.h"

namespace {

using zqsim::TSimFault;
using zqsim::TSimReq;

// The component of the first unit cannot be opened: its open raises.
class TRaisingPort : public ICommPort {
  public:
    uintptr_t Handle() const override { return 0; }
    std::string GetCommName() const override { return name_; }
    void SetCommName(const std::string& name) override { name_ = name; }
    void OpenComm() override { throw std::runtime_error("CreateFile failed"); }
    void CloseComm() override {}
    bool SendCommData(const uint8_t*, uint16_t) override { return false; }

  private:
    std::string name_;
};

TCommFactory FirstPortRaises() {
    return [](int unit) -> std::unique_ptr<ICommPort> {
        if (unit == 0) return std::make_unique<TRaisingPort>();
        return DefaultCommFactory()(unit);
    };
}

// Unit 0's download goes silent after its configuration request, so it is still busy when its link
// drops; the hang-up closes only that unit's port and takes COM1 off the list, but the busy flag
// stays until the receive time-out ends the operation.
TEST_F(GangWindow, HangUpsRemoveTheUnitsOwnPortsAndAnOperationEndsByItsTimeOut) {
    Plug(2, ChipUnit());
    StartIdentified();
    LoadImage();
    gang->Unit(0).InjectFault(TSimReq::DnldCfg, TSimFault::Silence);
    CmdStartDnld(0);
    // Waiting for exactly one configuration request makes sure the unit is in the middle of the
    // download when it hangs up.
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(0).RequestCount(TSimReq::DnldCfg) == 1; }));
    gang->Unit(0).HangUp();
    ASSERT_TRUE(PumpUntil([] { return CommArr[0]->Handle() == 0; }));
    EXPECT_EQ(DevLinked[0], 0);
    EXPECT_EQ(PortBoxItems(), std::vector<std::string>{"COM2"});
    EXPECT_EQ(UnitBusy[0], 1) << "the hang-up does not end the download";
    EXPECT_EQ(window->InfoPanel->Caption(), "ZQ100VYR V1.02,");

    // Ticking RxTimeOut[0] - 1 times leaves the unit busy, and the one further tick ends it, so
    // the time-out fires on exactly the RxTimeOut[0]-th Timer1 tick.
    TickTimer1(RxTimeOut[0] - 1);
    EXPECT_EQ(UnitBusy[0], 1);
    TickTimer1(1);
    EXPECT_EQ(UnitBusy[0], 0);
    EXPECT_TRUE(Logged("C1 : Command Execute Time Out!"));
    EXPECT_EQ(window->Gauge1->ForeColor(), TGaugeColor::gcRed);
    EXPECT_EQ(DnldFailCnt, 1);

    // Unit 1 now stands at position 0 of the list: its own port is the one that goes.
    gang->Unit(1).HangUp();
    ASSERT_TRUE(PumpUntil([] { return CommArr[1]->Handle() == 0; }));
    // With both ports gone the list is empty and the info panel loses its device, yet DevCount and
    // TotDev stay at 2: a hang-up does not lower the counts.
    EXPECT_EQ(PortBoxItems(), std::vector<std::string>{});
    EXPECT_EQ(window->ComboBoxCOM->Text(), "请连接设备......");
    EXPECT_EQ(window->InfoPanel->Caption(), "Device = ??????");
    EXPECT_EQ(DevCount, 2);
    EXPECT_EQ(TotDev, 2);
}

// A V1.01 unit is taken for an upgrade, and the injected fault hangs it up at its first firmware
// block; the upgrade as a whole stays busy while that unit's own upgrade flag is cleared, and the
// replugged unit is probed and linked again when Timer2 runs.
TEST_F(GangWindow, AHangUpDuringAnUpgradeLetsTheSearchAfterUpgradesGoOn) {
    PutFirmware();
    zqsim::TSimConfig old;
    old.Version = "V1.01";
    Plug(1, old);
    gang->Unit(0).InjectFault(TSimReq::FmWrBlk, TSimFault::HangUp);
    Start();
    window->Timer2Timer();
    ASSERT_TRUE(PumpUntil([] { return FmWrBusy == 1 && CommArr[0]->Handle() == 0; }));
    EXPECT_EQ(FmWrUnitBusy[0], 0);
    zqsim::TSimConfig current;
    current.Version = "V1.03"; // the port keeps its upgrade mark: an older unit would not be upgraded again
    gang->Replug(0, current);
    ASSERT_TRUE(TickTimer2UntilStopped());
    EXPECT_EQ(DevLinked[0], 1);
    EXPECT_GE(gang->Unit(0).RequestCount(TSimReq::Probe), 1u);
}

// A receive error with status 0x0008, arriving while the unit awaits a firmware block's answer,
// frees the unit and logs the error, and the next Timer2 tick starts a new search.
TEST_F(GangWindow, AReceiveErrorDuringAnUpgradeLetsTheSearchAfterUpgradesGoOn) {
    PlugOlderUnit(TSimFault::Silence);
    Start();
    window->Timer2Timer();
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(0).RequestCount(TSimReq::FmWrBlk) == 1; }));
    ASSERT_EQ(PendCmd[0], pcFmWrUpgrade);
    window->SPCommReceiveError(0, 0x0008);
    EXPECT_EQ(UnitBusy[0], 0);
    EXPECT_TRUE(Logged("C1 : Receive Error!"));
    const size_t probes = gang->Unit(0).RequestCount(TSimReq::Probe);
    const uint64_t slept = clock.SleptMs();
    window->Timer2Timer();
    // The virtual clock is read before and after one Timer2 tick; at least 550 ms slept between
    // the readings shows the search really ran rather than being skipped.
    ASSERT_GE(clock.SleptMs() - slept, 550u) << "the restart wait and the probe's: a new search ran";
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(0).RequestCount(TSimReq::Probe) == probes + 1; }));
}

// A receive error on an idle unit is ignored, while the same error during a silenced blank check
// ends that check as failed, with the gauge red and full.
TEST_F(GangWindow, AReceiveErrorEndsTheRunningOperationAsFailed) {
    Plug(1, ChipUnit());
    StartIdentified();
    LoadImage();
    window->SPCommReceiveError(0, 0x0008);
    EXPECT_FALSE(Logged("C1 : Receive Error!")) << "an idle unit has nothing to end";

    gang->Unit(0).InjectFault(TSimReq::BlankChk, TSimFault::Silence);
    CmdBlankChk(0);
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(0).RequestCount(TSimReq::BlankChk) == 1; }));
    // Three received bytes stand for a partial reply; the error must clear them, and the blank
    // check that follows then completes and reports a blank chip.
    RxLen[0] = 3;
    window->SPCommReceiveError(0, 0x0008);
    EXPECT_EQ(RxLen[0], 0);
    EXPECT_EQ(UnitBusy[0], 0);
    EXPECT_EQ(PendCmd[0], pcNone);
    EXPECT_EQ(window->Gauge1->ForeColor(), TGaugeColor::gcRed);
    EXPECT_EQ(window->Gauge1->Progress(), window->Gauge1->MaxValue());
    EXPECT_TRUE(Logged("C1 : Receive Error!"));
    // The unit takes the next command at once.
    CmdBlankChk(0);
    ASSERT_TRUE(PumpUntil([] { return UnitBusy[0] == 0; }));
    EXPECT_TRUE(Logged("C1 : Chip is Blank!"));
}

// Each unit's download ends with a reset, so a count of 2 resets per unit shows the menu command
// sent one more; it also lists both ports again and unlinks the units while their ports stay open.
TEST_F(GangWindow, ResetProgrammerReopensThePortsAndStatusReportsReachTheLog) {
    Plug(2, ChipUnit());
    StartIdentified();
    LoadImage();
    CmdStartDnld(0);
    CmdStartDnld(1);
    ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 2; }));
    ASSERT_TRUE(ChooseMenuItem(*window->StartOfflineProgrm1->Action()));
    EXPECT_TRUE(Logged("Start Off-Line Programming......"));
    EXPECT_EQ(PortBoxItems(), (std::vector<std::string>{"COM1", "COM2"}));
    for (int u = 0; u < 2; ++u) {
        EXPECT_EQ(DevLinked[u], 0);
        EXPECT_NE(CommArr[u]->Handle(), 0u);
        ASSERT_TRUE(PumpUntil([&] { return gang->Unit(u).RequestCount(TSimReq::Reset) == 2; })) << u;
    }
    EXPECT_EQ(DevCount, 2);
    ASSERT_TRUE(gang->Unit(1).RunStandAloneCycle(true));
    // Unit 1 passes its stand-alone cycle and unit 0 fails it with code 0x31, so the log and the
    // gauges show each unit's own result: Gauge1, for unit 0, turns red and Gauge2 blue.
    ASSERT_TRUE(gang->Unit(0).RunStandAloneCycle(false, 0x31));
    ASSERT_TRUE(PumpUntil([] { return OkCnt[1] == 1 && NgCnt[0] == 1; }));
    EXPECT_TRUE(Logged("C2 : OK=1, NG=0."));
    EXPECT_TRUE(Logged("C1 : OK=0, NG=1."));
    EXPECT_EQ(window->Gauge1->ForeColor(), TGaugeColor::gcRed);
    EXPECT_EQ(window->Gauge2->ForeColor(), TGaugeColor::gcBlue);
}

// Unit 0's port raises on open, yet the search still links unit 1, and the later off-line
// programming command keeps going for unit 1 after the same failure.
TEST_F(GangWindow, APortThatRaisesOnOpenIsLoggedAndTheOtherPortsGoOn) {
    Plug(2);
    Start({}, FirstPortRaises());
    window->Timer2Timer();
    ASSERT_TRUE(PumpUntil([] { return DevCount == 1; }));
    EXPECT_TRUE(Logged("Failed to open COM1"));
    EXPECT_EQ(DevLinked[1], 1);

    ASSERT_TRUE(ChooseMenuItem(*window->StartOfflineProgrm1->Action()));
    const auto lines = LogLines();
    // Two identical lines are expected: one from the first search and one from the off-line
    // programming command trying COM1 again.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "> 09:05:07 Failed to open COM1"), 2);
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(1).RequestCount(TSimReq::Reset) == 1; }));
    EXPECT_NE(CommArr[1]->Handle(), 0u);
}

// The command takes exactly 60 virtual milliseconds, sends each of the three units one StartApp
// request with no protocol violations, unlinks them, and leaves the search timer stopped.
TEST_F(GangWindow, StartOfflineProgrammingStartsEveryUnitInUseAndUnlinksIt) {
    Plug(3);
    StartIdentified();
    const uint64_t slept = clock.SleptMs();
    ASSERT_TRUE(ChooseMenuItem(*window->N10->Action()));
    EXPECT_EQ(clock.SleptMs() - slept, 60u);
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(DevLinked[u], 0);
        ASSERT_TRUE(PumpUntil([&] { return gang->Unit(u).RequestCount(TSimReq::StartApp) == 1; })) << u;
        EXPECT_TRUE(gang->Unit(u).Violations().empty());
    }
    EXPECT_FALSE(window->Timer2->Enabled());
}

// Unit 0 never answers a probe, so only unit 1 is linked; the upgrade command starts on unit 1
// alone and completes without any dialog.
TEST_F(GangWindow, TheUpgradeCommandUpgradesTheLinkedIdleUnitsWhereverTheyStand) {
    PutFirmware();
    zqsim::TSimConfig current;
    current.Version = "V1.03";
    Plug(2, current);
    gang->Unit(0).InjectFault(TSimReq::Probe, TSimFault::Silence, zqsim::FaultForever);
    Start();
    window->Timer2Timer();
    ASSERT_TRUE(PumpUntil([] { return DevCount == 1; }));
    ASSERT_TRUE(ChooseMenuItem(*window->DoFirmwareUpgrade1->Action()));
    EXPECT_EQ(FmWrUnitBusy[0], 0) << "the silent unit is not linked";
    EXPECT_EQ(FmWrUnitBusy[1], 1);
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(1).UpgradeEnded(); }));
    EXPECT_TRUE(Logged("C2 : Firmware 2 Upgrade Completed!"));
    EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::FmWrBlk), 0u);
    EXPECT_TRUE(dialogs.Messages.empty());
}

// Unit 0 is held waiting for its code block's acknowledgement; the upgrade skips it, sends it no
// firmware block, and upgrades unit 1.
TEST_F(GangWindow, TheUpgradeCommandLeavesAUnitInTheMiddleOfADownloadAlone) {
    PutFirmware();
    zqsim::TSimConfig current = ChipUnit();
    current.Version = "V1.03";
    Plug(2, current);
    StartIdentified();
    LoadImage();
    gang->Unit(0).InjectFault(TSimReq::DnldCode, TSimFault::Silence);
    CmdStartDnld(0);
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(0).RequestCount(TSimReq::DnldCode) == 1; }));
    ASSERT_TRUE(ChooseMenuItem(*window->DoFirmwareUpgrade1->Action()));
    EXPECT_EQ(FmWrUnitBusy[0], 0);
    EXPECT_EQ(PendCmd[0], pcDnldCode) << "the download still awaits its block's acknowledgement";
    EXPECT_EQ(FmWrUnitBusy[1], 1);
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(1).UpgradeEnded(); }));
    EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::FmWrBlk), 0u) << "no firmware block for the busy unit";
    EXPECT_TRUE(gang->Unit(0).Violations().empty());
}

TEST_F(GangWindow, TheUpgradeCommandRefusesWithoutFirmwareOrWithoutUnits) {
    Plug(1);
    StartIdentified();
    // Start-up messages are cleared so the checks below count only the upgrade command's dialogs.
    dialogs.Messages.clear();
    ASSERT_TRUE(ChooseMenuItem(*window->DoFirmwareUpgrade1->Action()));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "File \"ZQ100VYR.FWR\" not found, Please confirm!");
    PutFirmware();
    ASSERT_TRUE(ChooseMenuItem(*window->DoFirmwareUpgrade1->Action()));
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    // The second attempt adds one message, not two, so once the firmware file exists the refusal
    // comes from the device check alone.
    EXPECT_EQ(dialogs.Messages[1].Text, "No Device is Connected!") << "the file is not read again here";
    EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::FmWrBlk), 0u);
}

} // namespace
