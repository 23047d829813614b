/*
 * Tests how the engine handles the replies to each unit step: erase, blank check, verify, read and
 * program. Each case starts a step with its Cmd function, feeds a reply frame built by the kit,
 * and checks the log line, gauge, pending command, busy flag, boxes and window calls. The verify
 * cases also answer the Yes/Abort box and, through whileBoxOpen, run events while it is open: a
 * new frame, a time-out or a new step. SetUp fills 32 KiB of code and the data area with fixed
 * patterns.
 */
#include "EngineTestKit.h"
#include "ResultTexts.h"
#include "SerialRuns.h"
#include "StepStarters.h"
#include "StrFmt.h"
#include "UnitProgress.h"
#include "UnitTimer.h"

namespace {

class ReplyHandlersTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (uint32_t i = 0; i < 0x8000; ++i)
            FlashBuf[i] = static_cast<uint8_t>(i * 13 + 1);
        for (uint32_t i = 0; i < 0x1A00; ++i)
            EepBuf[i] = static_cast<uint8_t>(i * 7 + 3);
        // 0x1A00 is one full 4096-byte block and 0xA00 bytes of a second, so data steps take two
        // blocks with a short last one.
        EepSize = 0x1A00;
    }
};

TEST_F(ReplyHandlersTest, AnEraseEndsWithItsOwnTextOnSuccessAndWithTheResultTextOtherwise) {
    for (const TResultText& c : ResultTexts)
        for (uint8_t english : {1, 0}) {
            SCOPED_TRACE(testing::Message()
                         << "code 0x" << std::hex << int(c.code) << " en " << int(english));
            SetLangFlag(english);
            memo.lines.clear();
            CmdEraseChip(6); // erase accepts only success, so every other code is its result text
            ReplyCode(6, c.code);
            EXPECT_EQ(LastLog(), std::string("C7 : ") +
                                     (c.ok ? (english ? "Chip has been erased!" : "擦除芯片操作成功！")
                                           : (english ? c.en : c.zh)));
            // The gauge ends full either way; only its colour shows the outcome.
            EXPECT_EQ(win.gauges[6].color, c.ok ? TGaugeColor::gcBlue : TGaugeColor::gcRed);
            EXPECT_EQ(win.gauges[6].pos, win.gauges[6].max);
            EXPECT_EQ(UnitBusy[6], 0);
        }
}

TEST_F(ReplyHandlersTest, BlankCheckAnswersLeadOnByTheSequenceFlag) {
    struct Case {
        uint8_t auto_, code;
        const char* line;
        uint8_t nextPend; // pcNone: ended
        TGaugeColor color;
    };
    // With the sequence flag set, not-blank and protected answers lead on to an erase and keep the
    // gauge blue; without it they end the step red, and 0x2C ends even a sequenced run.
    const Case cases[] = {
        {1, 0x06, "C1 : Chip is Blank!", pcPrgCode, TGaugeColor::gcBlue},
        {0, 0x00, "C1 : Chip is Blank!", pcNone, TGaugeColor::gcBlue},
        {1, 0x15, "C1 : Chip is not blank!", pcErase, TGaugeColor::gcBlue},
        {0, 0x15, "C1 : Chip is not blank!", pcNone, TGaugeColor::gcRed},
        {1, 0x13, "C1 : Chip has been protected, do erasing......", pcErase, TGaugeColor::gcBlue},
        {1, 0x10, "C1 : Chip has been protected, do erasing......", pcErase, TGaugeColor::gcBlue},
        {0, 0x13, "C1 : Chip has been Read Out Protected!", pcNone, TGaugeColor::gcRed},
        {1, 0x2C, "C1 : Flash Memory Error!", pcNone, TGaugeColor::gcRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.auto_) << " 0x" << std::hex << int(c.code));
        AutoSeq[0] = c.auto_;
        CmdBlankChk(0);
        // Cleared after the start, so the first line is the reply's own.
        memo.lines.clear();
        ReplyCode(0, c.code);
        ASSERT_FALSE(memo.lines.empty());
        EXPECT_EQ(LogTexts()[0], c.line);
        EXPECT_EQ(PendCmd[0], c.nextPend);
        EXPECT_EQ(UnitBusy[0], c.nextPend == pcNone ? 0 : 1);
        EXPECT_EQ(win.gauges[0].color, c.color);
    }
}

TEST_F(ReplyHandlersTest, AFrameCheckMismatchEndsAnyStepWithTheGenericText) {
    CmdPrgCode(0);
    TBytes r = Reply(0x95, {0x06});
    // The payload stays a success code, so only the check can fail this reply.
    r.back() ^= 0x40;
    Feed(0, r);
    EXPECT_EQ(LastLog(), "C1 : Opertaion Failed! Error Code : 035/0x23.");
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
}

TEST_F(ReplyHandlersTest, DataStepsRefuseOneByteAndShortRepliesAsPacketErrors) {
    struct Step {
        void (*start)(uint8_t);
        uint32_t need;
    };
    // RdLength sets how many bytes a special-address read asks for, hence its need of 32.
    RdLength = 32;
    const Step steps[] = {{CmdVfyCode, 4096}, {CmdVfyData, 4096}, {CmdRdCode, 4096},
                          {CmdRdData, 4096},  {CmdRdOpb, 8},      {CmdRdSpecAdr, 32}};
    const TBytes before(FlashBuf, FlashBuf + 4096);
    for (const Step& s : steps) {
        // a one-byte success, a payload one byte short, and a length field that the frame does not hold
        TBytes lying = Reply(0x9B, TBytes(s.need - 1, 0x11));
        // The header's length field claims the full need while the payload stays one short, and
        // the frame is resealed so its check still passes.
        lying[6] = static_cast<uint8_t>(s.need);
        lying[7] = static_cast<uint8_t>(s.need >> 8);
        lying = Sealed(TBytes(lying.begin(), lying.end() - 2));
        for (const TBytes& reply :
             {Reply(0x9B, {0x00}), Reply(0x9B, {0x06}), Reply(0x9B, TBytes(s.need - 1, 0x11)), lying}) {
            SCOPED_TRACE(testing::Message() << "need " << s.need << " reply " << reply.size());
            win.ports[0].sent.clear();
            s.start(0);
            Feed(0, reply);
            EXPECT_EQ(LastLog(), "C1 : Packet Error!");
            EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
            EXPECT_EQ(SentCount(0), 1u); // nothing asked after the first request
        }
    }
    // No rejected reply may write into the image.
    EXPECT_EQ(TBytes(FlashBuf, FlashBuf + 4096), before);
    EXPECT_TRUE(win.boxes.empty());
    EXPECT_TRUE(win.rdCfgChk.empty());
}

TEST_F(ReplyHandlersTest, AResultCodeOtherThanSuccessEndsADataStepWithItsText) {
    CmdVfyCode(0);
    ReplyCode(0, 0x13);
    EXPECT_EQ(LastLog(), "C1 : Chip has been Read Out Protected!");
}

TEST_F(ReplyHandlersTest, ACodeMismatchShowsOneBoxAndEndsWithVerifyErrorWhicheverButton) {
    for (TMsgAnswer answer : {TMsgAnswer::maYes, TMsgAnswer::maAbort}) {
        win.boxes.clear();
        win.answers = {answer};
        CmdVfyCode(1);
        ReplyData(1, FlashBuf, 0, 4096);
        // The chip's second block differs at 0x234 and 0x235, so the box reports 0x1000 + 0x234 =
        // 0x1234.
        TBytes chip(FlashBuf + 0x1000, FlashBuf + 0x2000);
        chip[0x234] ^= 0xFF;
        chip[0x235] ^= 0xFF;
        Feed(1, Reply(0x9B, chip));
        // Two wrong bytes give one box whichever button is pressed: the code compare stops at its
        // first difference.
        ASSERT_EQ(win.boxes.size(), 1u);
        char want[80];
        std::snprintf(want, sizeof want, "Chip 2 : Address 0x00001234,Buffer=0x%02X,Chip=0x%02X",
                      FlashBuf[0x1234], FlashBuf[0x1234] ^ 0xFF);
        EXPECT_EQ(win.boxes[0], want);
        EXPECT_EQ(LastLog(), "C2 : Data Verify error!");
        EXPECT_EQ(win.gauges[1].color, TGaugeColor::gcRed);
        EXPECT_EQ(PendCmd[1], pcNone);
    }
}

TEST_F(ReplyHandlersTest, ADataMismatchShowsOneBoxPerByteUntilAbort) {
    TBytes chip(EepBuf, EepBuf + 4096);
    for (int i : {0x10, 0x20, 0x30})
        chip[i] = 0;
    // Yes to each box moves the compare on to the next wrong byte; after the third the step ends
    // with the verify error.
    win.answers = {TMsgAnswer::maYes, TMsgAnswer::maYes, TMsgAnswer::maYes};
    CmdVfyData(0);
    Feed(0, Reply(0x9D, chip));
    ASSERT_EQ(win.boxes.size(), 3u);
    char want[80];
    // The data box has its own format, with a four-digit address counted from the data area's
    // start.
    std::snprintf(want, sizeof want, "Chip 1:Address=0x0030,Buffer=0x%02X,Chip=0x00", EepBuf[0x30]);
    EXPECT_EQ(win.boxes[2], want);
    EXPECT_EQ(LastLog(), "C1 : Data Verify error!");
    win.boxes.clear();
    win.answers = {TMsgAnswer::maAbort};
    // Abort stops at the first wrong byte, so only one box shows.
    CmdVfyData(0);
    Feed(0, Reply(0x9D, chip));
    EXPECT_EQ(win.boxes.size(), 1u);
}

TEST_F(ReplyHandlersTest, TheCompareUsesTheBlockAsReceivedWhateverArrivesWhileABoxIsOpen) {
    TBytes chip(EepBuf, EepBuf + 4096);
    chip[0x10] = 0;
    chip[0x11] = 0;
    win.answers = {TMsgAnswer::maYes, TMsgAnswer::maYes};
    // another reply overwrites the unit's frame buffer while the first box is open
    win.whileBoxOpen = [] { std::fill(CmdBuf[0], CmdBuf[0] + CmdBufSize, 0x5A); };
    CmdVfyData(0);
    Feed(0, Reply(0x9D, chip));
    // Exactly the two wrong bytes give boxes; reading the overwritten 0x5A buffer would report
    // other differences.
    EXPECT_EQ(win.boxes.size(), 2u);
}

TEST_F(ReplyHandlersTest, AMismatchAnsweredAfterTheUnitMovedOnLeavesTheNewOperationAlone) {
    TBytes chip(FlashBuf, FlashBuf + 4096);
    chip[5] ^= 1;
    // the verify times out while its box is open and the operator starts a blank check
    win.whileBoxOpen = [] {
        // The unit ends as a time-out would and a blank check starts before the box returns.
        EndUnitProgress(true, 0);
        CmdBlankChk(0);
    };
    CmdVfyCode(0);
    Feed(0, Reply(0x9B, chip));
    // After the box the verify must leave the blank check pending and busy and log no verify
    // error.
    EXPECT_EQ(PendCmd[0], pcBlankChk);
    EXPECT_EQ(UnitBusy[0], 1);
    EXPECT_NE(LastLog(), "C1 : Data Verify error!");
}

TEST_F(ReplyHandlersTest, AVerifyThatTimedOutWhileItsBoxWasOpenStillEndsWithVerifyError) {
    const struct {
        const char* step;
        void (*start)(uint8_t);
        const uint8_t* image;
        uint8_t replyCmd;
    } cases[] = {{"code", CmdVfyCode, FlashBuf, 0x9B}, {"data", CmdVfyData, EepBuf, 0x9D}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        memo.lines.clear();
        TBytes chip(c.image, c.image + 4096);
        chip[7] ^= 1;
        // The operator leaves the box open while the 10 ms timer runs the unit's time-out out.
        win.whileBoxOpen = [] {
            // Ticks the unit time-outs until the unit is idle, so the time-out has ended the step
            // before the box returns.
            while (UnitBusy[0])
                TickUnitTimeOuts();
        };
        win.answers = {TMsgAnswer::maAbort};
        c.start(0);
        Feed(0, Reply(c.replyCmd, chip));
        const auto logs = LogTexts();
        ASSERT_GE(logs.size(), 2u);
        // The time-out line comes first, and the verify error still follows as the last line.
        EXPECT_EQ(logs[logs.size() - 2], "C1 : Command Execute Time Out!");
        EXPECT_EQ(logs.back(), "C1 : Data Verify error!");
        EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
        EXPECT_EQ(UnitBusy[0], 0);
    }
}

TEST_F(ReplyHandlersTest, TheDataFlashCompareStopsAtTheEndOfTheDataFlashArea) {
    // Bytes of the image behind the area (from an earlier, larger chip) never reach the chip.
    std::fill(EepBuf + EepSize, EepBuf + 0x2000, 0x5A);
    CmdVfyData(0);
    Feed(0, Reply(0x9D, TBytes(EepBuf, EepBuf + 4096)));
    TBytes last(EepBuf + 4096, EepBuf + 8192);
    // EepSize - 4096 = 0xA00: from there the chip reads 0xFF while the buffer holds 0x5A, so any
    // compare past the area would show a box.
    std::fill(last.begin() + (EepSize - 4096), last.end(), 0xFF); // the chip reads erased there
    Feed(0, Reply(0x9D, last));
    EXPECT_TRUE(win.boxes.empty());
    EXPECT_EQ(LastLog(), "C1 : Data Flash Verify Successed!");
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcBlue);
}

TEST_F(ReplyHandlersTest, TheSerialNumberBytesAreNeverReportedAsDifferences) {
    SnEnable = 15;
    SnAddr = 0x0FFE; // straddles the first two blocks
    SnOnline = 1;
    TBytes code(FlashBuf, FlashBuf + 0x2000);
    // The chip holds its own number 0x77 in bytes 0x0FFE to 0x1001, two in each block.
    for (int i = 0; i < 4; ++i)
        code[0x0FFE + i] = 0x77;
    CmdVfyCode(0);
    Feed(0, Reply(0x9B, TBytes(code.begin(), code.begin() + 4096)));
    Feed(0, Reply(0x9B, TBytes(code.begin() + 4096, code.end())));
    EXPECT_TRUE(win.boxes.empty());
    // BlkCnt counts 256-byte pages: two 4096-byte blocks give 32, one gives 16.
    EXPECT_EQ(BlkCnt[0], 32);
    // For data the number's address counts from EepStartAdr, so it lies at index 0x40 of the first
    // block.
    SnAddr = EepStartAdr + 0x40;
    TakeRunSettings(0); // as the code verify before it would
    TBytes data(EepBuf, EepBuf + 4096);
    for (int i = 0; i < 4; ++i)
        data[0x40 + i] = 0x77;
    CmdVfyData(0);
    Feed(0, Reply(0x9D, data));
    EXPECT_TRUE(win.boxes.empty());
    EXPECT_EQ(BlkCnt[0], 16);
}

TEST_F(ReplyHandlersTest, AWrongByteRightBesideTheSerialNumberFailsTheVerify) {
    // The compare skips the number's four bytes and not one more on either side.
    SnEnable = 15;
    SnOnline = 1;
    const struct {
        const char* where;
        void (*start)(uint8_t);
        uint8_t replyCmd;
        uint8_t* image;
        uint32_t areaStart, snIndex;
        int offset; // of the wrong byte from the number's first byte
        const char* box;
    } cases[] = {
        {"code, behind", CmdVfyCode, 0x9B, FlashBuf, 0, 0x120, 4,
         "Chip 1 : Address 0x00000124,Buffer=0x%02X,Chip=0x%02X"},
        {"code, before", CmdVfyCode, 0x9B, FlashBuf, 0, 0x120, -1,
         "Chip 1 : Address 0x0000011F,Buffer=0x%02X,Chip=0x%02X"},
        {"data, behind", CmdVfyData, 0x9D, EepBuf, EepStartAdr, 0x40, 4,
         "Chip 1:Address=0x0044,Buffer=0x%02X,Chip=0x%02X"},
        {"data, before", CmdVfyData, 0x9D, EepBuf, EepStartAdr, 0x40, -1,
         "Chip 1:Address=0x003F,Buffer=0x%02X,Chip=0x%02X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        win.boxes.clear();
        memo.lines.clear();
        // The area start plus the index, so for data the wrong byte is reported at 0x40 + 4 = 0x44
        // or 0x40 - 1 = 0x3F.
        SnAddr = c.areaStart + c.snIndex;
        TBytes chip(c.image, c.image + 4096);
        for (uint32_t i = 0; i < 4; ++i)
            chip[c.snIndex + i] = 0x77; // the unit's own number
        const uint32_t wrong = c.snIndex + static_cast<uint32_t>(c.offset);
        // A single byte next to the number is wrong, so exactly one box is expected.
        chip[wrong] ^= 0x5A;
        TakeRunSettings(0); // as the step that begins the run would
        c.start(0);
        Feed(0, Reply(c.replyCmd, chip));
        EXPECT_EQ(win.boxes, std::vector<std::string>{StrFmt(c.box, c.image[wrong], chip[wrong])});
        EXPECT_EQ(LastLog(), "C1 : Data Verify error!");
        EXPECT_EQ(UnitBusy[0], 0);
    }
}

TEST_F(ReplyHandlersTest, EveryBlockOfARunCarriesTheSerialNumberTakenAtItsStart) {
    SnEnable = 15;
    SnStart = 100;
    SnStep = 3;
    SnAddr = 0x2010; // third block
    AutoSeq[1] = 0;
    CmdPrgCode(1); // a single program command is a run of its own: 103
    ReplyCode(1, 0x06);
    SnStart = 500; // another unit finished, or a new settings collection
    SnStep = 9;
    // The second 0x06 sends the block at 8 KiB holding SnAddr 0x2010; the changed SnStart and
    // SnStep must not reach it.
    ReplyCode(1, 0x06);
    const TBytes f = LastSentFrame(1);
    EXPECT_EQ(f[1], 8); // block at page 32
    // The number sits at offset 0x10 of the block's image, which starts 72 bytes into the frame,
    // low byte first.
    EXPECT_EQ(TBytes(f.begin() + 72 + 0x10, f.begin() + 72 + 0x14), (TBytes{103, 0, 0, 0}));
    CmdAutoBlankChk(2); // the automatic run takes it at its blank check: 500 + 18
    SnStart = 1;
    ReplyCode(2, 0x06); // blank: program starts without taking a new number
    ReplyCode(2, 0x06);
    ReplyCode(2, 0x06);
    const TBytes g = LastSentFrame(2);
    // 518 is 0x206, so the bytes read 6, 2, 0, 0.
    EXPECT_EQ(TBytes(g.begin() + 72 + 0x10, g.begin() + 72 + 0x14), (TBytes{518 & 0xFF, 518 >> 8, 0, 0}));
}

TEST_F(ReplyHandlersTest, ReadsStoreTheirBlocksAndTellTheWindow) {
    std::fill(std::begin(FlashBuf), std::end(FlashBuf), 0xFF);
    FlashSizeKB = 8; // 32 pages, two blocks
    CmdRdCode(0);
    TBytes chip(0x2000);
    for (size_t i = 0; i < chip.size(); ++i)
        chip[i] = static_cast<uint8_t>(i ^ 0x5A);
    Feed(0, Reply(0x9B, TBytes(chip.begin(), chip.begin() + 4096)));
    EXPECT_EQ(LastSentFrame(0)[1], 4); // second block at 4 KiB
    Feed(0, Reply(0x9B, TBytes(chip.begin() + 4096, chip.end())));
    // Both blocks land in FlashBuf in order, replacing the 0xFF fill.
    EXPECT_EQ(TBytes(FlashBuf, FlashBuf + 0x2000), chip);
    EXPECT_EQ(FlashReadDone, 1);
    EXPECT_EQ(win.rdCodeChk, 1);
    EXPECT_EQ(LastLog(), "C1 : Code Flash Has been read out!");
    EXPECT_EQ(UnitBusy[0], 0);

    std::fill(std::begin(EepBuf), std::end(EepBuf), 0xEE);
    CmdRdData(0);
    // The second block is stored only up to EepSize = 0x1A00, so EepBuf[0x1A00] keeps its 0xEE.
    Feed(0, Reply(0x9D, TBytes(4096, 0x01)));
    Feed(0, Reply(0x9D, TBytes(4096, 0x02)));
    EXPECT_EQ(EepBuf[0xFFF], 0x01);
    EXPECT_EQ(EepBuf[0x19FF], 0x02);
    EXPECT_EQ(EepBuf[0x1A00], 0xEE); // beyond EepSize stays
    EXPECT_EQ(win.eepView, 1);
    EXPECT_EQ(LastLog(), "C1 : Data Flash has been read out!");

    CmdRdOpb(0);
    // A 256-byte reply to the option-byte read ends it by passing unit 0 to LogRdCfgChk.
    Feed(0, Reply(0x93, TBytes(256, 0xA5)));
    EXPECT_EQ(win.rdCfgChk, std::vector<int>{0});
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcBlue);
}

} // namespace
