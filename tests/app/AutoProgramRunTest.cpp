// The automatic run from the button through a real serial-port component to a simulated unit.
#include <cstdlib>

#include "ChipChoice.h"
#include "DefFlags.h"
#include "HdlComRx.h"
#include "MainWindowFixture.h"
#include "QtHandOver.h"
#include "ReplyHandlers.h"
#include "SPCOMMA.h"
#include "SimGang.h"

namespace {

class AutoProgramRun : public MainWindow {
  protected:
    void TearDown() override {
        window.reset(); // closes the port before the unit goes
        gang.reset();
        platform::SetHandOverSink(nullptr);
        ::unsetenv("ZQ_DEVICE_ROOT");
        MainWindow::TearDown();
    }

    // Opens unit 0's port on the simulated unit's COM link and marks the unit linked.
    void LinkUnit0() {
        auto* comm = dynamic_cast<TComm*>(CommArr[0]);
        ASSERT_NE(comm, nullptr);
        comm->SetCommName(gang->ComName(0));
        comm->OnReceiveData = [](TComm*, const uint8_t* data, uint16_t len) { HdlComRxData(data, len, 0); };
        comm->OpenComm();
        ASSERT_NE(comm->Handle(), 0u);
        DevLinked[0] = 1;
    }

    TQtHandOverSink handOver;
    std::unique_ptr<zqsim::TSimGang> gang;
};

TEST_F(AutoProgramRun, TheButtonProgramsTheChipOfALinkedUnitAndReportsSuccess) {
    ::setenv("ZQ_DEVICE_ROOT", folder.c_str(), 1);
    platform::SetHandOverSink(&handOver);
    SetLanguage(platform::LANGID_EN_US);
    window = std::make_unique<TQuorinVyrPrg>(std::vector<std::string>{}, DefaultCommFactory());
    window->show();
    TQuorinVyrPrg& w = *window;
    // The unit is linked by hand below; the start-up's device search must not reopen its port.
    w.Timer2->SetEnabled(false);
    FindDevReq = 0;
    ChooseChip(w, SeriesFM33LC0);
    zqsim::TSimConfig cfg;
    cfg.CodeFlashBytes = FlashSizeKB * 1024u;
    gang = std::make_unique<zqsim::TSimGang>(folder, 1, 1, cfg);
    RegisterReplyHandlers();
    LinkUnit0();
    for (uint32_t i = 0; i < 0x1800; ++i)
        FlashBuf[i] = static_cast<uint8_t>(i * 13);
    DataLoaded = 1;
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true)); // by file size: two 4 KiB blocks
    dialogs.Messages.clear();

    ClickWithMouse(w.AutoSpdBtn);
    ASSERT_TRUE(PumpUntil([] { return UnitBusy[0] == 0; }, 30000));

    const auto lines = LogLines();
    EXPECT_EQ(lines.back(), "> 09:05:07 C1 : Chip programming Successed!");
    zqsim::TSimUnit& unit = gang->Unit(0);
    EXPECT_EQ(unit.Violations(), std::vector<std::string>{});
    EXPECT_EQ(unit.ReadChip(zqsim::TSimArea::Code, 0, 0x1800), zqsim::TBytes(FlashBuf, FlashBuf + 0x1800));
    EXPECT_EQ(unit.RequestCount(zqsim::TSimReq::WtOpb), 1u) << "the stamped option bytes";
    EXPECT_TRUE(dialogs.Messages.empty());
}

} // namespace
