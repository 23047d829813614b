#pragma once
// The main window in-process with its program file in a temp folder and its ten real serial-port
// components, facing simulated programmer units on ptys behind <root>/dev/COMn. Time is virtual:
// the fixed clock makes the window's sleeps instant, its timers are held and the tests call the
// timer handlers; only the port events are real, pumped from the hand-over until a condition holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Clock.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "FakeDevices.h"
#include "HandOver.h"
#include "KQ2xVyrMain.h"
#include "ProgramPath.h"
#include "SimFwrFile.h"
#include "SimGang.h"
#include "SysLang.h"
#include "Timer.h"
#include "UiTestSupport.h"

class GangWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        char pattern[] = "/tmp/zqgang-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        root = folder + "/root";
        std::filesystem::create_directories(root + "/dev");
        ::setenv("ZQ_DEVICE_ROOT", root.c_str(), 1);
        platform::SetProgramFilePathOverride(folder + "/ZQ100VYR");
        platform::SetClock(&clock);
        platform::SetHandOverSink(&handOver);
        platform::SetSystemLangIdOverride([] { return platform::LANGID_EN_US; });
        TTimer::HoldTime(true); // the tests call the tick handlers
    }

    void TearDown() override {
        window.reset();
        TTimer::HoldTime(false);
        handOver.Pump();
        gang.reset();
        platform::SetHandOverSink(nullptr);
        platform::SetClock(nullptr);
        platform::SetSystemLangIdOverride({});
        platform::SetProgramFilePathOverride({});
        ::unsetenv("ZQ_DEVICE_ROOT");
        std::filesystem::remove_all(folder);
        ResetSharedState();
    }

    // Units on COM<firstCom>.., named in the program folder's ConfigQkt.ini.
    void Plug(const std::vector<zqsim::TSimConfig>& cfgs, int firstCom = 1) {
        gang = std::make_unique<zqsim::TSimGang>(root, cfgs, firstCom);
        ASSERT_TRUE(gang->WriteConnectionFile(folder + "/ConfigQkt.ini"));
    }
    void Plug(int count, const zqsim::TSimConfig& cfg = {}) {
        Plug(std::vector<zqsim::TSimConfig>(static_cast<size_t>(count), cfg));
    }
    // Units behind USB serial adapters that port detection finds (there is no connection file).
    void PlugDetected(const fakedev::TDeviceRoot& devices, const std::vector<zqsim::TSimConfig>& cfgs,
                      int firstCom = 1) {
        gang = std::make_unique<zqsim::TSimGang>(devices.Root().string(), cfgs, firstCom);
        devices.MakeSysTree();
        for (int i = 0; i < gang->Count(); ++i)
            AddDetectedTty(devices, i, "ttyUSB" + std::to_string(i));
    }
    void PlugDetected(const fakedev::TDeviceRoot& devices, int count, const zqsim::TSimConfig& cfg = {}) {
        PlugDetected(devices, std::vector<zqsim::TSimConfig>(static_cast<size_t>(count), cfg));
    }
    // The USB adapter of unit i as the tty `tty` (a unit plugged in again needs a name of its own).
    void AddDetectedTty(const fakedev::TDeviceRoot& devices, int i, const std::string& tty) {
        struct stat st {};
        ASSERT_EQ(::stat(gang->Unit(i).SlavePath().c_str(), &st), 0);
        devices.AddUsbTty(tty, st.st_rdev, "0403", "6001", "FT232R USB UART", "ftdi_sio");
    }
    // A valid firmware file of version V1.03 in the program folder.
    void PutFirmware() {
        zqsim::TFwrFields f;
        f.Image = zqsim::MakeFwrImage("V1.03", 3);
        ASSERT_TRUE(zqsim::WriteFwrFile(folder + "/ZQ100VYR.FWR", f));
    }
    // The firmware file and one unit of an older version whose reply to its first firmware block
    // meets `fault`.
    void PlugOlderUnit(zqsim::TSimFault firstBlockFault) {
        PutFirmware();
        zqsim::TSimConfig old;
        old.Version = "V1.01";
        Plug(1, old);
        gang->Unit(0).InjectFault(zqsim::TSimReq::FmWrBlk, firstBlockFault);
    }

    TQuorinVyrPrg& Start(std::vector<std::string> args = {},
                         const TCommFactory& factory = DefaultCommFactory()) {
        window = std::make_unique<TQuorinVyrPrg>(std::move(args), factory);
        window->show();
        return *window;
    }

    // Pumps the port events until done holds; false when the real-time guard ran out first, or at
    // once when a unit found a request malformed (a broken link: the case fails with that finding,
    // not 20 s later). Once a wait has failed, the case has failed: every later wait of it looks
    // once and waits no more.
    bool PumpUntil(const std::function<bool()>& done, int guardMs = 20000) {
        std::string finding;
        const bool held = zqsim::TSimUnit::WaitFor(
            [&] {
                handOver.Pump();
                finding = FirstViolation();
                return !finding.empty() || done();
            },
            guardRanOut ? 0 : guardMs);
        if (!finding.empty()) ADD_FAILURE() << "a unit found a request malformed: " << finding;
        guardRanOut = guardRanOut || !held || !finding.empty();
        return held && finding.empty();
    }
    std::string FirstViolation() const {
        if (!gang) return {};
        for (int u = 0; u < gang->Count(); ++u) {
            const auto v = gang->Unit(u).Violations();
            if (!v.empty()) return "unit " + std::to_string(u) + ": " + v.front();
        }
        return {};
    }
    // 50 ms ticks until the search timer has stopped; each is taken once the units have answered
    // the last one, so that virtual time never runs ahead of their replies.
    bool TickTimer2UntilStopped(int guardMs = 30000) {
        return PumpUntil(
            [&] {
                handOver.Pump();
                if (!AnswersIn()) return false;
                window->Timer2Timer();
                handOver.Pump();
                return !window->Timer2->Enabled();
            },
            guardMs);
    }
    // Every unit with an open port has identified and nothing is busy.
    static bool AnswersIn() {
        for (int u = 0; u < MaxUnits; ++u)
            if (CommArr[u] && CommArr[u]->Handle() != 0 && (DevLinked[u] != 1 || UnitBusy[u])) return false;
        return true;
    }
    // Searches at the first 50 ms tick and waits until the units in use are identified; when they
    // are not, the case ends here.
    void StartIdentified(std::vector<std::string> args = {}) {
        Start(std::move(args));
        if (!TickTimer2UntilStopped()) EndCase("the units in use were never identified");
        if (DevCount != TotDev)
            EndCase("identified " + std::to_string(DevCount) + " of " + std::to_string(TotDev) + " units");
    }
    // A set-up wait that failed ends its case at once, also from a helper called without an
    // assertion around it: the rest of the case would only fail on, waiting.
    [[noreturn]] static void EndCase(const std::string& why) {
        throw std::runtime_error("set-up failed: " + why);
    }
    void TickTimer1(int n) {
        for (int i = 0; i < n; ++i)
            window->Timer1Timer();
    }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < window->InfoMemo->LineCount(); ++i)
            lines.push_back(window->InfoMemo->Line(i));
        return lines;
    }
    bool Logged(const std::string& line) const {
        const auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), "> 09:05:07 " + line) != lines.end();
    }
    std::vector<std::string> PortBoxItems() const {
        std::vector<std::string> items;
        for (int i = 0; i < window->ComboBoxCOM->ItemCount(); ++i)
            items.push_back(window->ComboBoxCOM->Item(i));
        return items;
    }
    std::string ResultFile() const {
        std::ifstream f(folder + "/ResDW.Txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // A chip and an image ready for a download; the units' chips are as large.
    static void LoadImage() {
        ChipSelected = 1;
        ChipSeriesCode = 0x24;
        ChipPartIdx = 3;
        FlashSizeKB = 32;
        FlashPageCnt = 128;
        FlashEndAdr = 0x7FFF;
        CfgSize = 512;
        CfgPageSize = 256;
        EepPageSize = 256;
        OpbCountCode = 4;
        for (uint32_t i = 0; i < 0x8000; ++i)
            FlashBuf[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
        DataLoaded = 1;
    }
    static zqsim::TSimConfig ChipUnit() {
        zqsim::TSimConfig cfg;
        cfg.CodeFlashBytes = 32 * 1024;
        return cfg;
    }

    std::string folder, root;
    platform::TFixedClock clock{{2026, 12, 15, 9, 5, 7, 0}};
    platform::TQueuedHandOver handOver;
    TDialogRecorder dialogs;
    std::unique_ptr<zqsim::TSimGang> gang;
    std::unique_ptr<TQuorinVyrPrg> window;
    bool guardRanOut = false;
};
