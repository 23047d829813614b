/*
 * Tests StartUnitProgress, which arms a unit's timeout, busy flag, block counters and gauge for a
 * step, and ShowCmdResult, which ends the unit's operation with a result text and gauge colour.
 * Both work on the shared per-unit arrays and the recorded window of the LinkTest fixture.
 */
#include <gtest/gtest.h>

#include "LinkTestKit.h"
#include "ResultTexts.h"
#include "UnitProgress.h"

namespace {
class UnitProgress : public LinkTest {};
} // namespace

TEST_F(UnitProgress, StartArmsTheUnitWithATimedOrABlockGauge) {
    PendCmd[0] = pcErase;
    BlkCnt[0] = 77;
    // Timed gauge, with byBlocks false: the maximum is the tick count and the start shows 40 of
    // 3000. The block count is still stored in BlkTotal, BlkCnt restarts at 0, and PendCmd is left
    // as the caller set it.
    StartUnitProgress(3000, 64, false, 0);
    EXPECT_EQ(BlkCnt[0], 0);
    EXPECT_EQ(RxTimeOut[0], 3000);
    EXPECT_EQ(UnitBusy[0], 1);
    EXPECT_EQ(BlkTotal[0], 64);
    EXPECT_EQ(TimedGauge[0], 1);
    EXPECT_EQ(win.gauges[0].pos, 40);
    EXPECT_EQ(win.gauges[0].max, 3000);
    EXPECT_EQ(PendCmd[0], pcErase);
    win.gauges[1].color = TGaugeColor::gcRed;
    // Counted by blocks, the gauge runs over the 26 blocks starting from 4, and a red gauge turns
    // blue again.
    StartUnitProgress(500, 26, true, 1);
    EXPECT_EQ(TimedGauge[1], 0);
    EXPECT_EQ(win.gauges[1].pos, 4);
    EXPECT_EQ(win.gauges[1].max, 26);
    EXPECT_EQ(win.gauges[1].color, TGaugeColor::gcBlue);
    EXPECT_TRUE(win.ports[0].sent.empty());
}

TEST_F(UnitProgress, EveryStartShowsItsStartPositionWhateverTheGaugeShowedBefore) {
    // Each start sets the new maximum before the position and holds the start within it, so a
    // start of 4 against a maximum of 2 shows as 2.
    const struct {
        uint16_t ticks, count;
        bool byBlocks;
        int32_t pos, max;
    } steps[] = {
        {500, 16, true, 4, 16},     // a short block step leaves a maximum of 16 behind
        {3000, 0, false, 40, 3000}, // an erase then starts at 40 of 3000
        {500, 2048, true, 4, 2048}, //
        {500, 0, false, 15, 500},   // a one-reply step after a full block gauge
        {500, 2, true, 2, 2},       // a start beyond a tiny maximum shows no more than it
    };
    for (const auto& s : steps) {
        EndUnitProgress(false, 0); // the previous step ends with a full bar
        StartUnitProgress(s.ticks, s.count, s.byBlocks, 0);
        EXPECT_EQ(win.gauges[0].max, s.max) << s.ticks << "/" << s.count;
        EXPECT_EQ(win.gauges[0].pos, s.pos) << s.ticks << "/" << s.count;
    }
}

TEST_F(UnitProgress, EveryResultCodeEndsTheOperationWithItsTextAndGaugeColourInBothLanguages) {
    // Runs every entry of ResultTexts in both languages on unit 9, so the log prefix is C10. The
    // gauge fills to its maximum of 50 and is blue only for codes the table marks ok.
    for (const TResultText& c : ResultTexts)
        for (uint8_t english : {1, 0}) {
            SCOPED_TRACE(testing::Message()
                         << "code 0x" << std::hex << int(c.code) << " en " << int(english));
            SetLangFlag(english);
            memo.lines.clear();
            UnitBusy[9] = 1;
            PendCmd[9] = pcVfyCode;
            win.gauges[9] = TRecGauge{};
            win.gauges[9].max = 50;
            ShowCmdResult(c.code, 9);
            EXPECT_EQ(UnitBusy[9], 0);
            EXPECT_EQ(PendCmd[9], pcNone);
            EXPECT_EQ(win.gauges[9].pos, 50);
            EXPECT_EQ(win.gauges[9].color, c.ok ? TGaugeColor::gcBlue : TGaugeColor::gcRed);
            EXPECT_EQ(LogTexts(), std::vector<std::string>{std::string("C10 : ") + (english ? c.en : c.zh)});
        }
}
