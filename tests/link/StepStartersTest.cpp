/*
 * Tests the step starters that open a unit's command. Each starter records the pending command,
 * arms the unit's timeout and gauge, logs its start line and sends one request frame. Most tests
 * call a starter and read back the shared per-unit arrays, the recorded window and the frames sent
 * on the unit's port. TickUnitTimeOuts stands in for the 10 ms tick that counts timeouts down.
 * Other tests cover the page count and flags a frame carries, the limits that stop a block step
 * before it sends, the download's end frame, and the key each download start draws from the seeded
 * generator.
 */
#include "StepStarters.h"

#include <set>

#include "EngineTestKit.h"
#include "PseudoRandom.h"
#include "SerialRuns.h"
#include "UnitProgress.h"
#include "UnitTimer.h"

namespace {

class StepStartersTest : public EngineTest {};

TEST_F(StepStartersTest, EachStarterAwaitsItsReplyLogsArmsAndSends) {
    struct Case {
        void (*start)(uint8_t);
        uint8_t pend;
        const char* line; // nullptr: no line
        uint16_t ticks;
        bool timed;
        int32_t pos, max;
        TBytes head; // command and argument of the request
    };
    EepSize = 0x1A00; // 26 data pages
    // Timed steps fill the gauge with ticks: the maximum equals the timeout, starting at 15 of 500
    // or 40 of 3000, with 250 for the specific-address read. Block steps start at 4 of their block
    // count, 128 code pages against 26 data pages. Several starters share one request byte and
    // differ only in the argument or the pending command, as 0x93 with its second byte, or 0x9B
    // for both code verify and code read.
    const Case cases[] = {
        {CmdStartDnld, 0x03, "C3 : Start to Download Data to Progrmmer......", 500, true, 15, 500, {0x53}},
        {CmdDnldCodeBlk, 0x05, nullptr, 500, false, 4, 128, {0x55, 0, 0}},
        {CmdDnldDataBlk,
         0x07,
         "C3 : Code Flash download success, start to dwonload Data Flash......",
         500,
         false,
         4,
         26,
         {0x5A, 0, 0}},
        {CmdBlankChk, 0x10, "C3 : Start to Chip Blank Checking......", 500, true, 15, 500, {0x93, 5, 0}},
        {CmdEraseChip, 0x15, "C3 : Do Chip Erase......", 3000, true, 40, 3000, {0x93, 3, 0}},
        {CmdPrgCode, 0x19, "C3 : Start to Program Code Flash Data......", 500, false, 4, 128, {0x95, 0, 0}},
        {CmdPrgData, 0x1A, "C3 : Start to program Data Flash......", 500, false, 4, 26, {0x99, 0, 0}},
        {CmdVfyCode, 0x20, "C3 : Start to Verify Code Flash Data......", 500, false, 4, 128, {0x9B, 0, 0}},
        {CmdVfyData, 0x23, "C3 : Start to Verify Data Flash Data......", 500, false, 4, 26, {0x9D, 0, 0}},
        {CmdWtOpb, 0x1F, "C3 : Write Chip Option/Config Data......", 500, true, 15, 500, {0x93, 0x35, 0}},
        {CmdRdCode, 0x30, "C3 : Read Chip Code Flash......", 500, false, 4, 128, {0x9B, 0, 0}},
        {CmdRdData, 0x32, "C3 : Read Chip Data Flash......", 500, false, 4, 26, {0x9D, 0, 0}},
        {CmdRdOpb, 0x39, "C3 : Read Chip Option/COnfig Data ......", 500, true, 15, 500, {0x93, 0x33, 0}},
        {CmdRdSpecAdr, 0x5A, nullptr, 500, true, 250, 500, {0x93, 0x79, 0}},
        {CmdRdChipId, 0x3B, "Read Chip Information Data......", 500, true, 15, 500, {0x93, 0x3C, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pend 0x" << std::hex << int(c.pend));
        memo.lines.clear();
        win.ports[2].sent.clear();
        // The previous starter left unit 2 busy, and each starter still arms it afresh.
        c.start(2);
        EXPECT_EQ(PendCmd[2], c.pend);
        EXPECT_EQ(UnitBusy[2], 1);
        EXPECT_EQ(RxTimeOut[2], c.ticks);
        EXPECT_EQ(TimedGauge[2], c.timed ? 1 : 0);
        EXPECT_EQ(win.gauges[2].pos, c.pos);
        EXPECT_EQ(win.gauges[2].max, c.max);
        EXPECT_EQ(win.gauges[2].color, TGaugeColor::gcBlue);
        if (c.line)
            EXPECT_EQ(LogTexts(), std::vector<std::string>{c.line});
        else
            EXPECT_TRUE(memo.lines.empty());
        ASSERT_EQ(SentCount(2), 1u);
        const TBytes f = LastSentFrame(2);
        ASSERT_GE(f.size(), c.head.size());
        // Only the request's leading bytes are compared, because the rest depends on the settings.
        EXPECT_EQ(TBytes(f.begin(), f.begin() + c.head.size()), c.head);
    }
}

TEST_F(StepStartersTest, AStepThatStartsARunSendsThePagesAndFlagsAsTheyStandAtItsStart) {
    // Each of these starters is tried on a unit whose previous run has ended.
    void (*const starters[])(uint8_t) = {CmdBlankChk, CmdEraseChip, CmdPrgCode, CmdVfyCode,   CmdWtOpb,
                                         CmdRdCode,   CmdRdData,    CmdRdOpb,   CmdRdSpecAdr, CmdRdChipId};
    for (auto* start : starters) {
        FlashPageCnt = 16;
        EraseCfgFlags = 0x10;
        TakeRunSettings(1); // the unit's last run
        EndUnitProgress(false, 1);
        FlashPageCnt = 64; // the collection for this command
        EraseCfgFlags = 0x01;
        // With the run ended, the starter takes the settings as they stand now: 64 pages and flags
        // 0x01, not the 16 and 0x10 of the last run.
        start(1);
        const TBytes f = LastSentFrame(1);
        ASSERT_GE(f.size(), 8u + 64u);
        // Behind the 8-byte frame head, the payload holds the page count little-endian at offset
        // 20 and the erase/config flags at offset 36.
        EXPECT_EQ(f[8 + 20] | f[8 + 21] << 8, 64) << "request 0x" << std::hex << int(f[0]);
        EXPECT_EQ(f[8 + 32 + 4], 0x01) << "request 0x" << std::hex << int(f[0]);
    }
}

TEST_F(StepStartersTest, TheCodeReadCoversTheWholeChipEvenAfterATrim) {
    FlashPageCnt = 16;
    FlashEndAdr = 0xFFF;
    AutoSeq[0] = 1;
    // The read resets the end address to 0x7FFF, which is 0x8000 bytes in 128 blocks of 256 bytes
    // each, whatever the 16-page trim set. It also clears the unit's AutoSeq entry.
    CmdRdCode(0);
    EXPECT_EQ(FlashEndAdr, 0x7FFFu);
    EXPECT_EQ(BlkTotal[0], 128);
    EXPECT_EQ(AutoSeq[0], 0);
}

TEST_F(StepStartersTest, ABlockStepBeyondTheChipOrTheImageBufferEndsFailedAndSendsNothing) {
    struct Case {
        void (*start)(uint8_t);
        uint16_t pageCnt, sizeKB;
        const char* text;
    };
    const char* chip = "pages reach beyond the chip's flash, nothing sent!";
    const char* buffer = "pages reach beyond the image buffer, nothing sent!";
    // At 32 KiB the chip holds 128 pages of 256 bytes, so 129 pages already fail on the chip. The
    // image buffer holds 8192 pages, so with a 4096 KiB chip the 8193-page download and the
    // whole-chip read of 16384 pages fail on the buffer instead. When both limits are passed, as
    // with 8193 pages at 32 KiB, the chip text is the one given.
    const Case cases[] = {
        {CmdPrgCode, 0xFFFF, 32, chip},
        {CmdVfyCode, 0xFFFF, 32, chip},
        {CmdDnldCodeBlk, 8193, 32, chip},
        {CmdPrgCode, 129, 32, chip}, // one page more than the chip has, well inside the buffer
        {CmdVfyCode, 256, 32, chip},
        {CmdDnldCodeBlk, 256, 32, chip},
        {CmdDnldCodeBlk, 8193, 4096, buffer},
        {CmdRdCode, 16384, 4096, buffer}, // the read covers the whole chip, larger than the buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageCnt << " pages of " << c.sizeKB << " KiB");
        memo.lines.clear();
        UnitBusy[0] = 1; // as inside a chain
        FlashPageCnt = c.pageCnt;
        FlashSizeKB = c.sizeKB;
        TakeRunSettings(0); // as the start of the unit's run
        c.start(0);
        EXPECT_EQ(SentCount(0), 0u);
        EXPECT_EQ(UnitBusy[0], 0);
        EXPECT_EQ(PendCmd[0], pcNone);
        EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
        ASSERT_FALSE(memo.lines.empty());
        // The log line names the rejected page count before the reason.
        EXPECT_EQ(LastLog(), "C1 : " + std::to_string(c.pageCnt) + " " + c.text);
    }
    FlashPageCnt = 8192; // exactly the buffer and the chip
    FlashSizeKB = 2048;
    // The previous case left the unit idle, so this starter begins a run and takes 8192 pages and
    // 2048 KiB as they now stand.
    CmdPrgCode(0);
    EXPECT_EQ(SentCount(0), 1u);
}

TEST_F(StepStartersTest, ATimedOutStepEndsRedInItsLastTickWithTheTimeOutText) {
    const struct {
        void (*start)(uint8_t);
        int32_t perTick; // a timed gauge moves with the 10 ms tick, a block gauge only with blocks
        int32_t max;
    } cases[] = {{CmdBlankChk, 1, 500}, {CmdPrgCode, 0, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        c.start(4);
        // The timed gauge starts at 15 and the block gauge at 4, so the check is made relative to
        // the start.
        const int32_t start = win.gauges[4].pos;
        for (int i = 0; i < 100; ++i)
            TickUnitTimeOuts();
        EXPECT_EQ(win.gauges[4].pos, start + 100 * c.perTick);
        // After 499 ticks one tick of the 500-tick timeout is left, and the unit is still busy.
        for (int i = 100; i < 499; ++i)
            TickUnitTimeOuts();
        EXPECT_EQ(UnitBusy[4], 1);
        memo.lines.clear();
        // The 500th tick ends the step: the unit is idle with no pending command, the gauge is red
        // and filled to its maximum, and the timeout line is logged.
        TickUnitTimeOuts();
        EXPECT_EQ(UnitBusy[4], 0);
        EXPECT_EQ(PendCmd[4], pcNone);
        EXPECT_EQ(win.gauges[4].color, TGaugeColor::gcRed);
        EXPECT_EQ(win.gauges[4].pos, c.max);
        EXPECT_EQ(LogTexts(), std::vector<std::string>{"C5 : Command Execute Time Out!"});
    }
    // Language flag 0 selects the Chinese text. Setting the counter to 1 makes the next tick the
    // last.
    SetLangFlag(0);
    CmdBlankChk(4);
    RxTimeOut[4] = 1;
    TickUnitTimeOuts();
    EXPECT_EQ(LastLog(), "C5 : 命令执行超时!");
}

TEST_F(StepStartersTest, FillerBytesDoNotRenewAStepsTimeOut) {
    const uint8_t filler[3] = {0xFF, 0xFF, 0xFF};
    CmdEraseChip(0);
    for (int i = 0; i < 100; ++i)
        TickUnitTimeOuts();
    // After 100 ticks the erase has 2900 ticks left, and 0xFF filler bytes do not reset it to
    // 3000.
    HdlComRxData(filler, 3, 0);
    EXPECT_EQ(RxTimeOut[0], 2900);
    CmdBlankChk(1);
    // Right after the start the counter is still 500, unchanged by the filler.
    HdlComRxData(filler, 3, 1);
    EXPECT_EQ(RxTimeOut[1], 500);
}

TEST_F(StepStartersTest, TheDownloadEndsWithTheCountTheTextAndTheResetRequest) {
    DnldDoneCnt = 1;
    // Ending the download increments DnldDoneCnt, frees the unit, logs the success line and sends
    // the reset request, which is compared byte for byte.
    CmdDnldDone(1);
    EXPECT_EQ(DnldDoneCnt, 2);
    EXPECT_EQ(UnitBusy[1], 0);
    EXPECT_EQ(LastLog(), "C2 : Data Donwload Success!");
    EXPECT_EQ(win.ports[1].sent.back(), (TBytes{0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00,
                                                0x00, 0xCD, 0x02, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// The key travels in clear in the download start's header.
uint16_t DownloadKey(const TBytes& frame) {
    // Bytes 1 and 2 of the frame, low byte first.
    return static_cast<uint16_t>(frame.at(1) | frame.at(2) << 8);
}

TEST_F(StepStartersTest, EveryDownloadDrawsAFreshKeyWithinZeroTo65524) {
    // A fixed seed makes the 50 keys repeatable. They must all differ, not only from the key
    // before.
    SetRandSeed(1);
    std::set<uint16_t> keys;
    uint16_t last = 0;
    for (int i = 0; i < 50; ++i) {
        CmdStartDnld(2);
        const uint16_t key = DownloadKey(LastSentFrame(2));
        if (i > 0) {
            EXPECT_NE(key, last) << "download " << i;
        }
        keys.insert(last = key);
    }
    EXPECT_EQ(keys.size(), 50u);
    // A state of the generator whose next 16-bit draw lies above 65524: the key still may not.
    uint32_t seed = 0;
    // Tries seeds from 0 upward until the generator's first draw below 65536 exceeds 65524. A
    // download started from that seed must still give a key of at most 65524.
    for (;; ++seed) {
        SetRandSeed(seed);
        if (RandomBelow(65536) > 65524) break;
    }
    SetRandSeed(seed);
    CmdStartDnld(2);
    EXPECT_LE(DownloadKey(LastSentFrame(2)), 65524);
}

} // namespace
