// The end of an unattended run: the hand-over to the command-line runner once every unit in use
// has answered, and the result file with the close of the window.
#include "GangWindowFixture.h"
#include "Gauge.h"
#include "HdlCmdLinParmX.h"
#include "StepStarters.h"

namespace {

using zqsim::TSimFault;
using zqsim::TSimReq;

class UnattendedRun : public GangWindow {
  protected:
    // Starts in command-line mode; the runner stands in for the command line: it loads a chip and
    // an image and downloads to every linked idle unit, closing afterwards.
    void StartRun(int units, const std::function<void()>& runner = DownloadAndClose) {
        Plug(units, ChipUnit());
        Start({"-CP=FM33LC046N"});
        window->CmdLineRunner = [this, runner] {
            ++runs;
            runner();
        };
        ASSERT_TRUE(TickTimer2UntilStopped());
        ASSERT_EQ(runs, 1);
    }
    static void DownloadAndClose() {
        LoadImage();
        CmdLinAutoClose = 1;
        for (uint8_t u = 0; u < MaxUnits; ++u)
            if (DevLinked[u] == 1 && !UnitBusy[u]) CmdStartDnld(u);
    }
    bool Closed() const { return !window->isVisible(); }

    int runs = 0;
};

TEST_F(UnattendedRun, EndsWithSuccessOnceEveryIdentifiedUnitHasItsDownload) {
    StartRun(2);
    ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 2; }));
    EXPECT_TRUE(ResultFile().empty());
    window->Timer1Timer();
    EXPECT_EQ(ResultFile(), "Download Success\r\n");
    EXPECT_TRUE(Closed());
    EXPECT_EQ(CommArr[0]->Handle(), 0u);
    EXPECT_EQ(CommArr[1]->Handle(), 0u);
    std::filesystem::remove(folder + "/ResDW.Txt");
    window->Timer1Timer();
    EXPECT_FALSE(std::filesystem::exists(folder + "/ResDW.Txt")) << "the result is written once";
}

TEST_F(UnattendedRun, ACommandLineErrorEndsTheRunAtTheNextTickWhateverTheUnitsDo) {
    StartRun(1, [] {
        CmdLinErrFlag = 1;
        CmdLinErrCode = ceBadSwitch;
        DownloadAndClose();
    });
    window->Timer1Timer();
    EXPECT_EQ(ResultFile(), "Download Failed, Error=0x23.\r\n");
    EXPECT_TRUE(Closed());
}

TEST_F(UnattendedRun, AFailedOrTimedOutDownloadEndsTheRunWithItsOwnCode) {
    for (TSimFault fault : {TSimFault::Result, TSimFault::Silence}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Plug(2, ChipUnit());
        gang->Unit(1).InjectFault(TSimReq::DnldCode, fault, 1, 0x2C);
        Start({"-LF=A.HEX"});
        window->CmdLineRunner = DownloadAndClose;
        ASSERT_TRUE(TickTimer2UntilStopped());
        const bool silent = fault == TSimFault::Silence;
        ASSERT_TRUE(PumpUntil([&] {
            return DnldDoneCnt == 1 && gang->Unit(1).RequestCount(TSimReq::DnldCode) == 1 &&
                   (silent || DnldFailCnt == 1);
        }));
        if (silent) {
            handOver.Pump();
            TickTimer1(RxTimeOut[1] - 1);
            EXPECT_TRUE(ResultFile().empty()) << "unit 2 has not ended yet";
            EXPECT_FALSE(Closed());
        }
        window->Timer1Timer();
        EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
        EXPECT_EQ(CmdLinErrCode, ceDnldFailed);
        EXPECT_TRUE(Closed());
        window.reset();
        gang.reset();
        ResetSharedState();
    }
}

TEST_F(UnattendedRun, EveryGaugeBarEndsFullInTheColourOfItsUnitsEnd) {
    Plug(2, ChipUnit());
    gang->Unit(1).InjectFault(TSimReq::DnldCode, TSimFault::Result, 1, 0x2C);
    Start({"-LF=A.HEX"});
    window->CmdLineRunner = [] {
        LoadImage();
        for (uint8_t u = 0; u < MaxUnits; ++u)
            if (DevLinked[u] == 1 && !UnitBusy[u]) CmdStartDnld(u);
    };
    ASSERT_TRUE(TickTimer2UntilStopped());
    ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 1 && DnldFailCnt == 1; }));
    const struct {
        TGauge* gauge;
        int32_t max;
        TGaugeColor color;
    } ends[] = {{window->Gauge1, 128, TGaugeColor::gcBlue}, {window->Gauge2, 128, TGaugeColor::gcRed}};
    for (const auto& e : ends) {
        EXPECT_TRUE(::PumpUntil([&] { return e.gauge->value() == e.max && e.gauge->maximum() == e.max; }))
            << "the bar shows " << e.gauge->value() << " of " << e.gauge->maximum();
        EXPECT_EQ(e.gauge->Progress(), e.max);
        EXPECT_EQ(e.gauge->ForeColor(), e.color);
    }
}

TEST_F(UnattendedRun, ACloseRequestWithoutAnyDownloadEndsAsFailed) {
    StartRun(1, [] { CmdLinAutoClose = 1; });
    window->Timer1Timer();
    EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
    EXPECT_TRUE(Closed());
}

TEST_F(UnattendedRun, AFailureInTheTickOfTheSuccessIsTheLineThatStays) {
    StartRun(1);
    ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 1; }));
    CmdLinErrFlag = 1;
    CmdLinErrCode = ceFileMissing;
    window->Timer1Timer();
    EXPECT_EQ(ResultFile(), "Download Failed, Error=0x10.\r\n");
}

TEST_F(UnattendedRun, WithoutACloseRequestTheWindowStaysOpen) {
    StartRun(1, [] {
        DownloadAndClose();
        CmdLinAutoClose = 0;
    });
    ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 1; }));
    TickTimer1(10);
    EXPECT_FALSE(Closed());
    EXPECT_FALSE(std::filesystem::exists(folder + "/ResDW.Txt"));
}

TEST_F(UnattendedRun, TheRunnerWaitsForTheUpgradeOfAnOlderUnitAndItsNewIdentification) {
    PutFirmware();
    zqsim::TSimConfig old = ChipUnit();
    old.Version = "V1.01";
    Plug(1, old);
    Start({"-CP=FM33LC046N"});
    window->CmdLineRunner = [this] {
        ++runs;
        EXPECT_EQ(FmWrBusy, 0);
        EXPECT_EQ(gang->Unit(0).DeviceText(), "ZQ100VYR V1.03,");
        DownloadAndClose();
    };
    window->Timer2Timer();
    ASSERT_TRUE(PumpUntil([] { return FmWrBusy == 1 && FmWrUnitBusy[0] == 0; }));
    window->Timer2Timer();
    EXPECT_EQ(runs, 0) << "identified, but its upgrade has not been searched again";
    ASSERT_TRUE(TickTimer2UntilStopped());
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 1; }));
    window->Timer1Timer();
    EXPECT_EQ(ResultFile(), "Download Success\r\n");
}

TEST_F(UnattendedRun, AnUpgradeThatTimesOutIsAbandonedSoTheSearchGoesOn) {
    PutFirmware();
    zqsim::TSimConfig old;
    old.Version = "V1.01";
    Plug(1, old);
    gang->Unit(0).InjectFault(TSimReq::FmWrBlk, TSimFault::Silence);
    Start({"-KPAP"});
    window->Timer2Timer();
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(0).RequestCount(TSimReq::FmWrBlk) == 1; }));
    handOver.Pump();
    ASSERT_EQ(FmWrUnitBusy[0], 1);
    TickTimer1(RxTimeOut[0]);
    EXPECT_TRUE(Logged("C1 : Command Execute Time Out!"));
    EXPECT_EQ(FmWrUnitBusy[0], 0);
    const size_t probes = gang->Unit(0).RequestCount(TSimReq::Probe);
    window->Timer2Timer();
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(0).RequestCount(TSimReq::Probe) == probes + 1; }));
}

} // namespace
