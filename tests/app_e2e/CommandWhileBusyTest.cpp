// A command given while a unit is still busy starts only the idle units: the busy one keeps its
// half-received reply and goes on with its own chain.
#include <functional>

#include "GangWindowFixture.h"

namespace {

using zqsim::TSimFault;
using zqsim::TSimReq;

TEST_F(GangWindow, ASecondCommandDuringAHalfReceivedReplyLeavesTheBusyUnitsRunAlone) {
    struct TCase {
        const char* name;
        std::function<void(TQuorinVyrPrg&)> command;
        size_t idleBlankChecks; // what the idle unit has done once the command has run
    };
    const TCase cases[] = {
        {"blank check", [](TQuorinVyrPrg& w) { QTest::mouseClick(w.SpdBtnBlankChk, Qt::LeftButton); }, 2},
        {"space held down",
         [](TQuorinVyrPrg& w) {
             QWidget* const focus = QApplication::focusWidget();
             QTest::keyPress(focus ? focus : &w, Qt::Key_Space);
         },
         2},
        {"option-byte read of the first unit",
         [](TQuorinVyrPrg& w) { ASSERT_TRUE(ChooseMenuItem(*w.ReadNVmData1->Action())); }, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plug(2, ChipUnit());
        StartIdentified();
        LoadImage();
        ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, false)); // the whole chip
        zqsim::TSimUnit& busy = gang->Unit(0);
        zqsim::TSimUnit& idle = gang->Unit(1);
        busy.InjectFault(TSimReq::PrgCode, TSimFault::Silence);
        QTest::mouseClick(window->AutoSpdBtn, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return busy.RequestCount(TSimReq::PrgCode) == 1 && UnitBusy[1] == 0; }));

        const zqsim::TBytes ack =
            zqsim::EncodeFrame(zqsim::MakeResultReply(busy.LastFrame(TSimReq::PrgCode), 0x06));
        const auto half = static_cast<std::ptrdiff_t>(ack.size() / 2);
        busy.SendRaw(zqsim::TBytes(ack.begin(), ack.begin() + half));
        ASSERT_TRUE(PumpUntil([] { return RxLen[0] > 0; }));
        c.command(*window);
        ASSERT_TRUE(PumpUntil([&] { return idle.RequestCount(TSimReq::BlankChk) == c.idleBlankChecks; }))
            << "the idle unit starts";
        busy.SendRaw(zqsim::TBytes(ack.begin() + half, ack.end()));

        ASSERT_TRUE(PumpUntil([] { return UnitBusy[0] == 0 && UnitBusy[1] == 0; }));
        EXPECT_TRUE(Logged("C1 : Code Flash Data Verify Successed!")) << "the chain keeps its verify";
        EXPECT_TRUE(Logged("C1 : Chip programming Successed!"));
        EXPECT_EQ(busy.RequestCount(TSimReq::BlankChk), 1u);
        EXPECT_EQ(busy.RequestCount(TSimReq::RdOpb), 0u);
        EXPECT_EQ(busy.ReadChip(zqsim::TSimArea::Code, 0, 0x8000),
                  zqsim::TBytes(FlashBuf, FlashBuf + 0x8000));
        window.reset();
        handOver.Pump();
        gang.reset();
        ResetSharedState();
    }
}

} // namespace
