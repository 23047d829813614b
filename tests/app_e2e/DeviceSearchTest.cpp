// Start-up to identified units: the search over the connection file, the identification, the
// firmware upgrades of older and generic units and the search after them.
#include <algorithm>
#include <functional>

#include "GangWindowFixture.h"
#include "Handler.h"
#include "SerialTty.h"

namespace {

using zqsim::TSimReq;

// Drives the main window's device search against simulated programmer units and checks its outcome
// in the shared globals, the log memo, the port box and each unit's request counts. Each case
// plugs a gang of units, which also writes the connection file unless the units are found by port
// detection, and starts the window. It then runs the search timer's handler by hand or through
// TickTimer2UntilStopped, pumping port events until a condition holds. Cases that loop reset the
// window, the gang and the shared state after each pass, since globals such as DevCount, TotDev
// and CommArr outlive a window.
TEST_F(GangWindow, StartUpSearchesOpensAndIdentifiesEveryUnitInUse) {
    // Ten units is the only count for which the tenth gauge is expected to show.
    for (int count : {1, 3, 10}) {
        SCOPED_TRACE(count);
        Plug(count);
        TQuorinVyrPrg& w = Start();
        ASSERT_TRUE(TickTimer2UntilStopped());
        EXPECT_EQ(TotDev, count);
        EXPECT_EQ(DevCount, count);
        for (int u = 0; u < count; ++u) {
            EXPECT_EQ(DevLinked[u], 1) << u;
            EXPECT_EQ(ComPortName[u], gang->ComName(u));
            EXPECT_NE(CommArr[u]->Handle(), 0u);
            // Each unit is probed exactly once on a search that needs no upgrade.
            EXPECT_EQ(gang->Unit(u).RequestCount(TSimReq::Probe), 1u);
            EXPECT_TRUE(Logged("C1 : Checking Device " + std::to_string(u + 1) + " In " + gang->ComName(u) +
                               "............"));
        }
        EXPECT_TRUE(Logged("C1 : Find Device: ZQ100VYR V1.02,!"));
        EXPECT_EQ(w.InfoPanel->Caption(), "ZQ100VYR V1.02,");
        EXPECT_EQ(w.Gauge10->Visible(), count == 10);
        EXPECT_EQ(FindDevReq, 0);
        // The clock is fixed, so SleptMs sums the sleeps the window asked for rather than real
        // time.
        EXPECT_GE(clock.SleptMs(), 50u) << "the probe waits for the opened ports";
        // The window goes first, then the units it talks to, then the globals, so the next count
        // starts from an empty search.
        window.reset();
        gang.reset();
        ResetSharedState();
    }
}

TEST_F(GangWindow, TheSearchOpensNoMorePortsThanTheConnectionFileHasUnitsInUse) {
    Plug(3);
    { // three DEV lines, two units in use
        std::ofstream ini(folder + "/ConfigQkt.ini", std::ios::binary);
        ini << "x\n[Connection]\nTOTDEV=2\nDEV1=COM1\nDEV2=COM2\nDEV3=COM3\n";
    }
    TQuorinVyrPrg& w = Start();
    // One tick starts the search; the replies then arrive as port events, which PumpUntil
    // delivers.
    w.Timer2Timer();
    ASSERT_TRUE(PumpUntil([] { return DevCount == 2; }));
    EXPECT_EQ(TotDev, 2);
    // The port box lists every DEV line, including the one beyond TOTDEV.
    EXPECT_EQ(PortBoxItems(), (std::vector<std::string>{"COM1", "COM2", "COM3"}));
    EXPECT_EQ(CommArr[2]->Handle(), 0u) << "the third port is never opened";
    EXPECT_EQ(DevLinked[2], 0);
    // Gauges follow the units in use: the second shows, the third does not.
    EXPECT_TRUE(w.Gauge2->Visible());
    EXPECT_FALSE(w.Gauge3->Visible());
    // A second tick sees both units identified and stops the search timer.
    w.Timer2Timer();
    EXPECT_FALSE(w.Timer2->Enabled()) << "both units in use have answered";
    EXPECT_EQ(gang->Unit(2).RequestCount(TSimReq::Probe), 0u);
}

// In the window a connection file whose unit count is no number shows its box, which names the
// file and the key; nothing is opened.
TEST_F(GangWindow, ABadUnitCountInTheConnectionFileIsShownWithItsFileAndKey) {
    Plug(1);
    // The trailing space after 2 makes the value no integer, as the quoted '2 ' in the message
    // shows.
    std::ofstream(folder + "/ConfigQkt.ini", std::ios::binary) << "x\n[Connection]\nTOTDEV=2 \nDEV1=COM1\n";
    TQuorinVyrPrg& w = Start();
    const size_t shown = dialogs.Messages.size(); // the start-up's box of the missing firmware file
    RunHandler(w.Timer2->OnTimer);                // as the timer runs it
    ASSERT_EQ(dialogs.Messages.size(), shown + 1);
    EXPECT_EQ(dialogs.Messages.back().Text, "Cannot read the key TOTDEV of " + folder +
                                                "/ConfigQkt.ini: '2 ' is not a valid integer value!");
    EXPECT_EQ(CommArr[0]->Handle(), 0u);
}

// A port of the connection file that cannot be opened is told at the search, with the reason that
// its open gave, and the search goes on with the others. (A port that the user may not open is the
// real program's test, which can run as a user without privileges.)
TEST_F(GangWindow, APortThatCannotBeOpenedIsToldAtTheSearchWithItsReason) {
    fakedev::TPty held;
    const struct {
        const char* what;
        const char* port; // the second unit's
        std::function<void()> make;
        const char *english, *chinese;
        bool hold = false; // this process holds the port, exclusively (flock and TIOCEXCL)
    } cases[] = {
        {"missing", "COM2", [] {}, "Cannot open COM2: the device is not there!",
         "无法打开 COM2：设备不存在！"},
        {"held by another program", "COM2",
         [&] { std::filesystem::create_symlink(held.SlavePath(), root + "/dev/COM2"); },
         "Cannot open COM2: it is in use by another program!", "无法打开 COM2：已被其他程序占用！", true},
        {"no tty", "COM2", [&] { std::filesystem::create_symlink("/dev/null", root + "/dev/COM2"); },
         "Cannot open COM2: it is no serial port!", "无法打开 COM2：不是串口！"},
        {"no COM name", "COM2X", [] {}, "Cannot open COM2X: it is no COM port name!",
         "无法打开 COM2X：不是 COM 端口名！"},
    };
    for (const auto& c : cases) {
        for (const bool english : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (english ? " (English)" : " (Chinese)"));
            platform::SetSystemLangIdOverride(
                [english] { return english ? platform::LANGID_EN_US : platform::LANGID_ZH_CN; });
            Plug(1);
            // Clears a COM2 link left by the previous pass's make, so each case sets up the second
            // port alone.
            std::filesystem::remove(root + "/dev/COM2");
            c.make();
            // In the held case this process opens COM2 first, so the window's own open finds it
            // taken; other cases hold nothing.
            const int holder = c.hold ? platform::OpenComTty("COM2") : -1;
            // TOTDEV=2 makes the search try the second port, for which Plug made no unit.
            std::ofstream(folder + "/ConfigQkt.ini", std::ios::binary)
                << "x\n[Connection]\nTOTDEV=2\nDEV1=COM1\nDEV2=" << c.port << "\n";
            Start();
            window->Timer2Timer();
            // The reason is logged against C2, the second port's line.
            EXPECT_TRUE(Logged(std::string("C2 : ") + (english ? c.english : c.chinese))) << "at the search";
            EXPECT_EQ(CommArr[1]->Handle(), 0u);
            EXPECT_TRUE(PumpUntil([] { return DevLinked[0] == 1; })) << "the search goes on";
            platform::CloseComTty(holder);
            window.reset();
            gang.reset();
            ResetSharedState();
        }
    }
}

TEST_F(GangWindow, AUnitThatDoesNotAnswerKeepsTheSearchTimerRunning) {
    Plug(2);
    // The second unit never answers a probe, while the first answers normally.
    gang->Unit(1).InjectFault(TSimReq::Probe, zqsim::TSimFault::Silence, zqsim::FaultForever);
    TQuorinVyrPrg& w = Start();
    w.Timer2Timer();
    ASSERT_TRUE(PumpUntil([] { return DevCount == 1; }));
    // The silent unit did receive its probe; the wait that follows is on its missing reply.
    ASSERT_TRUE(PumpUntil([&] { return gang->Unit(1).RequestCount(TSimReq::Probe) == 1; }));
    // At 50 ms a tick, 450 ticks stand for 22.5 s of search.
    for (int i = 0; i < 450; ++i) { // beyond the deadline of an unattended search
        w.Timer2Timer();
        handOver.Pump();
    }
    EXPECT_TRUE(w.Timer2->Enabled());
    EXPECT_EQ(DevLinked[1], 0);
    // Only the one probe sent at the start is counted: the ticks alone never probe again.
    EXPECT_EQ(gang->Unit(1).RequestCount(TSimReq::Probe), 1u) << "no search repeats by itself";
    EXPECT_TRUE(dialogs.Messages.size() <= 1u) << "only the missing-firmware notice";
}

TEST_F(GangWindow, AnOlderUnitIsUpgradedAndIdentifiedAgainBeforeTheSearchTimerStops) {
    PutFirmware();
    zqsim::TSimConfig old;
    // V1.01 is older than the V1.03 firmware file that PutFirmware wrote.
    old.Version = "V1.01";
    Plug(1, old);
    TQuorinVyrPrg& w = Start();
    // The firmware file is read and found valid at start-up, before any search.
    EXPECT_EQ(FmWrValid, 1);
    w.Timer2Timer();
    // Waits until the unit's upgrade has finished while the upgrade as a whole is still marked
    // busy.
    ASSERT_TRUE(PumpUntil([] { return FmWrBusy == 1 && FmWrUnitBusy[0] == 0; }));
    EXPECT_EQ(DevCount, 1);
    EXPECT_TRUE(w.Timer2->Enabled()) << "no stop while an upgrade has not been searched again";
    // Taken after the upgrade, so the difference below measures only the restart and the second
    // identification.
    const uint64_t slept = clock.SleptMs();
    ASSERT_TRUE(TickTimer2UntilStopped());
    EXPECT_GE(clock.SleptMs() - slept, 550u) << "500 ms for the restart, then the probe's 50 ms";
    zqsim::TSimUnit& u = gang->Unit(0);
    EXPECT_TRUE(u.UpgradeEnded());
    // One probe before the upgrade and one after the restart.
    EXPECT_EQ(u.RequestCount(TSimReq::Probe), 2u);
    EXPECT_EQ(u.DeviceText(), "ZQ100VYR V1.03,");
    EXPECT_EQ(DevCount, 1);
    // The upgrade flag clears only once the upgraded unit has been identified again.
    EXPECT_EQ(FmWrBusy, 0);
    EXPECT_TRUE(Logged("C1 : Start to upgrade programmer 1 firmware......"));
    EXPECT_TRUE(Logged("C1 : Firmware 1 Upgrade Completed!"));
    EXPECT_TRUE(Logged("C1 : Find Device: ZQ100VYR V1.03,!"));
    EXPECT_TRUE(u.Violations().empty());
}

TEST_F(GangWindow, AGenericUnitIsUpgradedUncountedAndThenCounted) {
    PutFirmware();
    zqsim::TSimConfig current, generic;
    current.Version = "V1.03";
    // The generic model is upgraded like an older unit, but is not counted until it reports the
    // ZQ100VYR model.
    generic.Model = "ZQ100XX";
    Plug({current, generic});
    TQuorinVyrPrg& w = Start();
    w.Timer2Timer();
    // Waits until the generic unit's upgrade is done while only the current unit is counted.
    ASSERT_TRUE(PumpUntil([] { return FmWrBusy == 1 && FmWrUnitBusy[1] == 0 && DevCount == 1; }));
    EXPECT_EQ(DevCount, 1) << "the generic unit is not counted";
    ASSERT_TRUE(TickTimer2UntilStopped());
    // The search after the upgrade counts the formerly generic unit too.
    EXPECT_EQ(DevCount, 2);
    EXPECT_EQ(DevLinked[1], 1);
    EXPECT_EQ(gang->Unit(1).DeviceText(), "ZQ100VYR V1.03,");
    // The unit already at V1.03 receives no firmware block.
    EXPECT_EQ(gang->Unit(0).RequestCount(TSimReq::FmWrBlk), 0u);
}

TEST_F(GangWindow, WithoutAConnectionFileTheUnitsAreFoundByPortDetection) {
    fakedev::TDeviceRoot devices;
    // No connection file is written here, so the search can only find the two USB serial ports.
    PlugDetected(devices, 2);
    Start();
    ASSERT_TRUE(TickTimer2UntilStopped());
    EXPECT_EQ(TotDev, 2);
    EXPECT_EQ(DevCount, 2);
    auto items = PortBoxItems();
    // Sorted because the order in which detection lists the ports is not checked.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"COM1", "COM2"}));
    window.reset();
    gang.reset();
}

TEST_F(GangWindow, EverySearchCountsAnewAlsoWhenNoPortIsListed) {
    Plug(1);
    TQuorinVyrPrg& w = Start();
    ASSERT_TRUE(TickTimer2UntilStopped());
    ASSERT_EQ(DevCount, 1);
    // Unplugs the units and removes the connection file, so the next search finds no port at all.
    gang.reset();
    std::filesystem::remove(folder + "/ConfigQkt.ini");
    QTest::mouseClick(w.BitBtnFindDev, Qt::LeftButton);
    EXPECT_EQ(w.ComboBoxCOM->ItemCount(), 0);
    // TotDev keeps the previous search's value, while DevCount is counted anew down to 0.
    EXPECT_EQ(TotDev, 1);
    EXPECT_EQ(DevCount, 0);
    // The port the previous search opened is closed again.
    EXPECT_EQ(CommArr[0]->Handle(), 0u);
}

} // namespace
