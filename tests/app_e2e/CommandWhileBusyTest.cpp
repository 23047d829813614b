// A command given while a unit is still busy starts only the idle units: the busy one keeps its
// half-received reply, goes on with its own chain and sends the pages and flags of its own start.
#include <algorithm>
#include <functional>

#include "GangWindowFixture.h"
#include "SimParamBlock.h"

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
        {"code read of the first unit",
         [](TQuorinVyrPrg& w) { ASSERT_TRUE(ChooseMenuItem(*w.ReadChipMemory1->Action())); }, 1},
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
        EXPECT_EQ(busy.RequestCount(TSimReq::RdCode), 8u) << "the verify's blocks, no read";
        EXPECT_EQ(busy.ReadChip(zqsim::TSimArea::Code, 0, 0x8000),
                  zqsim::TBytes(FlashBuf, FlashBuf + 0x8000));
        window.reset();
        handOver.Pump();
        gang.reset();
        ResetSharedState();
    }
}

TEST_F(GangWindow, ARunningUnitsLaterRequestsCarryThePagesAndFlagsOfItsStart) {
    struct TCase {
        const char* name;
        std::function<void(TQuorinVyrPrg&)> command;
        TSimReq held; // the running unit's request that waits for the collection
        std::vector<TSimReq> later;
        zqsim::TBytes (*answer)(const zqsim::TBytes& request);
    };
    const auto ok = [](const zqsim::TBytes& request) { return zqsim::MakeResultReply(request, 0x06); };
    const auto blank = [](const zqsim::TBytes& request) {
        return zqsim::MakeReply(request, zqsim::TBytes(4096, 0xFF));
    };
    const TCase cases[] = {
        {"automatic run",
         [](TQuorinVyrPrg& w) { QTest::mouseClick(w.AutoSpdBtn, Qt::LeftButton); },
         TSimReq::PrgCode,
         {TSimReq::PrgCode, TSimReq::RdCode},
         ok},
        {"code read",
         [](TQuorinVyrPrg& w) { ASSERT_TRUE(ChooseMenuItem(*w.ReadChipMemory1->Action())); },
         TSimReq::RdCode,
         {TSimReq::RdCode},
         blank},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plug(2, ChipUnit());
        StartIdentified();
        LoadImage();
        std::fill(FlashBuf + 0x2000, FlashBuf + 0x8000, 0xFF); // 32 pages of data in a 128-page chip
        ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, false)); // the whole chip
        zqsim::TSimUnit& busy = gang->Unit(0);
        zqsim::TSimUnit& idle = gang->Unit(1);
        busy.InjectFault(c.held, TSimFault::Silence);
        c.command(*window);
        ASSERT_TRUE(PumpUntil([&] { return busy.RequestCount(c.held) == 1 && UnitBusy[1] == 0; }));
        const auto atStart = zqsim::ParamBlockOf(busy.LastFrame(c.held));
        ASSERT_TRUE(atStart);
        EXPECT_EQ(atStart->FlashPageCnt, 128);

        // Another unit started with the file's size: a collection of other pages and flags.
        const size_t idleChecks = idle.RequestCount(TSimReq::BlankChk);
        ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, true));
        QTest::mouseClick(window->SpdBtnBlankChk, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil(
            [&] { return idle.RequestCount(TSimReq::BlankChk) == idleChecks + 1 && UnitBusy[1] == 0; }));
        const auto collected = zqsim::ParamBlockOf(idle.LastFrame(TSimReq::BlankChk));
        ASSERT_TRUE(collected);
        EXPECT_EQ(collected->FlashPageCnt, 32);
        EXPECT_NE(collected->CtrlFlags, atStart->CtrlFlags);

        busy.SendRaw(zqsim::EncodeFrame(c.answer(busy.LastFrame(c.held))));
        ASSERT_TRUE(PumpUntil([] { return UnitBusy[0] == 0; }));
        EXPECT_EQ(window->Gauge1->ForeColor(), TGaugeColor::gcBlue);
        for (TSimReq k : c.later) {
            const auto later = zqsim::ParamBlockOf(busy.LastFrame(k));
            ASSERT_TRUE(later);
            EXPECT_EQ(later->FlashPageCnt, atStart->FlashPageCnt);
            EXPECT_EQ(later->CtrlFlags, atStart->CtrlFlags);
        }
        EXPECT_EQ(busy.RequestCount(TSimReq::RdCode), 8u);
        window.reset();
        handOver.Pump();
        gang.reset();
        ResetSharedState();
    }
}

} // namespace
