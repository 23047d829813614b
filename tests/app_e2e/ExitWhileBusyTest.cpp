// The end of the window while units are busy: the run log tells which operations it cut short.
#include <functional>

#include "ConfigLog.h"
#include "GangWindowFixture.h"
#include "LanguagSX.h"
#include "StepStarters.h"

namespace {

using zqsim::TSimFault;
using zqsim::TSimReq;

// Checks what the run log holds when the window ends while one of two units is in the middle of a
// download. For each of three ways of ending the window and each of two system languages, a pass
// writes a log configuration that names run.log and points LogCfgForm at a local form. It then
// starts a download that the first unit never answers, ends the window and searches the log text.
class ExitWhileBusy : public GangWindow {
  protected:
    // LogCfgForm may still point at a case's local form when a failed assertion left the case
    // early, so it is cleared before the window's teardown.
    void TearDown() override {
        LogCfgForm = nullptr;
        GangWindow::TearDown();
    }
    // Reads the whole log file as bytes; a missing file gives an empty string.
    std::string RunLog() const {
        std::ifstream log(folder + "/run.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(log), {});
    }
};

// Unit 1 is in its download, which it never answers, and unit 2 idle, when the window ends.
TEST_F(ExitWhileBusy, EveryWayOfEndingTheWindowLogsEachBusyUnitsCutOperationBeforeTheRunLog) {
    const struct {
        const char* what;
        std::function<void(TQuorinVyrPrg&)> end;
    } ways[] = {
        {"Exit", [](TQuorinVyrPrg& w) { w.SpdBtnExit->OnClick(); }},
        {"the close box", [](TQuorinVyrPrg& w) { w.close(); }},
        {"a stop signal", [](TQuorinVyrPrg& w) { w.StopFromOutside(); }},
    };
    const struct {
        uint16_t lang;
        const char* cut;
    } langs[] = {{platform::LANGID_EN_US, "Operation cut off by the end of the program!"},
                 {platform::LANGID_ZH_CN, "操作因程序结束而中断！"}};
    for (const auto& way : ways) {
        for (const auto& lang : langs) {
            SCOPED_TRACE(std::string(way.what) + ", " + lang.cut);
            const uint16_t id = lang.lang;
            platform::SetSystemLangIdOverride([id] { return id; });
            std::ofstream(folder + "/KezLogX.cfg", std::ios::binary)
                << "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=" + folder +
                       "/run.log\r\n[EndCfg]\r\n";
            TLogCfgForm logForm{nullptr}; // the program entry's dialog, read at start-up
            LogCfgForm = &logForm;
            // Two units with 32 KB of code flash, as large as the image that LoadImage prepares.
            Plug(2, ChipUnit());
            StartIdentified();
            LoadImage();
            // The first unit stays silent on the download's configuration request, so its
            // operation never ends by itself.
            gang->Unit(0).InjectFault(TSimReq::DnldCfg, TSimFault::Silence);
            CmdStartDnld(0);
            // The request has reached the unit, so the unit is in its operation when the window
            // ends.
            ASSERT_TRUE(PumpUntil([&] { return gang->Unit(0).RequestCount(TSimReq::DnldCfg) == 1; }));
            ASSERT_EQ(UnitBusy[0], 1);
            way.end(*window);
            EXPECT_FALSE(window->isVisible());
            // The cut line is searched with its " : " separator, which follows the unit name in
            // each logged line.
            const std::string log = RunLog(), cut = std::string(" : ") + lang.cut;
            // The download's start line is chosen by the current language, and the cut line must
            // come after it.
            const size_t start =
                log.find(SelLangStr("Start to Download Data to Progrmmer......", "开始下载芯片数据......"));
            EXPECT_NE(start, std::string::npos) << log;
            // The fixed clock gives every log line the time 09:05:07.
            EXPECT_NE(log.find("> 09:05:07 C1" + cut + "\r\n", start), std::string::npos) << log;
            EXPECT_EQ(log.find("C2" + cut), std::string::npos) << "an idle unit has nothing cut off";
            // The first and last matches coincide, so together with the check above there is
            // exactly one cut line.
            EXPECT_EQ(log.find(cut), log.rfind(cut)) << "one line";
            window.reset();
            LogCfgForm = nullptr;
            gang.reset();
            ResetSharedState();
            // Removed so the next pass's searches see only its own lines.
            std::filesystem::remove(folder + "/run.log");
        }
    }
}

} // namespace
