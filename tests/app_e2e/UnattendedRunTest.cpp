// The end of an unattended run: the hand-over to the command-line runner once every unit in use
// has answered, and the result file with the close of the window.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <QCoreApplication>
#include <QTimer>

#include "ConfigLog.h"
#include "GangWindowFixture.h"
#include "Gauge.h"
#include "HdlCmdLinParmX.h"
#include "HdlFmWrUpX.h"
#include "StepStarters.h"

namespace {

using zqsim::TSimFault;
using zqsim::TSimReq;

class UnattendedRun : public GangWindow {
  protected:
    // A case's log settings dialog lives on its stack: once the case has returned, also early on a
    // failed assertion, the window's close must not reach it.
    void TearDown() override {
        LogCfgForm = nullptr;
        GangWindow::TearDown();
    }
    // Starts in command-line mode; the runner stands in for the command line: it loads a chip and
    // an image and downloads to every linked idle unit, closing afterwards.
    void StartRun(int units, const std::function<void()>& runner = DownloadAndClose) {
        Plug(units, ChipUnit());
        Start({"-CP=FM33LC046N"});
        window->CmdLineRunner = [this, runner] {
            ++runs;
            runner();
        };
        if (!TickTimer2UntilStopped() || runs != 1) EndCase("the search never handed over once");
    }
    static void DownloadAndClose() {
        LoadImage();
        CmdLinAutoClose = 1;
        for (uint8_t u = 0; u < MaxUnits; ++u)
            if (DevLinked[u] == 1 && !UnitBusy[u]) CmdStartDnld(u);
    }
    bool Closed() const { return !window->isVisible(); }
    // A unit older than the firmware file, whose upgrade never takes, plugged in with the file.
    zqsim::TSimConfig PlugUnitStuckBeforeTheFirmware() {
        zqsim::TSimConfig stuck = ChipUnit();
        stuck.Version = "V1.01";
        stuck.VersionAfterUpgrade = "V1.01";
        PutFirmware();
        Plug(1, stuck);
        return stuck;
    }
    // Upgrades of unit 1 the log tells of.
    long UpgradesOfUnit1() const {
        const auto lines = LogLines();
        return std::count(lines.begin(), lines.end(),
                          "> 09:05:07 C1 : Start to upgrade programmer 1 firmware......");
    }

    // Starts in command-line mode with the stand-in runner; virtual time counts from here.
    void Begin(std::vector<std::string> args = {"-CP=FM33LC046N"}) {
        Start(std::move(args));
        window->CmdLineRunner = [this] {
            ++runs;
            DownloadAndClose();
        };
        sleptAtStart = clock.SleptMs();
    }
    // The connection file names COM1..COM<count>, whatever is plugged in.
    void NameUnits(int count) const {
        std::ofstream ini(folder + "/ConfigQkt.ini", std::ios::binary);
        ini << "x\n[Connection]\nTOTDEV=" << count << "\n";
        for (int i = 1; i <= count; ++i)
            ini << "DEV" << i << "=COM" << i << "\n";
    }
    // One virtual 50 ms: the 50 ms tick (while its timer runs), then five 10 ms ticks; then the units'
    // replies to what the ticks sent are awaited (`settled`), so that virtual time never runs ahead of them.
    bool Step(const std::function<bool()>& settled) {
        Tick50();
        return PumpUntil([&] { return Closed() || (NoUnitBusy() && settled()); });
    }
    void Tick50() {
        if (window->Timer2->Enabled()) window->Timer2Timer();
        handOver.Pump();
        for (int i = 0; i < 5 && !Closed(); ++i)
            window->Timer1Timer();
        ++steps;
    }
    // A step for units that take their time by `lateClock`, which shows the step's start: the
    // answers due then are in before the ticks, and a busy unit may wait for its answer.
    bool LateStep(zqsim::TSimClock& lateClock, const std::function<bool()>& settled) {
        lateClock.SetMs(VirtualMs());
        const auto done = [&] { return Closed() || settled(); };
        if (steps > 0 && !PumpUntil(done)) return false;
        Tick50();
        return PumpUntil(done);
    }
    // Steps until the window has closed; false when it has not within maxSteps.
    bool RunUntilClosed(const std::function<bool()>& settled, uint64_t maxSteps = 1000) {
        while (!Closed())
            if (steps >= maxSteps || !Step(settled)) return false;
        return true;
    }
    // Virtual time since Begin: the steps and the window's own waits.
    uint64_t VirtualMs() const { return steps * 50u + clock.SleptMs() - sleptAtStart; }
    static bool NoUnitBusy() {
        return std::none_of(std::begin(UnitBusy), std::end(UnitBusy), [](uint8_t b) { return b != 0; });
    }
    size_t Downloads() {
        size_t n = 0;
        for (int u = 0; u < gang->Count(); ++u)
            n += gang->Unit(u).RequestCount(TSimReq::DnldCfg);
        return n;
    }

    // A table's next row starts from nothing.
    void NextCase() {
        window.reset();
        gang.reset();
        ResetSharedState();
        runs = 0;
        steps = 0;
    }

    int runs = 0;
    uint64_t steps = 0, sleptAtStart = 0;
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
        Start({"-CP=FM33LC046N"});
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
        NextCase();
    }
}

TEST_F(UnattendedRun, EveryGaugeBarEndsFullInTheColourOfItsUnitsEnd) {
    Plug(2, ChipUnit());
    gang->Unit(1).InjectFault(TSimReq::DnldCode, TSimFault::Result, 1, 0x2C);
    Start({"-CP=FM33LC046N"});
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

namespace {

using zqsim::TSimConfig;

// The search of a command-line run ends: 20 s (virtual) after its last progress every unit the
// connection file names must have answered, else the run fails with 0x51 before any download.
TEST_F(UnattendedRun, EveryRunEndsAndASearchWithoutEveryNamedUnitFailsBeforeAnyDownload) {
    TSimConfig good = ChipUnit();
    good.Version = "V1.03"; // as current as the firmware file
    TSimConfig foreign = good, older = good, stuck = good;
    foreign.Model = "ZQ200ABC";
    older.Version = "V1.01";
    stuck.Version = "V1.01";
    stuck.VersionAfterUpgrade = "V1.01";
    const auto linked = [](int n) {
        return [n] { return std::all_of(DevLinked, DevLinked + n, [](uint8_t l) { return l == 1; }); };
    };
    const auto refused = [] { return FmWrBusy || FmWrNoEffectOn(0); }; // its re-identification is in
    const std::string notMatched = "C1 : No Device Found or Device not Matched!";
    const auto foreignSeen = [&] { return DevLinked[0] == 1 && Logged(notMatched); };
    const auto silence = [](zqsim::TSimGang& g) {
        g.Unit(1).InjectFault(TSimReq::Probe, TSimFault::Silence, zqsim::FaultForever);
    };
    const auto rejectBlock = [](zqsim::TSimGang& g) {
        g.Unit(0).InjectFault(TSimReq::FmWrBlk, TSimFault::Result, 1, 0x2C);
    };
    const std::string failed = "Download Failed, Error=0x51.\r\n";
    const struct {
        const char* what;
        std::vector<TSimConfig> plugged; // on COM1..
        int named;
        std::function<void(zqsim::TSimGang&)> faults;
        std::function<bool()> settled; // the answers of the plugged units are in
        std::string result;
        std::vector<std::string> logged;
        uint64_t minMs, maxMs; // virtual time to the end
    } cases[] = {
        // clang-format off
        {"every named unit answers", {good, good}, 2, {}, linked(2), "Download Success\r\n", {}, 0, 1000},
        {"a named unit is missing", {good}, 2, {}, linked(1), failed,
         {"C2 : Cannot open COM2: the device is not there!", "C2 : No programmer answered in COM2!"}, 20000, 21000},
        {"a unit is silent", {good, good}, 2, silence, linked(1), failed,
         {"C2 : No programmer answered in COM2!"}, 20000, 21000},
        {"a unit is foreign", {good, foreign}, 2, {}, foreignSeen, failed,
         {notMatched, "C2 : No programmer answered in COM2!"}, 20000, 21000},
        {"three named, two present", {good, good}, 3, {}, linked(2), failed,
         {"C3 : Cannot open COM3: the device is not there!", "C3 : No programmer answered in COM3!"}, 20000, 21000},
        {"an upgrade that does not take", {stuck}, 1, {}, refused, failed,
         {"C1 : Firmware 1 Upgrade Completed!", "C1 : Firmware 1 upgrade did not take effect!",
          "C1 : The programmer in COM1 answered but could not be upgraded!"}, 20500, 21600},
        {"a rejected firmware block", {older}, 1, rejectBlock, refused, failed,
         {"C1 : Flash Memory Error!", "C1 : Firmware 1 upgrade did not take effect!",
          "C1 : The programmer in COM1 answered but could not be upgraded!"}, 20500, 21600},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutFirmware();
        gang = std::make_unique<zqsim::TSimGang>(root, c.plugged);
        NameUnits(c.named);
        if (c.faults) c.faults(*gang);
        Begin();
        ASSERT_TRUE(RunUntilClosed(c.settled)) << "the run must end";
        EXPECT_EQ(ResultFile(), c.result);
        EXPECT_GE(VirtualMs(), c.minMs);
        EXPECT_LE(VirtualMs(), c.maxMs);
        const bool good = c.result != failed;
        EXPECT_EQ(runs, good ? 1 : 0) << "nothing is downloaded after a failed search";
        EXPECT_EQ(Downloads(), good ? c.plugged.size() : 0u);
        for (const std::string& line : c.logged)
            EXPECT_TRUE(Logged(line)) << line;
        const auto lines = LogLines();
        EXPECT_LE(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Cannot open") != std::string::npos; }),
            1)
            << "told at the search, not at every probe again";
        EXPECT_LE(gang->Unit(0).RequestCount(TSimReq::FmWrBlk), 3u) << "upgraded at most once";
        EXPECT_TRUE(dialogs.Messages.empty());
        NextCase();
    }
}

// A connection file that names no port for a unit in use, or a port that an earlier unit has, is a
// mistake named at once: the run ends with 0x51 before any port is opened, instead of searching
// 20 s for a port without a name or for a second unit behind a port that holds one.
TEST_F(UnattendedRun, AConnectionFileThatGivesAUnitInUseNoPortOfItsOwnEndsTheRunAtOnce) {
    const std::string noPort = " : No port named in ConfigQkt.ini!";
    const std::string twice = " : Port COM1 is named twice in ConfigQkt.ini!";
    const struct {
        const char* what;
        std::string ini;
        std::vector<std::string> logged;
        uint16_t lang = platform::LANGID_EN_US;
    } cases[] = {
        {"TOTDEV beyond its DEV lines", "x\n[Connection]\nTOTDEV=3\nDEV1=COM1\nDEV2=COM2\n", {"C3" + noPort}},
        {"two units without a line",
         "x\n[Connection]\nTOTDEV=4\nDEV1=COM1\nDEV2=COM2\n",
         {"C3" + noPort, "C4" + noPort}},
        {"a DEV line without a port", "x\n[Connection]\nTOTDEV=2\nDEV1=COM1\nDEV2=\n", {"C2" + noPort}},
        {"no DEV line", "x\n[Connection]\nTOTDEV=1\n", {"C1" + noPort}},
        {"no section", "x\nDEV1=COM1\n", {"C1" + noPort}},
        {"an empty file", "", {"C1" + noPort}},
        {"in Chinese",
         "x\n[Connection]\nTOTDEV=3\nDEV1=COM1\nDEV2=COM2\n",
         {"C3 : ConfigQkt.ini 中未指定端口！"},
         platform::LANGID_ZH_CN},
        {"a port named twice", "x\n[Connection]\nTOTDEV=2\nDEV1=COM1\nDEV2=COM1\n", {"C2" + twice}},
        {"named twice in another case", "x\n[Connection]\nTOTDEV=2\nDEV1=COM1\nDEV2=com1\n", {"C2" + twice}},
        {"named again after another port",
         "x\n[Connection]\nTOTDEV=3\nDEV1=COM1\nDEV2=COM2\nDEV3=COM1\n",
         {"C3" + twice}},
        {"three units on one port",
         "x\n[Connection]\nTOTDEV=3\nDEV1=COM1\nDEV2=COM1\nDEV3=COM1\n",
         {"C2" + twice, "C3" + twice}},
        {"named twice and a unit without a line",
         "x\n[Connection]\nTOTDEV=3\nDEV1=COM1\nDEV2=COM1\n",
         {"C2" + twice, "C3" + noPort}},
        {"named twice, in Chinese",
         "x\n[Connection]\nTOTDEV=2\nDEV1=COM1\nDEV2=COM1\n",
         {"C2 : ConfigQkt.ini 中端口 COM1 重复！"},
         platform::LANGID_ZH_CN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plug(2, ChipUnit());
        std::ofstream(folder + "/ConfigQkt.ini", std::ios::binary) << c.ini;
        const uint16_t lang = c.lang;
        platform::SetSystemLangIdOverride([lang] { return lang; });
        Begin();
        ASSERT_TRUE(RunUntilClosed([] { return true; }, 100)) << "the run must end";
        EXPECT_EQ(ResultFile(), "Download Failed, Error=0x51.\r\n");
        EXPECT_EQ(steps, 1u) << "ended at the first ticks";
        for (const std::string& line : c.logged)
            EXPECT_TRUE(Logged(line)) << line;
        const auto lines = LogLines();
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("ConfigQkt.ini") != std::string::npos; }),
            static_cast<std::ptrdiff_t>(c.logged.size()));
        EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("No programmer answered") != std::string::npos;
        }));
        for (int u = 0; u < 2; ++u)
            EXPECT_EQ(gang->Unit(u).RequestCount(TSimReq::Probe), 0u) << "no port is opened, unit " << u;
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(dialogs.Messages.empty());
        platform::SetSystemLangIdOverride([] { return platform::LANGID_EN_US; });
        NextCase();
    }
}

// A port the connection file names that leads to a character device other than a tty (here a
// memory device; a watchdog would start counting at its open) is never opened, not at the search
// and not at the probes again every second: the run ends as if the unit were missing.
TEST_F(UnattendedRun, APortThatLeadsToNoTtyIsNeverOpened) {
    const std::string node = root + "/mem";
    if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
        GTEST_SKIP() << "a device node of its own needs the right to make one";
    Plug(1, ChipUnit());
    std::filesystem::create_symlink(node, root + "/dev/COM2");
    NameUnits(2);
    fakedev::TOpenWatch watch(node);
    Begin();
    ASSERT_TRUE(RunUntilClosed([] { return DevLinked[0] == 1; }));
    EXPECT_EQ(ResultFile(), "Download Failed, Error=0x51.\r\n");
    EXPECT_TRUE(Logged("C2 : Cannot open COM2: it is no serial port!"));
    EXPECT_TRUE(Logged("C2 : No programmer answered in COM2!"));
    EXPECT_EQ(watch.Opens(), 0);
}

TEST_F(UnattendedRun, AnUnidentifiedPortIsProbedAgainEverySecondAndOpenedAgainWhenItWasAway) {
    // A unit that restarts more slowly than the 500 ms wait after its upgrade: its port is away at
    // the search after the upgrade and back a little later.
    PutFirmware();
    TSimConfig old = ChipUnit();
    old.Version = "V1.01";
    Plug(1, old);
    Begin();
    zqsim::TSimUnit& unit = gang->Unit(0);
    ASSERT_TRUE(Step([&] { return FmWrBusy && unit.UpgradeEnded(); }));
    std::filesystem::remove(gang->LinkPath(0));
    ASSERT_TRUE(Step([] { return true; }));
    ASSERT_EQ(FmWrBusy, 0) << "searched again after the upgrade";
    ASSERT_EQ(CommArr[0]->Handle(), 0u) << "its port is away";
    const uint64_t searchedAt = VirtualMs();
    std::filesystem::create_symlink(unit.SlavePath(), gang->LinkPath(0));
    ASSERT_TRUE(RunUntilClosed([] { return DevLinked[0] == 1 || CommArr[0]->Handle() == 0; }));
    EXPECT_EQ(ResultFile(), "Download Success\r\n");
    EXPECT_EQ(unit.RequestCount(TSimReq::Probe), 2u);
    EXPECT_EQ(unit.RequestCount(TSimReq::FmWrEnd), 1u);
    EXPECT_GE(VirtualMs() - searchedAt, 1000u) << "probed again after about a second";
    EXPECT_LE(VirtualMs() - searchedAt, 1200u);
    EXPECT_TRUE(Logged("C1 : Find Device: ZQ100VYR V1.03,!"));
}

// Detected ports may include devices that are no programmers: the run goes on with the units that
// answered and fails only when none did.
TEST_F(UnattendedRun, WithoutAConnectionFileTheRunGoesOnWithTheUnitsThatAnswered) {
    for (const bool oneAnswers : {true, false}) {
        SCOPED_TRACE(oneAnswers);
        fakedev::TDeviceRoot devices;
        PlugDetected(devices, 2, ChipUnit());
        for (int i = oneAnswers ? 1 : 0; i < 2; ++i)
            gang->Unit(i).InjectFault(TSimReq::Probe, TSimFault::Silence, zqsim::FaultForever);
        Begin();
        ASSERT_TRUE(RunUntilClosed([&] { return !oneAnswers || DevCount == 1; }));
        EXPECT_EQ(ResultFile(), oneAnswers ? "Download Success\r\n" : "Download Failed, Error=0x51.\r\n");
        EXPECT_GE(VirtualMs(), 20000u);
        EXPECT_LE(VirtualMs(), 21000u);
        for (int i = 0; i < 2; ++i) {
            const int unit = ComPortName[0] == gang->ComName(i) ? 1 : 2;
            const bool silent = i >= (oneAnswers ? 1 : 0);
            EXPECT_EQ(
                Logged("C" + std::to_string(unit) + " : No programmer answered in " + gang->ComName(i) + "!"),
                silent)
                << i;
        }
        EXPECT_EQ(Downloads(), oneAnswers ? 1u : 0u);
        NextCase();
    }
}

TEST_F(UnattendedRun, AnOldResultFileThatCannotBeRemovedEndsTheRunAtOnce) {
    Plug(1, ChipUnit());
    // A folder with something in it stands for a file that cannot be deleted.
    std::filesystem::create_directories(folder + "/ResDW.Txt/old");
    Begin();
    ASSERT_TRUE(RunUntilClosed([] { return true; }));
    EXPECT_EQ(steps, 1u) << "ended at the first ticks";
    EXPECT_TRUE(Logged("Cannot remove old ResDW.Txt!"));
    EXPECT_TRUE(Logged("Failed to write " + folder + "/ResDW.Txt"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/ResDW.Txt/old")) << "left as it was";
    EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::Probe), 0u) << "no search";
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(UnattendedRun, AConnectionFileThatCannotBeReadEndsTheRunWithItsErrorInTheLog) {
    const std::string key = "Cannot read the key TOTDEV of " + folder + "/ConfigQkt.ini: ";
    for (const auto& [line, error] : {std::pair{"TOTDEV=ABC", key + "'ABC' is not a valid integer value!"},
                                      {"TOTDEV=1 ", key + "'1 ' is not a valid integer value!"},
                                      {"TOTDEV=", key + "'' is not a valid integer value!"}}) {
        SCOPED_TRACE(line);
        Plug(1, ChipUnit());
        std::ofstream(folder + "/ConfigQkt.ini", std::ios::binary) << "x\n[Connection]\n"
                                                                   << line << "\nDEV1=COM1\n";
        Begin();
        ASSERT_TRUE(RunUntilClosed([] { return true; }));
        EXPECT_EQ(steps, 1u);
        EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
        EXPECT_TRUE(Logged(error));
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(dialogs.Messages.empty());
        NextCase();
    }
}

TEST_F(UnattendedRun, ARunLogThatCannotBeWrittenIsLoggedAndTurnsTheResultIntoAFailure) {
    const std::string cases[] = {
        "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=" + folder + "\r\n[EndCfg]\r\n",
        "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef1\r\nSpcFile=/etc\r\n[EndCfg]\r\n",
        "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=" + folder +
            "/missing/run.log\r\n[EndCfg]\r\n",
        "[ConfigLog]\r\nEnLog\r\nSystem\r\n[EndCfg]\r\n", // with a file where its folder belongs
    };
    for (const std::string& cfg : cases) {
        SCOPED_TRACE(cfg);
        Plug(1, ChipUnit());
        std::ofstream(folder + "/KezLogX.cfg", std::ios::binary) << cfg;
        std::ofstream(folder + "/VyrLogS", std::ios::binary) << "not a folder";
        TLogCfgForm logForm{nullptr}; // the program entry's dialog, read at start-up
        LogCfgForm = &logForm;
        Begin();
        ASSERT_TRUE(RunUntilClosed([] { return DevCount == 1; }));
        EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
        EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::DnldCfg), 1u) << "the download itself went well";
        EXPECT_TRUE(dialogs.Messages.empty()) << "no box waits for a person";
        const auto lines = LogLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("Cannot create file") != std::string::npos ||
                   l.find("Write Log File error!") != std::string::npos;
        }));
        NextCase();
        LogCfgForm = nullptr;
        std::filesystem::remove(folder + "/VyrLogS");
    }
}

} // namespace

namespace {

using zqsim::TSimConfig;

// The real command line: whatever its arguments and their order, the run ends by itself, and a
// mistake the arguments show ends it before any unit is touched.
TEST_F(UnattendedRun, EveryCommandLineEndsAndItsMistakesEndItBeforeAnyUnitIsTouched) {
    const std::string hex = folder + "/A.HEX", bad = folder + "/BAD.HEX", missing = folder + "/MISSING.HEX";
    std::ofstream(hex, std::ios::binary) << ":0400000001020304F2\r\n:00000001FF\r\n";
    std::ofstream(bad, std::ios::binary) << ":0400000001020304F3\r\n";
    const std::string cp = "-CP=FM33LC046N", lf = "-LF=" + hex, lfMissing = "-LF=" + missing;
    const std::string success = "Download Success\r\n", fileFault = "Download Failed, Error=0x10.\r\n",
                      badSwitch = "Download Failed, Error=0x23.\r\n",
                      badChip = "Download Failed, Error=0x40.\r\n";
    const struct {
        std::vector<std::string> args;
        std::string result;
        bool touched;           // the units were searched (a file that exists may still prove unusable)
        size_t codeBlocks = 64; // of a good run: the chip's whole flash in 4 KiB blocks
    } cases[] = {
        {{cp, lf}, success, true},
        // No part of the catalogue, but a series prefix: the series' rules choose it (512 KiB).
        {{"-CP=FM33LC0", lf}, success, true, 128},
        {{lfMissing, cp, lf}, fileFault, false},
        {{cp, lfMissing, lf}, fileFault, false},
        {{cp, lf, lfMissing}, fileFault, false},
        {{lfMissing, cp}, fileFault, false},
        {{lfMissing}, fileFault, false},
        {{folder + "/MISSING.PZQ", "OFF"}, fileFault, false},
        {{cp, "-LF=" + bad, lf}, fileFault, true},
        {{"-CP", "-LF", "-XY"}, badSwitch, false},
        {{"-XY", cp, lf}, badSwitch, false},
        {{cp, lf, "-5V=1"}, badSwitch, false},
        {{cp, "-LF=", lf}, badSwitch, false},
        {{"-CP=FM99X", lf}, badChip, false},
        {{lf, "-CP=FM99X", cp, lf}, badChip, false},
        {{"-CP=FM99X", lfMissing}, badChip, false},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        SCOPED_TRACE(what);
        Plug(2); // as large as the chip: the whole flash goes out
        Start(c.args);
        sleptAtStart = clock.SleptMs();
        if (!RunUntilClosed([&] { return DevCount == 2; }, 100)) {
            ADD_FAILURE() << "the run must end";
            NextCase();
            continue;
        }
        EXPECT_EQ(ResultFile(), c.result);
        const bool good = c.result == success;
        for (int u = 0; u < 2; ++u) {
            zqsim::TSimUnit& unit = gang->Unit(u);
            EXPECT_EQ(unit.RequestCount(TSimReq::DnldCfg), good ? 1u : 0u) << "unit " << u;
            EXPECT_EQ(unit.RequestCount(TSimReq::DnldCode), good ? c.codeBlocks : 0u)
                << "a download is never cut short";
            EXPECT_EQ(unit.RequestCount(TSimReq::Probe) > 0, c.touched) << "unit " << u;
        }
        if (!c.touched) {
            EXPECT_LE(VirtualMs(), 100u) << "ended at once";
        }
        EXPECT_TRUE(dialogs.Messages.empty());
        NextCase();
    }
}

// Only a reply renews the time-out of a step: a unit that keeps sending bytes that form no frame,
// or status reports, but never answers its block ends like a silent one.
TEST_F(UnattendedRun, BytesAndReportsThatAreNoReplyDoNotKeepAStepAlive) {
    for (const bool reports : {false, true}) {
        SCOPED_TRACE(reports ? "status reports" : "unframed bytes");
        // The configuration block's acknowledgement is taken, the first code block waits for
        // ever (the silence is set before the run, so no reply can slip through first).
        StartRun(1, [this] {
            gang->Unit(0).InjectFault(TSimReq::DnldCode, TSimFault::Silence, zqsim::FaultForever);
            DownloadAndClose();
        });
        zqsim::TSimUnit& unit = gang->Unit(0);
        ASSERT_TRUE(PumpUntil([&] { return unit.RequestCount(TSimReq::DnldCode) == 1; }));
        handOver.Pump();
        ASSERT_EQ(PendCmd[0], pcDnldCode);
        int sent = 0, ticks = 0;
        const auto arrived = [&] {
            if (!reports) return RxLen[0] == sent + 1; // C0 opens a frame that never closes
            const auto lines = LogLines();
            return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                       return l.find("Current SN Data") != std::string::npos;
                   }) == sent;
        };
        while (!Closed() && ticks < 3000) {
            if (ticks % 200 == 0) { // a byte, or a report, every 2 s
                if (reports)
                    unit.SendStatusReport(0x1E, 0, static_cast<uint16_t>(sent), 0);
                else
                    unit.SendRaw(sent == 0 ? zqsim::TBytes{0xC0, 0xFF} : zqsim::TBytes{0xFF});
                ++sent;
                ASSERT_TRUE(PumpUntil(arrived));
            }
            window->Timer1Timer();
            ++ticks;
        }
        EXPECT_TRUE(Closed());
        EXPECT_LE(ticks, 1001) << "the step's own 10 s";
        EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
        EXPECT_TRUE(Logged("C1 : Command Execute Time Out!"));
        NextCase();
    }
}

// A unit whose upgrade does not take and whose line drops as it restarts: its port keeps the
// mark of the upgrade, so it is refused, not upgraded again, and the run ends.
TEST_F(UnattendedRun, AUnitWhoseLineDropsAfterItsUpgradeIsUpgradedOnceAndTheRunEnds) {
    const zqsim::TSimConfig stuck = PlugUnitStuckBeforeTheFirmware();
    Begin();
    int replugs = 0;
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(Step([&] { return FmWrNoEffectOn(0) || (FmWrBusy && gang->Unit(0).UpgradeEnded()); }));
        if (FmWrNoEffectOn(0)) break;
        gang->Replug(0, stuck); // it restarts: its line drops and comes back on the same port
        ++replugs;
        ASSERT_TRUE(PumpUntil([] { return CommArr[0]->Handle() == 0; }));
    }
    ASSERT_TRUE(RunUntilClosed([] { return true; }));
    EXPECT_EQ(replugs, 1);
    EXPECT_EQ(UpgradesOfUnit1(), 1);
    EXPECT_EQ(ResultFile(), "Download Failed, Error=0x51.\r\n");
    EXPECT_TRUE(Logged("C1 : Firmware 1 upgrade did not take effect!"));
    EXPECT_TRUE(Logged("C1 : The programmer in COM1 answered but could not be upgraded!"));
    EXPECT_FALSE(Logged("C1 : No programmer answered in COM1!"));
    EXPECT_LE(VirtualMs(), 22000u);
}

// The operator's own search forgets the upgrades: a unit still older is upgraded once more.
TEST_F(UnattendedRun, TheOperatorsFindDeviceForgetsTheUpgrades) {
    const zqsim::TSimConfig stuck = PlugUnitStuckBeforeTheFirmware();
    Start({"-KPAP"});
    ASSERT_TRUE(PumpUntil([&] {
        if (window->Timer2->Enabled() && AnswersIn()) window->Timer2Timer();
        return FmWrNoEffectOn(0);
    }));
    ASSERT_EQ(UpgradesOfUnit1(), 1);
    window->Timer2->SetEnabled(false);
    gang->Replug(0, stuck);
    ASSERT_TRUE(PumpUntil([] { return CommArr[0]->Handle() == 0; }));
    window->BitBtnFindDev->OnClick();
    // The upgrade may already be over when the pump looks: its log line is what stays.
    EXPECT_TRUE(PumpUntil([&] { return UpgradesOfUnit1() == 2; })) << "the operator's search";
}

} // namespace

namespace {

// The exit status tells the result line: 2 when it could not be written, whether the file could
// not be opened (the run log, written after the open, tells it) or the line did not fit on the
// disk (written after the run log, so only the information log tells it).
TEST_F(UnattendedRun, AResultThatCannotBeWrittenGivesExitStatusTwoAndIsInTheLog) {
    const std::string path = folder + "/ResDW.Txt", failed = "Failed to write " + path;
    const struct {
        const char* what;
        bool atStart; // in place before the start-up, which removes any file it can
        std::function<void()> block;
        bool inRunLog;
    } cases[] = {
        {"a folder in its place", true, [&] { std::filesystem::create_directories(path + "/old"); }, true},
        {"a full disk", false, [&] { std::filesystem::create_symlink("/dev/full", path); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plug(1, ChipUnit());
        std::ofstream(folder + "/KezLogX.cfg", std::ios::binary)
            << "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=" + folder +
                   "/run.log\r\n[EndCfg]\r\n";
        if (c.atStart) c.block();
        TLogCfgForm logForm{nullptr};
        LogCfgForm = &logForm;
        Begin();
        if (!c.atStart) c.block();
        ASSERT_TRUE(RunUntilClosed([] { return DevCount == 1; }));
        LogCfgForm = nullptr;
        EXPECT_EQ(window->ExitStatus(), 2);
        EXPECT_TRUE(Logged(failed));
        std::ifstream log(folder + "/run.log", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(log), {}};
        EXPECT_EQ(text.find(failed) != std::string::npos, c.inRunLog) << text;
        NextCase();
        std::filesystem::remove_all(path);
        std::filesystem::remove(folder + "/run.log");
    }
}

// Every unattended run leaves its run log, however short the run; a run that ends in the same
// second as the one before gets a name of its own, and the earlier log stays as it was.
TEST_F(UnattendedRun, EveryRunLeavesItsOwnRunLogHoweverShort) {
    const std::string logs = folder + "/VyrLogS/Vyr_2026_12_15_09_05_07";
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool resultStuck; // an old ResDW.Txt that cannot be removed
        std::string log, line;
    } cases[] = {
        {"an unsupported switch", {"-XY"}, false, logs + ".log", "Not Supported Command Line Command : XY"},
        {"the same second again", {"-XY"}, false, logs + "_2.log", "Not Supported Command Line Command : XY"},
        {"a result that cannot be written",
         {"-CP=FM33LC046N"},
         true,
         logs + "_3.log",
         "Failed to write " + folder + "/ResDW.Txt"},
    };
    TLogCfgForm logForm{nullptr}; // system mode, as the program entry's dialog starts
    LogCfgForm = &logForm;
    std::string first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder + "/ResDW.Txt");
        if (c.resultStuck) std::filesystem::create_directories(folder + "/ResDW.Txt/old");
        Plug(1, ChipUnit());
        Begin(c.args);
        ASSERT_TRUE(RunUntilClosed([] { return true; }));
        ASSERT_LE(LogLines().size(), 6u) << "a run shorter than the window's rule";
        std::ifstream log(c.log, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(log), {}};
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        if (first.empty()) first = text;
        NextCase();
    }
    std::ifstream log(logs + ".log", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), first) << "no log replaces another";
    LogCfgForm = nullptr;
}

// The run logs of system mode (VyrLogS), one after the other; "" when there is none.
std::string RunLogOf(const std::string& folder) {
    std::string text;
    std::error_code none;
    for (const auto& log : std::filesystem::directory_iterator(folder + "/VyrLogS", none)) {
        std::ifstream in(log.path(), std::ios::binary);
        text += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return text;
}

// A run stopped from outside sends nothing more: its ports are closed at once, a reply already on
// its way is dropped, and the run ends with 0x50 and the reason in its run log.
TEST_F(UnattendedRun, ARunStoppedFromOutsideDuringItsDownloadSendsNothingMoreAndLeavesItsRecord) {
    const struct {
        uint16_t lang;
        const char* line;
    } cases[] = {{platform::LANGID_EN_US, "The run was stopped from outside!"},
                 {platform::LANGID_ZH_CN, "运行被外部终止！"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const uint16_t lang = c.lang;
        platform::SetSystemLangIdOverride([lang] { return lang; });
        TLogCfgForm logForm{nullptr}; // system mode, as the program entry's dialog starts
        LogCfgForm = &logForm;
        Plug(1, ChipUnit());
        Start({"-CP=FM33LC046N"});
        window->CmdLineRunner = DownloadAndClose;
        // Search, hand-over and download one event at a time up to the first code block (one
        // drain of the queue can take the whole code phase on a busy machine); the unit answers
        // that block, and its reply waits for the GUI thread.
        ASSERT_TRUE(zqsim::TSimUnit::WaitFor([&] {
            if (!handOver.PumpOne() && window->Timer2->Enabled() && AnswersIn()) window->Timer2Timer();
            return PendCmd[0] == pcDnldCode;
        }));
        ASSERT_TRUE(zqsim::TSimUnit::WaitFor([&] { return !handOver.Empty(); }));
        const uint16_t sentPages = BlkCnt[0];
        window->StopFromOutside();
        EXPECT_EQ(CommArr[0]->Handle(), 0u) << "closed at once";
        EXPECT_TRUE(Closed());
        handOver.Pump();
        EXPECT_EQ(BlkCnt[0], sentPages) << "the reply on its way is dropped: no next block";
        const size_t blocks = sentPages / 16u + 1;
        EXPECT_TRUE(PumpUntil([&] { return gang->Unit(0).RequestCount(TSimReq::DnldCode) == blocks; }));
        EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
        EXPECT_EQ(window->ExitStatus(), 1);
        EXPECT_TRUE(Logged(c.line));
        EXPECT_NE(RunLogOf(folder).find(c.line), std::string::npos);
        LogCfgForm = nullptr;
        NextCase();
        std::filesystem::remove_all(folder + "/VyrLogS");
    }
    platform::SetSystemLangIdOverride([] { return platform::LANGID_EN_US; });
}

TEST_F(UnattendedRun, ARunStoppedFromOutsideDuringItsSearchNeverHandsOver) {
    Plug(2, ChipUnit());
    gang->Unit(1).InjectFault(TSimReq::Probe, TSimFault::Silence, zqsim::FaultForever);
    Begin();
    ASSERT_TRUE(Step([] { return DevLinked[0] == 1; }));
    window->StopFromOutside();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(CommArr[0]->Handle(), 0u);
    EXPECT_EQ(CommArr[1]->Handle(), 0u);
    EXPECT_FALSE(window->Timer2->Enabled()) << "no search goes on";
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
    EXPECT_TRUE(Logged("The run was stopped from outside!"));
}

// The window's clock, whose sleeps of waitMs stand for the GUI thread's waits in which a stop signal
// comes once armed.
class TStopInWait : public platform::TFixedClock {
  public:
    explicit TStopInWait(uint32_t waitMs) : TFixedClock({2026, 12, 15, 9, 5, 7, 0}), waitMs_(waitMs) {}
    void Sleep(uint32_t ms) override {
        TFixedClock::Sleep(ms);
        if (armed && ms == waitMs_) asked = true;
    }
    bool armed = false, asked = false;

  private:
    uint32_t waitMs_;
};

// A stop ends every event loop of the program, the next one started too (the boxes' and dialogs'
// of later cases): a loop of the application's own takes that back.
void TakeBackAppExit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// A stop signal that comes while the search waits (for the ports it opened, or for the units to
// restart after their upgrades) lets nothing more out to a unit.
TEST_F(UnattendedRun, AStopInsideTheSearchsWaitsSendsNothingMore) {
    zqsim::TSimConfig older = ChipUnit();
    older.Version = "V1.01";
    enum class TWait { PortsOpened, PortOpenedAgain, UnitsRestart };
    const struct {
        const char* what;
        TWait wait;
        uint32_t waitMs;
    } cases[] = {
        {"after the ports open", TWait::PortsOpened, 50},
        {"after a closed port opens again", TWait::PortOpenedAgain, 50},
        {"after the upgrades", TWait::UnitsRestart, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStopInWait stopClock(c.waitMs);
        platform::SetClock(&stopClock);
        if (c.wait == TWait::UnitsRestart) {
            PutFirmware();
            Plug(1, older);
        } else {
            Plug(2, ChipUnit());
        }
        Begin();
        window->TakeStopRequest = [&] { return std::exchange(stopClock.asked, false); };
        if (c.wait == TWait::PortOpenedAgain) {
            // The second unit answers and drops its line; its port is opened again at the next round.
            gang->Unit(0).InjectFault(TSimReq::Probe, TSimFault::Silence, zqsim::FaultForever);
            ASSERT_TRUE(Step([] { return DevLinked[1] == 1; }));
            gang->Unit(1).HangUp();
            ASSERT_TRUE(PumpUntil([] { return CommArr[1]->Handle() == 0; }));
            gang->Replug(1, ChipUnit());
        } else if (c.wait == TWait::UnitsRestart) {
            ASSERT_TRUE(Step([&] { return FmWrBusy && gang->Unit(0).UpgradeEnded(); }));
        }
        std::vector<size_t> requests;
        for (int u = 0; u < gang->Count(); ++u)
            requests.push_back(gang->Unit(u).Requests().size());
        stopClock.armed = true;
        // The ticks as the message loop runs them, with the stop signal's turn after each.
        while (!Closed() && steps < 100) {
            Tick50();
            window->LookForStop();
            handOver.Pump();
        }
        TakeBackAppExit();
        ASSERT_TRUE(Closed());
        EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
        EXPECT_TRUE(Logged("The run was stopped from outside!"));
        // Every unit has read its line up to the close of the program's session.
        std::vector<uint64_t> hangUps;
        for (int u = 0; u < gang->Count(); ++u)
            hangUps.push_back(gang->Unit(u).IdleHangUps());
        ASSERT_TRUE(PumpUntil([&] {
            for (int u = 0; u < gang->Count(); ++u)
                if (gang->Unit(u).IdleHangUps() <= hangUps[size_t(u)]) return false;
            return true;
        }));
        for (int u = 0; u < gang->Count(); ++u)
            EXPECT_EQ(gang->Unit(u).Requests().size(), requests[size_t(u)]) << "unit " << u;
        NextCase();
        std::filesystem::remove(folder + "/ZQ100VYR.FWR");
        platform::SetClock(&clock);
    }
}

// A stop that comes once the result is written changes nothing.
TEST_F(UnattendedRun, AStopAfterTheRunHasEndedLeavesItsResult) {
    StartRun(1);
    ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 1; }));
    window->Timer1Timer();
    ASSERT_TRUE(Closed());
    window->StopFromOutside();
    EXPECT_EQ(ResultFile(), "Download Success\r\n");
    EXPECT_EQ(window->ExitStatus(), 0);
    EXPECT_FALSE(Logged("The run was stopped from outside!"));
}

TEST_F(UnattendedRun, TheExitStatusIsZeroOnlyAfterDownloadSuccess) {
    StartRun(1);
    EXPECT_EQ(window->ExitStatus(), 1) << "no result yet";
    ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 1; }));
    window->Timer1Timer();
    ASSERT_EQ(ResultFile(), "Download Success\r\n");
    EXPECT_EQ(window->ExitStatus(), 0);
    NextCase();
    StartRun(1, [] { CmdLinAutoClose = 1; });
    window->Timer1Timer();
    ASSERT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
    EXPECT_EQ(window->ExitStatus(), 1);
}

} // namespace

namespace {

// An upgrade counts as progress of the search once per unit: a unit upgraded again (on a port of
// another name) does not hold the deadline for ever.
TEST_F(UnattendedRun, OnlyTheFirstUpgradeOfAUnitHoldsTheSearchDeadline) {
    Plug(1, ChipUnit());
    gang->Unit(0).InjectFault(TSimReq::Probe, TSimFault::Silence, zqsim::FaultForever);
    Begin();
    const auto tick = [&](int n) {
        for (int i = 0; i < n && window->Timer2->Enabled(); ++i)
            window->Timer2Timer();
    };
    tick(1); // the search
    FmWrUnitBusy[0] = 1;
    tick(500); // the first upgrade runs: the deadline waits
    ASSERT_TRUE(window->Timer2->Enabled());
    FmWrUnitBusy[0] = 0;
    tick(10);
    FmWrUnitBusy[0] = 1; // upgraded again, and it never ends
    int ticks = 10;
    while (window->Timer2->Enabled() && ticks < 2000) {
        window->Timer2Timer();
        ++ticks;
    }
    EXPECT_FALSE(window->Timer2->Enabled());
    EXPECT_LE(ticks, 401) << "20 s after the end of the first upgrade";
    window->Timer1Timer();
    EXPECT_TRUE(ResultFile().empty()) << "the run's end closes no port in the middle of an upgrade";
    EXPECT_TRUE(window->isVisible());
    FmWrUnitBusy[0] = 0;
    window->Timer1Timer();
    EXPECT_EQ(ResultFile(), "Download Failed, Error=0x51.\r\n");
}

} // namespace

namespace {

using zqsim::TSimConfig;

// The unit the search gave the port, or -1.
int UnitOnPort(const std::string& port) {
    for (int u = 0; u < MaxUnits; ++u)
        if (ComPortName[u] == port && u < TotDev) return u;
    return -1;
}

// A unit counts once however often it is identified: one that answers, drops its line and is back
// 0.3 s later does not stand in for a unit that has not answered yet.
TEST_F(UnattendedRun, AUnitIdentifiedTwiceCountsOnceAndTheRunWaitsForEveryNamedUnit) {
    const std::string failed = "Download Failed, Error=0x51.\r\n";
    const struct {
        const char* what;
        int com5SilentProbes; // FaultForever: it never answers
        std::string result;
        uint64_t minMs, maxMs; // virtual time to the end
    } cases[] = {
        {"COM5 never answers", zqsim::FaultForever, failed, 20000, 22000},
        {"COM5 answers its third probe, 6 s after the start", 2, "Download Success\r\n", 6000, 7500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gang = std::make_unique<zqsim::TSimGang>(root, std::vector<TSimConfig>(3, ChipUnit()), 3);
        ASSERT_TRUE(gang->WriteConnectionFile(folder + "/ConfigQkt.ini"));
        gang->Unit(2).InjectFault(TSimReq::Probe, TSimFault::Silence, c.com5SilentProbes);
        // COM5 is probed at the search (the first step) and again every 60 steps, once its probe's
        // reply time is up, until it answers: each of its probes is in, and an answer taken, before
        // virtual time goes on.
        const auto settled = [&] {
            const size_t probes = gang->Unit(2).RequestCount(TSimReq::Probe);
            const bool com5Answered =
                c.com5SilentProbes != zqsim::FaultForever && probes > size_t(c.com5SilentProbes);
            const bool com5Settled = com5Answered ? DevLinked[2] == 1 : probes >= 1 + steps / 60;
            return (CommArr[0]->Handle() == 0 || DevLinked[0] == 1) && DevLinked[1] == 1 && com5Settled;
        };
        Begin();
        ASSERT_TRUE(Step(settled));
        ASSERT_EQ(DevLinked[0], 1);
        std::filesystem::remove(gang->LinkPath(0));
        gang->Unit(0).HangUp();
        ASSERT_TRUE(PumpUntil([] { return CommArr[0]->Handle() == 0; }));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(Step(settled));
        gang->Replug(0, ChipUnit());
        ASSERT_TRUE(RunUntilClosed(settled)) << "the run must end";
        EXPECT_EQ(ResultFile(), c.result);
        EXPECT_GE(VirtualMs(), c.minMs);
        EXPECT_LE(VirtualMs(), c.maxMs);
        const auto lines = LogLines();
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(), "> 09:05:07 C1 : Checking Device 1 In COM3............"),
            2)
            << "identified again";
        const bool good = c.result != failed;
        EXPECT_EQ(runs, good ? 1 : 0);
        EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::DnldCfg), good ? 1u : 0u);
        for (int u = 1; u < 3; ++u)
            EXPECT_EQ(gang->Unit(u).RequestCount(TSimReq::DnldCfg), good ? 1u : 0u) << "unit " << u;
        EXPECT_EQ(Logged("C3 : No programmer answered in COM5!"), !good);
        EXPECT_FALSE(Logged("C1 : No programmer answered in COM3!"));
        NextCase();
    }
}

// Detected ports may include devices that are no programmers, but a programmer that answered is
// never dropped: a unit lost before its download, also before the search that follows another
// unit's upgrade, and a unit that could not be upgraded fail the run with the code they get when
// the connection file names them; without the file, only after the other unit has ended.
TEST_F(UnattendedRun, WithOrWithoutAConnectionFileAUnitThatAnsweredIsNeverDropped) {
    TSimConfig current = ChipUnit(), older = ChipUnit(), stuck = ChipUnit();
    current.Version = "V1.03"; // as current as the firmware file
    older.Version = "V1.01";
    stuck.Version = "V1.01";
    stuck.VersionAfterUpgrade = "V1.01";
    enum class TDrop { None, FirstBeforeSearchAgain, SecondAtItsUpgradesEnd };
    const struct {
        const char* what;
        TSimConfig second; // on COM2; COM1 holds a current unit
        TDrop drop;
        std::string result, logged;
    } cases[] = {
        {"the first unit is lost after the second's upgrade", older, TDrop::FirstBeforeSearchAgain,
         "Download Failed, Error=0x51.\r\n", "No programmer answered in COM1!"},
        {"the second unit is still old after its upgrade", stuck, TDrop::None,
         "Download Failed, Error=0x51.\r\n", "The programmer in COM2 answered but could not be upgraded!"},
        {"the second unit's line drops at its upgrade's end and it comes back old", stuck,
         TDrop::SecondAtItsUpgradesEnd, "Download Failed, Error=0x51.\r\n",
         "The programmer in COM2 answered but could not be upgraded!"},
    };
    // Every open port's unit has answered.
    const auto settled = [] {
        for (int u = 0; u < MaxUnits; ++u)
            if (CommArr[u] && CommArr[u]->Handle() != 0 && DevLinked[u] != 1 &&
                !FmWrNoEffectOn(static_cast<uint8_t>(u)))
                return false;
        return true;
    };
    for (const auto& c : cases) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", ConfigQkt.ini" : ", detected ports"));
            std::optional<fakedev::TDeviceRoot> devices;
            std::filesystem::remove(folder + "/ConfigQkt.ini");
            PutFirmware();
            if (named) {
                Plug({current, c.second});
            } else {
                PlugDetected(devices.emplace(), {current, c.second});
            }
            Begin();
            ASSERT_TRUE(Step([&] { return settled() && FmWrBusy && gang->Unit(1).UpgradeEnded(); }));
            if (c.drop == TDrop::FirstBeforeSearchAgain) {
                // Its adapter is gone: the link leads nowhere (and to no other process's pty).
                std::filesystem::remove(gang->LinkPath(0));
                gang->Unit(0).HangUp();
                ASSERT_TRUE(PumpUntil([] { return CommArr[UnitOnPort("COM1")]->Handle() == 0; }));
            } else if (c.drop == TDrop::SecondAtItsUpgradesEnd) {
                gang->Replug(1, c.second);
                if (devices) {
                    std::filesystem::remove_all(devices->Root() / "sys/class/tty/ttyUSB1");
                    AddDetectedTty(*devices, 1, "ttyUSB1b");
                }
                ASSERT_TRUE(PumpUntil([] { return CommArr[UnitOnPort("COM2")]->Handle() == 0; }));
            }
            ASSERT_TRUE(RunUntilClosed(settled)) << "the run must end";
            EXPECT_EQ(ResultFile(), c.result);
            const auto lines = LogLines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.ends_with(" : " + c.logged);
            })) << c.logged;
            // Without the file the unit that stays gets its download first; with it, a failed
            // search downloads nothing.
            const int stays = c.drop == TDrop::FirstBeforeSearchAgain ? 1 : 0;
            EXPECT_EQ(gang->Unit(stays).RequestCount(TSimReq::DnldCfg), named ? 0u : 1u);
            NextCase();
            devices.reset();
            ::setenv("ZQ_DEVICE_ROOT", root.c_str(), 1);
        }
    }
}

} // namespace

namespace {

using zqsim::TSimConfig;

// Another program holding a tty open, as a modem prober does right after a unit restarts: the
// search finds the port in use.
class THeldTty {
  public:
    explicit THeldTty(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // Without the right to open a tty that the window holds exclusively, a path handle stands
        // for the other program: the tty counts as in use all the same.
        if (fd_ < 0) fd_ = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    }
    ~THeldTty() {
        if (fd_ >= 0) ::close(fd_);
    }
    THeldTty(const THeldTty&) = delete;
    THeldTty& operator=(const THeldTty&) = delete;
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The roll call of a run: every programmer that answered is accounted for at the run's end, with
// and without a connection file (then on detected ports).
class RollCall : public UnattendedRun {
  protected:
    // The gang on COM<firstCom>..: named in ConfigQkt.ini, or behind detected USB adapters.
    void PlugGang(bool named, const std::vector<TSimConfig>& cfgs, int firstCom = 3) {
        std::filesystem::remove(folder + "/ConfigQkt.ini");
        if (named)
            Plug(cfgs, firstCom);
        else
            PlugDetected(devices.emplace(), cfgs, firstCom);
    }
    void NextRollCase() {
        NextCase();
        devices.reset();
        ttyOf.clear();
        silentLines.clear();
        ::setenv("ZQ_DEVICE_ROOT", root.c_str(), 1);
        std::filesystem::remove(folder + "/ZQ100VYR.FWR");
    }
    // The answers of unit i to its probes wait until ReleaseAnswers(i) lets them go, so that a
    // unit can answer late at a virtual time of the test's choice.
    void HoldProbeAnswers(int i) {
        gang->Unit(i).InjectFault(TSimReq::Probe, TSimFault::Merge, zqsim::FaultForever);
    }
    void ReleaseAnswers(int i) {
        gang->Unit(i).ClearFaults();
        gang->Unit(i).SendRaw({});
    }
    // Unit i's line drops: its adapter is gone, the link leads nowhere (and to no other process's
    // pty). Or, `stillListed`, its port stays: a line that nobody answers takes the link's place.
    void DropLine(int i, bool stillListed = false) {
        const std::string port = gang->ComName(i);
        std::filesystem::remove(gang->LinkPath(i));
        if (stillListed) {
            silentLines.push_back(std::make_unique<fakedev::TPty>());
            std::filesystem::create_symlink(silentLines.back()->SlavePath(), gang->LinkPath(i));
        }
        gang->Unit(i).HangUp();
        ASSERT_TRUE(PumpUntil([&] { return CommArr[UnitOnPort(port)]->Handle() == 0; }));
    }
    // A fresh unit on unit i's port (with a tty of its own where ports are detected).
    zqsim::TSimUnit& ReplugUnit(int i, const TSimConfig& cfg) {
        zqsim::TSimUnit& unit = gang->Replug(i, cfg);
        if (devices) {
            // The old tty is gone with its device entry: the new pty may get its number again.
            std::string& tty = ttyOf[i];
            if (tty.empty()) tty = "ttyUSB" + std::to_string(i);
            const std::filesystem::path cls = devices->Root() / "sys/class/tty" / tty;
            std::ifstream dev(cls / "dev");
            std::string number;
            std::getline(dev, number);
            std::filesystem::remove(devices->Root() / "sys/dev/char" / number);
            std::filesystem::remove_all(cls);
            tty = "ttyUSB" + std::to_string(i) + "r" + std::to_string(++replugs);
            AddDetectedTty(*devices, i, tty);
        }
        return unit;
    }
    bool StepTo(uint64_t n, const std::function<bool()>& settled) {
        while (steps < n)
            if (!Step(settled)) return false;
        return true;
    }
    // Every open port's unit has answered (also one that cannot be upgraded), but those on the
    // ports whose answers are held.
    static bool OpenPortsAnswered(const std::set<std::string>& held = {}) {
        for (int u = 0; u < MaxUnits; ++u)
            if (CommArr[u] && CommArr[u]->Handle() != 0 && DevLinked[u] != 1 &&
                !FmWrNoEffectOn(static_cast<uint8_t>(u)) && !held.count(ComPortName[u]))
                return false;
        return true;
    }
    bool LoggedForAnyUnit(const std::string& text) const {
        const auto lines = LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.ends_with(" : " + text); });
    }
    static TSimConfig Current() {
        TSimConfig cfg = ChipUnit();
        cfg.Version = "V1.03"; // as current as the firmware file
        return cfg;
    }
    static TSimConfig Older() {
        TSimConfig cfg = ChipUnit();
        cfg.Version = "V1.00";
        return cfg;
    }

    std::optional<fakedev::TDeviceRoot> devices;
    std::map<int, std::string> ttyOf; // the tty of a unit plugged in again
    std::vector<std::unique_ptr<fakedev::TPty>> silentLines;
    int replugs = 0;
};

const std::string NoUnitCode = "Download Failed, Error=0x51.\r\n";
const std::string Success = "Download Success\r\n";

// A unit that answered and is away when the others have answered is probed again: the hand-over
// waits until as many units as are in use are linked at once.
TEST_F(RollCall, TheHandOverWaitsForAUnitLostAndBack) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "ConfigQkt.ini" : "detected ports");
        PlugGang(named, {ChipUnit(), ChipUnit()});
        HoldProbeAnswers(1);
        std::set<std::string> held{"COM4"};
        const auto settled = [&] { return OpenPortsAnswered(held); };
        Begin();
        ASSERT_TRUE(Step([] { return DevLinked[UnitOnPort("COM3")] == 1; }));
        DropLine(0); // at once; a fresh unit is on COM3 0.3 s later
        ASSERT_TRUE(StepTo(6, settled));
        ReplugUnit(0, ChipUnit());
        ASSERT_TRUE(StepTo(12, settled)); // COM4 answers 0.6 s late
        held.clear();
        ReleaseAnswers(1);
        ASSERT_TRUE(PumpUntil([] { return DevLinked[UnitOnPort("COM4")] == 1; }));
        ASSERT_TRUE(RunUntilClosed(settled)) << "the run must end";
        EXPECT_EQ(ResultFile(), Success);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(gang->Unit(i).RequestCount(TSimReq::DnldCfg), 1u) << gang->ComName(i);
        EXPECT_FALSE(LoggedForAnyUnit("The programmer in COM3 was lost before its download!"));
        EXPECT_LE(VirtualMs(), 2000u) << "probed again a second after the search";
        NextRollCase();
    }
}

// A unit lost and back as an older one that answers late is upgraded whole before the hand-over,
// and the run's end never closes its port in the middle of the upgrade.
TEST_F(RollCall, AnUpgradeOfAUnitBackLateIsNeverCutShort) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "ConfigQkt.ini" : "detected ports");
        PutFirmware();
        PlugGang(named, {Current(), Current()});
        HoldProbeAnswers(1); // its first answer comes 1.2 s late
        std::set<std::string> held{"COM4"};
        const auto settled = [&] { return OpenPortsAnswered(held); };
        Begin();
        ASSERT_TRUE(Step([] { return DevLinked[UnitOnPort("COM3")] == 1; }));
        DropLine(0);
        ASSERT_TRUE(StepTo(6, settled));
        zqsim::TSimUnit& back = ReplugUnit(0, Older()); // back 0.3 s later, answering 0.5 s late
        HoldProbeAnswers(0);
        held.insert("COM3");
        ASSERT_TRUE(StepTo(24, settled));
        held.erase("COM4");
        ReleaseAnswers(1);
        ASSERT_TRUE(PumpUntil([] { return DevLinked[UnitOnPort("COM4")] == 1; }));
        ASSERT_TRUE(StepTo(30, settled));
        ASSERT_TRUE(PumpUntil([&] { return back.RequestCount(TSimReq::Probe) >= 1; }))
            << "probed again once it was back";
        held.clear();
        ReleaseAnswers(0);
        ASSERT_TRUE(RunUntilClosed(settled)) << "the run must end";
        EXPECT_TRUE(back.UpgradeEnded()) << back.FirmwareBlocks() << " blocks, no end frame";
        EXPECT_EQ(back.RequestCount(TSimReq::FmWrEnd), 1u);
        EXPECT_EQ(ResultFile(), Success);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(gang->Unit(i).RequestCount(TSimReq::DnldCfg), 1u) << gang->ComName(i);
        NextRollCase();
    }
}

// An identification answer that comes after the hand-over starts no upgrade: the unit answered and
// misses its download.
TEST_F(RollCall, AnAnswerAfterTheHandOverStartsNoUpgrade) {
    PutFirmware();
    PlugGang(false, {Current(), Older()});
    HoldProbeAnswers(1); // it answers only once the run has been handed over
    Begin();
    window->CmdLineRunner = [this] {
        ++runs;
        DownloadAndClose();
        ReleaseAnswers(1);
    };
    const std::string lost = "The programmer in COM4 was lost before its download!";
    ASSERT_TRUE(RunUntilClosed([&] {
        return runs == 0 ? OpenPortsAnswered({"COM4"})
                         : LoggedForAnyUnit(lost) || DevLinked[UnitOnPort("COM4")] == 1;
    })) << "the run must end";
    const int com4 = UnitOnPort("COM4");
    EXPECT_EQ(gang->Unit(1).RequestCount(TSimReq::FmWrBlk), 0u) << "no upgrade after the hand-over";
    EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
    EXPECT_TRUE(Logged("C" + std::to_string(com4 + 1) + " : " + lost));
    EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::DnldCfg), 1u);
    NextRollCase();
}

// A unit that answered stays on the roll when the search after another unit's upgrade does not
// find its port (another program holds the tty): it is probed on, and the run fails with 0x51
// once it has not answered by the deadline, without a connection file after the other unit.
TEST_F(RollCall, APortHeldByAnotherProgramAfterAnUpgradeStaysOnTheRoll) {
    for (const int heldUnit : {0, 1}) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(heldUnit == 0 ? "COM3" : "the upgraded COM4") + " held" +
                         (named ? ", ConfigQkt.ini" : ", detected ports"));
            PutFirmware();
            PlugGang(named, {Current(), Older()});
            Begin();
            ASSERT_TRUE(
                Step([&] { return OpenPortsAnswered() && FmWrBusy && gang->Unit(1).UpgradeEnded(); }));
            const THeldTty holder(gang->Unit(heldUnit).SlavePath()); // at COM4's end frame
            ASSERT_TRUE(holder.Held());
            const std::string port = gang->ComName(heldUnit);
            ASSERT_TRUE(RunUntilClosed([] { return OpenPortsAnswered(); })) << "the run must end";
            EXPECT_EQ(ResultFile(), NoUnitCode);
            EXPECT_TRUE(LoggedForAnyUnit("No programmer answered in " + port + "!"));
            EXPECT_GE(VirtualMs(), 20000u);
            EXPECT_EQ(gang->Unit(heldUnit).RequestCount(TSimReq::DnldCfg), 0u);
            EXPECT_EQ(gang->Unit(1 - heldUnit).RequestCount(TSimReq::DnldCfg), named ? 0u : 1u);
            NextRollCase();
        }
    }
}

// A unit that answered with the generic model and cannot be upgraded (no firmware file) stays on
// the roll as such when its line drops; its port is probed on, and a good programmer plugged in
// there before the deadline takes its place.
TEST_F(RollCall, AUnitThatCouldNotBeUpgradedStaysOnTheRollWhenItsLineDrops) {
    TSimConfig generic = ChipUnit();
    generic.Model = "ZQ100XX";
    generic.Version = "V1.00";
    for (const bool goodLater : {false, true}) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(goodLater ? "a good one plugged in later" : "never back") +
                         (named ? ", ConfigQkt.ini" : ", detected ports"));
            PlugGang(named, {ChipUnit(), generic});
            Begin();
            ASSERT_TRUE(Step([] {
                return DevLinked[UnitOnPort("COM3")] == 1 &&
                       FmWrNoEffectOn(static_cast<uint8_t>(UnitOnPort("COM4")));
            }));
            DropLine(1);
            if (goodLater) {
                ASSERT_TRUE(StepTo(40, [] { return OpenPortsAnswered(); }));
                ReplugUnit(1, ChipUnit());
            }
            ASSERT_TRUE(RunUntilClosed([] { return OpenPortsAnswered(); })) << "the run must end";
            EXPECT_EQ(ResultFile(), goodLater ? Success : NoUnitCode);
            EXPECT_EQ(LoggedForAnyUnit("The programmer in COM4 answered but could not be upgraded!"),
                      !goodLater);
            EXPECT_FALSE(LoggedForAnyUnit("No programmer answered in COM4!")) << "it did answer";
            EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::DnldCfg), named && !goodLater ? 0u : 1u);
            if (goodLater) {
                EXPECT_EQ(gang->Unit(1).RequestCount(TSimReq::DnldCfg), 1u);
            }
            NextRollCase();
        }
    }
}

// A unit lost for good before the hand-over, on any port, alone or with another, its port still
// listed or gone: 0x51 with its port named, as the folder README's table gives it; with a
// connection file before any download, without one once the others have their downloads.
TEST_F(RollCall, AUnitLostForGoodFailsTheRunWithItsPortNamed) {
    const struct {
        const char* what;
        std::vector<int> lost; // in the order their lines drop
        bool stillListed;
    } cases[] = {
        {"the first", {0}, false},
        {"the second", {1}, false},
        {"the third", {2}, false},
        {"the second, still listed", {1}, true},
        {"two lines dropping in one search", {0, 1}, false},
        {"two lines dropping, the later first", {2, 0}, true},
    };
    for (const auto& c : cases) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", ConfigQkt.ini" : ", detected ports"));
            PlugGang(named, std::vector<TSimConfig>(3, ChipUnit()), 1);
            Begin();
            ASSERT_TRUE(Step([] { return DevCount == 3; }));
            int unitOf[3];
            for (int i = 0; i < 3; ++i)
                unitOf[i] = UnitOnPort(gang->ComName(i));
            std::set<std::string> silent; // their lines answer nothing
            for (const int i : c.lost) {
                DropLine(i, c.stillListed);
                if (c.stillListed) silent.insert(gang->ComName(i));
            }
            ASSERT_TRUE(RunUntilClosed([&] { return OpenPortsAnswered(silent); })) << "the run must end";
            EXPECT_EQ(ResultFile(), NoUnitCode);
            for (int i = 0; i < 3; ++i) {
                const bool lost = std::find(c.lost.begin(), c.lost.end(), i) != c.lost.end();
                const std::string port = gang->ComName(i);
                EXPECT_EQ(LoggedForAnyUnit("No programmer answered in " + port + "!"), lost) << port;
                EXPECT_EQ(Logged("C" + std::to_string(unitOf[i] + 1) + " : No programmer answered in " +
                                 port + "!"),
                          lost)
                    << "with the unit it had, " << port;
                EXPECT_EQ(gang->Unit(i).RequestCount(TSimReq::DnldCfg), lost || named ? 0u : 1u) << port;
            }
            EXPECT_FALSE(LoggedForAnyUnit("The programmer in COM1 was lost before its download!"));
            EXPECT_GE(VirtualMs(), 20000u) << "probed again until the deadline";
            EXPECT_LE(VirtualMs(), 21000u);
            NextRollCase();
        }
    }
}

// Detected ports may include devices that are no programmers: one that never answered and is
// unplugged is no lost programmer.
TEST_F(RollCall, AHangUpOfAPortThatNeverAnsweredLosesNoProgrammer) {
    PlugGang(false, {ChipUnit(), ChipUnit()}, 1);
    gang->Unit(1).InjectFault(TSimReq::Probe, TSimFault::Silence, zqsim::FaultForever);
    Begin();
    ASSERT_TRUE(Step([] { return DevLinked[0] == 1; }));
    DropLine(1);
    ASSERT_TRUE(RunUntilClosed([] { return OpenPortsAnswered(); })) << "the run must end";
    EXPECT_EQ(ResultFile(), Success);
    EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::DnldCfg), 1u);
    NextRollCase();
}

// A machine without a connection file and without any port: the run fails, and no line names an
// empty port.
TEST_F(RollCall, NoRoadLogsAnEmptyPortName) {
    devices.emplace().MakeSysTree();
    Begin();
    ASSERT_TRUE(RunUntilClosed([] { return true; })) << "the run must end";
    EXPECT_EQ(ResultFile(), NoUnitCode);
    const auto lines = LogLines();
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find(" in !") != std::string::npos; }));
    EXPECT_TRUE(Logged("No available COM port"));
    NextRollCase();
}

// Every unit waits for an answer of its own held back, or is linked and idle, and no answer held
// back is due: each request is in, and each answer due taken, before virtual time goes on.
bool HeldOrIdle(zqsim::TSimGang& gang) {
    for (int i = 0; i < gang.Count(); ++i) {
        const zqsim::TSimUnit& unit = gang.Unit(i);
        const int u = UnitOnPort(std::filesystem::path(gang.LinkPath(i)).filename().string());
        if (u < 0 || unit.LateAnswerDue()) return false;
        if (unit.LateAnswersHeld() == 0 && (DevLinked[u] != 1 || UnitBusy[u])) return false;
    }
    return true;
}

// A unit may answer its identification probe late, while the search goes on. The answer of a
// probe still awaited never meets the unit's next step: the port is not probed again before the
// answer's time is up, and an identification answer that reaches a linked unit is dropped, also
// during its firmware upgrade. The units take their time for the download start and the firmware
// blocks too, so that the steps span virtual time as on the line.
TEST_F(UnattendedRun, AUnitThatAnswersItsProbeLateGetsItsDownloadAndIsProbedOnce) {
    TSimConfig older = ChipUnit();
    older.Version = "V1.01";
    const struct {
        const char* what;
        std::vector<uint64_t> lateMs; // the probe's answer, per unit on COM3..
        bool detected;                // no connection file: the ports are detected
        TSimConfig cfg;
    } cases[] = {
        {"one unit 1.3 s late", {1300}, false, ChipUnit()},
        {"COM4 of three 1.3 s late", {0, 1300, 0}, false, ChipUnit()},
        {"one unit 2.5 s late", {2500}, false, ChipUnit()},
        {"detected ports, the first 1.3 s late", {1300, 0}, true, ChipUnit()},
        {"an old unit 1.3 s late, then upgraded", {1300}, false, older},
        {"answers in reverse order", {900, 500, 0}, false, ChipUnit()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool upgraded = c.cfg.Version == older.Version;
        if (upgraded) PutFirmware();
        std::filesystem::remove(folder + "/ConfigQkt.ini");
        std::optional<fakedev::TDeviceRoot> devices;
        const std::vector<TSimConfig> cfgs(c.lateMs.size(), c.cfg);
        if (c.detected) {
            PlugDetected(devices.emplace(), cfgs);
        } else {
            gang = std::make_unique<zqsim::TSimGang>(root, cfgs, 3);
            ASSERT_TRUE(gang->WriteConnectionFile(folder + "/ConfigQkt.ini"));
        }
        zqsim::TSimClock lateClock;
        for (size_t i = 0; i < c.lateMs.size(); ++i) {
            zqsim::TSimUnit& unit = gang->Unit(static_cast<int>(i));
            unit.AnswerLate(TSimReq::Probe, lateClock, c.lateMs[i]);
            unit.AnswerLate(TSimReq::DnldCfg, lateClock, 1500);
            unit.AnswerLate(TSimReq::FmWrBlk, lateClock, 400);
        }
        Begin();
        while (!Closed()) {
            ASSERT_LT(steps, 1000u) << "the run must end";
            ASSERT_TRUE(LateStep(lateClock, [&] { return HeldOrIdle(*gang); }));
        }
        EXPECT_EQ(ResultFile(), "Download Success\r\n");
        const zqsim::TBytes image(FlashBuf, FlashBuf + 0x8000);
        for (int i = 0; i < gang->Count(); ++i) {
            zqsim::TSimUnit& unit = gang->Unit(i);
            EXPECT_TRUE(unit.DownloadedCode() == image) << "unit " << i;
            EXPECT_EQ(unit.RequestCount(TSimReq::DnldCfg), 1u) << "unit " << i;
            EXPECT_EQ(unit.RequestCount(TSimReq::Probe), upgraded ? 2u : 1u)
                << "one probe a search, unit " << i;
            EXPECT_TRUE(unit.Violations().empty()) << "unit " << i;
        }
        if (upgraded) {
            zqsim::TSimUnit& unit = gang->Unit(0);
            EXPECT_TRUE(unit.UpgradeEnded());
            EXPECT_EQ(unit.FirmwareBlocks(), 3) << "every block once";
            EXPECT_EQ(zqsim::SentBytesOfImage(unit.FirmwareImage()),
                      zqsim::SentBytesOfImage(zqsim::MakeFwrImage("V1.03", 3)));
            EXPECT_EQ(UpgradesOfUnit1(), 1);
        }
        NextCase();
        devices.reset();
        ::setenv("ZQ_DEVICE_ROOT", root.c_str(), 1);
        std::filesystem::remove(folder + "/ZQ100VYR.FWR");
    }
}

// An identification answer that comes while a linked unit's download start or firmware block is
// awaited (a late answer to a probe of an earlier search) is no reply to that step.
TEST_F(UnattendedRun, AnIdentificationAnswerDuringADownloadStartOrAnUpgradeChangesNoStep) {
    TSimConfig older = ChipUnit();
    older.Version = "V1.01";
    const struct {
        const char* what;
        TSimConfig cfg;
        uint8_t during; // the awaited reply the answer comes in
        uint16_t block;
    } cases[] = {
        {"download start", ChipUnit(), pcDnldCfg, 0},
        {"firmware block 1 of 3", older, pcFmWrUpgrade, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool upgraded = c.during == pcFmWrUpgrade;
        if (upgraded) PutFirmware();
        Plug(1, c.cfg);
        zqsim::TSimUnit& unit = gang->Unit(0);
        zqsim::TSimClock lateClock;
        unit.AnswerLate(TSimReq::DnldCfg, lateClock, 500);
        unit.AnswerLate(TSimReq::FmWrBlk, lateClock, 500);
        const zqsim::TBytes idAnswer = zqsim::EncodeFrame(zqsim::MakeIdReply(unit.DeviceText()));
        bool sent = false;
        Begin();
        while (!Closed()) {
            ASSERT_LT(steps, 1000u) << "the run must end";
            ASSERT_TRUE(LateStep(lateClock, [&] { return HeldOrIdle(*gang); }));
            if (sent || PendCmd[0] != c.during || BlkCnt[0] != c.block) continue;
            // On the line before the awaited reply, so handled before it.
            unit.SendRaw(idAnswer);
            sent = true;
        }
        EXPECT_TRUE(sent);
        EXPECT_EQ(ResultFile(), "Download Success\r\n");
        EXPECT_TRUE(unit.DownloadedCode() == zqsim::TBytes(FlashBuf, FlashBuf + 0x8000));
        EXPECT_EQ(unit.Violations(), std::vector<std::string>{});
        if (upgraded) {
            EXPECT_EQ(unit.RequestCount(TSimReq::FmWrBlk), 3u) << "each block once";
            EXPECT_EQ(zqsim::SentBytesOfImage(unit.FirmwareImage()),
                      zqsim::SentBytesOfImage(zqsim::MakeFwrImage("V1.03", 3)));
            EXPECT_TRUE(unit.UpgradeEnded());
        }
        NextCase();
        std::filesystem::remove(folder + "/ZQ100VYR.FWR");
    }
}

} // namespace
