/*
 * Tests how a unit's 8-byte status report is checked and turned into log lines, gauge moves and
 * OK/NG counts. The fixture's Report builds each report in the unit's CmdBuf and hands it to
 * HdlStatusReport. The tests then read the recorded memo lines, the window's gauges and the
 * per-unit counters. The check byte must bring the sum of all eight bytes to zero modulo 256, and
 * a report that fails this changes nothing.
 */
#include "StatusReport.h"
#include "CmdFrames.h"
#include "LinkTestKit.h"

namespace {

class StatusReportTest : public LinkTest {
  protected:
    // Puts an 8-byte report with a correct check byte (plus `checkOff`) into the unit's CmdBuf and
    // hands it over.
    void Report(uint8_t unit, uint8_t phase, uint8_t res, uint16_t a, uint16_t b, uint8_t checkOff = 0) {
        uint8_t* r = CmdBuf[unit];
        const uint8_t bytes[7] = {wcStatusReport, phase,          res, uint8_t(a), uint8_t(a >> 8),
                                  uint8_t(b),     uint8_t(b >> 8)};
        // The check byte is the two's complement of the first seven bytes' sum, so a sum of 0x10
        // gives 0xF0. A nonzero checkOff shifts it away from that value to make a bad report.
        uint8_t sum = 0;
        for (int i = 0; i < 7; ++i) {
            r[i] = bytes[i];
            sum = uint8_t(sum + bytes[i]);
        }
        r[7] = uint8_t(0x100 - sum + checkOff);
        HdlStatusReport(unit, 8);
    }
};

TEST_F(StatusReportTest, EachPhaseLogsItsLineAndMovesTheGauge) {
    struct Case {
        uint8_t phase, res;
        uint16_t a, b;
        const char* line; // nullptr: no line
        int32_t pos, max;
    };
    // Init moves the gauge from its preset 50 to 5 of 100. A res of 3 adds the channel 4 text,
    // while 0x10 adds none. The SN echo joins b as the high half to a. Programming phases take b
    // as the maximum and show a + 2, so page 0 shows 2 and page 16 shows 18. The other named
    // phases log but leave the preset 50 of 100, and phases 0x60 and 0x90 do nothing.
    const Case cases[] = {
        {spInit, 3, 0, 0, "C2 : Initial Programming Interface,Chanel=4....", 5, 100},
        {spInit, 0x10, 0, 0, "C2 : Initial Programming Interface....", 5, 100},
        {spSnEcho, 0, 0x5678, 0x1234, "C2 : Current SN Data = 0x12345678", 5, 100},
        {spBlankChk, 0, 0, 0, "C2 : Chip Blank Checking....", 50, 100},
        {spErase, 0, 0, 0, "C2 : Do Chip Erasing....", 50, 100},
        {spPrgFlash, 0, 0, 64, "C2 : Start Code Flash Programming....", 2, 64},
        {spPrgFlash, 0, 16, 64, nullptr, 18, 64},
        {spPrgEep, 0, 0, 26, "C2 : Start Data Flash Programming....", 2, 26},
        {spPrgEep, 0, 16, 26, nullptr, 18, 26},
        {spVfyFlash, 0, 0, 0, "C2 : Do Code Flash Verification....", 50, 100},
        {spVfyEep, 0, 0, 0, "C2 : Do Data Flash Verification....", 50, 100},
        {spPrgOpb, 0, 0, 0, "C2 : Do Chip Option Byte Programming....", 50, 100},
        {0x60, 0, 0, 0, nullptr, 50, 100},
        {0x90, 0, 0, 0, nullptr, 50, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase 0x" << std::hex << int(c.phase) << " a " << c.a);
        // Preset so that a phase which leaves the gauge alone shows as 50 of 100.
        win.gauges[1].pos = 50;
        win.gauges[1].max = 100;
        memo.lines.clear();
        Report(1, c.phase, c.res, c.a, c.b);
        if (c.line) {
            ASSERT_EQ(LogTexts().size(), 1u);
            EXPECT_EQ(LogTexts()[0], c.line);
        } else {
            EXPECT_TRUE(memo.lines.empty());
        }
        if (c.phase != spSnEcho) {
            EXPECT_EQ(win.gauges[1].pos, c.pos);
            EXPECT_EQ(win.gauges[1].max, c.max);
        }
    }
}

// A phase of 100 steps after a programming phase of 16 pages: the new maximum comes before the
// position, so the gauge shows where the unit is, not the position cut to the old maximum.
TEST_F(StatusReportTest, APhaseReportSetsTheMaximumBeforeThePosition) {
    Report(1, spPrgFlash, 0, 0, 16);
    // Page 14 shows 14 + 2 = 16, exactly the 16-page maximum.
    Report(1, spPrgFlash, 0, 14, 16);
    EXPECT_EQ(win.gauges[1].pos, 16);
    EXPECT_EQ(win.gauges[1].max, 16);
    // Verification resets the gauge to 50 of 100 instead of keeping the page position.
    Report(1, spVfyFlash, 0, 0, 0);
    EXPECT_EQ(win.gauges[1].pos, 50);
    EXPECT_EQ(win.gauges[1].max, 100);
    Report(1, spPrgFlash, 0, 30, 64);
    EXPECT_EQ(win.gauges[1].pos, 32);
    EXPECT_EQ(win.gauges[1].max, 64);
}

TEST_F(StatusReportTest, CompletionCountsOnlyResultSixAsGoodAndKeepsRunningCounts) {
    win.gauges[0].max = 100;
    // Result 0x06 is the only good result. It fills the blue gauge to its maximum, and a and b
    // appear as the two checksum halves.
    Report(0, spDone, 0x06, 0xABCD, 0x0102);
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcBlue);
    EXPECT_EQ(win.gauges[0].pos, 100);
    // spDoneAlt counts as a completion too. Any other result, here 0 and later 0x47, is NG and
    // turns the gauge red.
    Report(0, spDoneAlt, 0x00, 0, 0);
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
    Report(0, spDone, 0x47, 0, 0);
    const std::vector<std::string> want = {
        "C1 : Progrmming Completed : Successed!, ChckSum=0xABCD/0x0102.",
        "C1 : OK=1, NG=0.",
        "C1 : Progrmming Completed : Failed : Error=0x00!",
        "C1 : OK=1, NG=1.",
        "C1 : Progrmming Completed : Failed : Error=0x47!",
        "C1 : OK=1, NG=2.",
    };
    // Each completion adds the unit's running OK/NG line after its result line.
    EXPECT_EQ(LogTexts(), want);
    EXPECT_EQ(OkCnt[0], 1u);
    EXPECT_EQ(NgCnt[0], 2u);
}

TEST_F(StatusReportTest, AReportWithABadCheckByteIsIgnoredEntirely) {
    // With the check byte off by one in either direction, both the good completion and the
    // blank-check report are dropped: no line, no count and no gauge move.
    Report(0, spDone, 0x06, 0, 0, 1);
    Report(0, spBlankChk, 0, 0, 0, 0xFF);
    EXPECT_TRUE(memo.lines.empty());
    EXPECT_EQ(OkCnt[0], 0u);
    EXPECT_EQ(win.gauges[0].pos, 0);
}

TEST_F(StatusReportTest, AReportLeavesTheUnitsOperationStateAlone) {
    UnitBusy[3] = 1;
    PendCmd[3] = pcPrgCode;
    RxTimeOut[3] = 321;
    // Even a good completion only logs, counts and colours the gauge. It neither clears the unit's
    // busy flag or pending command nor touches its timeout.
    Report(3, spDone, 0x06, 0, 0);
    EXPECT_EQ(UnitBusy[3], 1);
    EXPECT_EQ(PendCmd[3], pcPrgCode);
    EXPECT_EQ(RxTimeOut[3], 321);
    EXPECT_EQ(OkCnt[3], 1u);
}

} // namespace
