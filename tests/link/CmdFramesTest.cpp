/*
 * Checks the frames that the command builders put in a unit's CmdBuf and send on its port, read
 * back with LastSentFrame(unit). SetUp sets the chip globals, fills the code and data images with
 * patterns and takes a settings snapshot for every unit. Requests sent during a run use that
 * snapshot, while BuildCfgBlk reads the globals as they are now. The frames checked here begin
 * with an 8-byte header, and most carry a 64-byte parameter block at offset 8. Every frame checked
 * with ExpectSealed ends in a 16-bit check word. CfgDownload also unscrambles the configuration
 * block to check its layout field by field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "CmdFrames.h"
#include "LinkTestKit.h"
#include "ProtocolValues.h"
#include "PseudoRandom.h"
#include "SerialRuns.h"

namespace {
// Little-endian: the byte at i is the low byte.
uint16_t U16(const TBytes& b, size_t i) {
    return static_cast<uint16_t>(b[i] | b[i + 1] << 8);
}
// Bytes i..i+3 read low first, as two little-endian halves.
uint32_t U32(const TBytes& b, size_t i) {
    return U16(b, i) | static_cast<uint32_t>(U16(b, i + 2)) << 16;
}

class CmdFrames : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        // A fixed seed makes the random bytes drawn for each block repeat from run to run.
        SetRandSeed(1);
        ChipSeriesCode = 0x21;
        ChipPartIdx = 3;
        AutoStartEn = 15;
        EepStartAdr = 0x1FFFFC00;
        FlashPageCnt = 0x200;
        EepSize = 0x1A00;
        CfgPageSize = 256;
        CfgSize = 512;
        EepPageSize = 128;
        CfgStartAdr = 0x1FFFF800;
        SnCfgFlags = 0x7C;
        PrgCfgFlags = 1;
        RunCfgFlags = 2;
        SeriesCfgFlags = 4;
        EraseCfgFlags = 0x10;
        ChipCfgFlags = 1;
        FlashStartAdr = 0;
        FlashEndAdr = 0x1FFFF;
        VddOnTime = 10;
        PwDnTime = 11;
        InStbTime = 17;
        OutStbTime = 18;
        FlashChk16 = 0x1111;
        FlashAcc16 = 0x2222;
        EepChk16 = 0x3333;
        EepAcc16 = 0x4444;
        CfgChk16 = 0x5555;
        CfgAcc16 = 0x6666;
        OpbCountCode = 5;
        RtmTime = 0x0102;
        // Adding i >> 12 makes each 4 KiB block differ from the others, so a block taken from the
        // wrong place shows; for example byte 0x2123 is uint8_t(0x2123 * 7 + 2).
        for (uint32_t i = 0; i < FlashBufSize; ++i)
            FlashBuf[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
        for (uint32_t i = 0; i < EepBufSize; ++i)
            EepBuf[i] = static_cast<uint8_t>(i * 3);
        // Every unit's run starts with these settings, as a step's starter fixes them.
        for (uint8_t u = 0; u < MaxUnits; ++u)
            TakeRunSettings(u);
    }

    // Every field of the parameter block at ofs.
    static void ExpectParamBlk(const TBytes& f, size_t o) {
        // Offsets 4 and 5 hold the ChipSeriesCode 0x21 and the ChipPartIdx 3 that SetUp sets.
        EXPECT_EQ(TBytes(f.begin() + o, f.begin() + o + 6), (TBytes{0, 0, 0, 0x4A, 0x21, 3}));
        // Byte 6 is drawn at random, so only its bound is checked.
        EXPECT_LT(f[o + 6], 255);
        EXPECT_EQ(f[o + 7], 15);
        EXPECT_EQ(U16(f, o + 8), 0);
        EXPECT_EQ(U32(f, o + 12), 0u);
        EXPECT_EQ(U32(f, o + 16), 0x1FFFFC00u);
        EXPECT_EQ(U16(f, o + 20), 0x200);
        EXPECT_EQ(U16(f, o + 22), 0x1A00);
        EXPECT_EQ(U16(f, o + 24), 256);
        EXPECT_EQ(U16(f, o + 26), 512);
        EXPECT_EQ(U16(f, o + 28), 128);
        // Only the low 16 bits of CfgStartAdr 0x1FFFF800 go into the block.
        EXPECT_EQ(U16(f, o + 30), 0xF800);
        EXPECT_EQ(TBytes(f.begin() + o + 32, f.begin() + o + 38), (TBytes{0x7C, 1, 2, 4, 0x10, 1}));
        EXPECT_EQ(U32(f, o + 38), 0u);
        // The four time fields are single bytes, with zero bytes at 45 and 47.
        EXPECT_EQ(TBytes(f.begin() + o + 42, f.begin() + o + 48), (TBytes{10, 11, 17, 0, 18, 0}));
        // Offsets 48..51 depend on the command: the flash check words for a blank check, and the
        // read address for a specific-address read.
        EXPECT_EQ(U16(f, o + 52), 0x3333);
        EXPECT_EQ(U16(f, o + 54), 0x4444);
        EXPECT_EQ(U16(f, o + 56), 0x5555);
        EXPECT_EQ(U16(f, o + 58), 0x6666);
        EXPECT_EQ(f[o + 60], 5);
        EXPECT_EQ(f[o + 61], 0);
        EXPECT_EQ(U16(f, o + 62), 0x0102);
    }
    static void ExpectSealed(const TBytes& f) {
        // The check word covers bytes 0 to size-3, that is everything before itself, and is stored
        // little-endian in the last two bytes.
        EXPECT_EQ(U16(f, f.size() - 2), CalcFrmChk16(f.data(), 0, static_cast<uint32_t>(f.size() - 3)));
    }
};
} // namespace

TEST_F(CmdFrames, BlankCheckSendsHeaderParameterBlockAndCheck) {
    TxCmdParam(wcChipOp, oaBlankChk, 2);
    const TBytes f = LastSentFrame(2);
    // 74 = 8 header + 64 parameter block + 2 check bytes.
    ASSERT_EQ(f.size(), 74u);
    EXPECT_EQ(TBytes(f.begin(), f.begin() + 8), (TBytes{0x93, 0x05, 0x00, 0x4A, 0x21, 3, 0x40, 0x00}));
    ExpectParamBlk(f, 8);
    EXPECT_EQ(U16(f, 8 + 48), 0x1111);
    EXPECT_EQ(U16(f, 8 + 50), 0x2222);
    ExpectSealed(f);
    // The frame goes only to the port of unit 2; port 0 has sent nothing.
    EXPECT_TRUE(win.ports[0].sent.empty());
}

// After unit 1's snapshot the globals change: its request still carries 0x200 pages and flags 1
// and 0x10, while BuildCfgBlk uses the new 0x20 and 0x31. The project's parameter block sits at 8
// + 4 = 12 in CmdBuf[2], behind the frame header and the 4-byte tag. Only a new TakeRunSettings(1)
// brings the new values into that unit's requests.
TEST_F(CmdFrames, ARequestCarriesThePagesAndFlagsOfItsRunAndAProjectThoseOfNow) {
    FlashPageCnt = 0x20; // a collection for another unit after this one's run started
    PrgCfgFlags = 0x31;
    EraseCfgFlags = 0;
    TxCmdParam(wcChipOp, oaBlankChk, 1);
    ExpectParamBlk(LastSentFrame(1), 8);
    BuildCfgBlk(8, 2);
    const TBytes project(CmdBuf[2], CmdBuf[2] + 8 + 512);
    EXPECT_EQ(U16(project, 12 + 20), 0x20);
    EXPECT_EQ(TBytes(project.begin() + 12 + 32, project.begin() + 12 + 38), (TBytes{0x7C, 0x31, 2, 4, 0, 1}));
    TakeRunSettings(1); // the unit's next run
    TxCmdParam(wcChipOp, oaBlankChk, 1);
    const TBytes f = LastSentFrame(1);
    EXPECT_EQ(U16(f, 8 + 20), 0x20);
    EXPECT_EQ(TBytes(f.begin() + 8 + 32, f.begin() + 8 + 38), (TBytes{0x7C, 0x31, 2, 4, 0, 1}));
}

// Twenty seeded draws at offset 14 must give at least two different values; this catches a byte
// that never changes.
TEST_F(CmdFrames, EveryParameterBlockDrawsANewRandomByte) {
    std::set<uint8_t> seen;
    for (int i = 0; i < 20; ++i) {
        TxCmdParam(wcChipOp, oaErase, 0);
        seen.insert(LastSentFrame(0)[8 + 6]);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(CmdFrames, BlockPositionAndReadRangeGoWhereTheRequestsSay) {
    // Position 32 is sent as 8 in bytes 1..2, a quarter, as program-block headers send page / 4.
    TxCmdParam4(wcRdCodeBlk, 32, 0);
    TBytes f = LastSentFrame(0);
    EXPECT_EQ(f[0], wcRdCodeBlk);
    EXPECT_EQ(U16(f, 1), 8);
    RdStartAdr = 0x00012345;
    RdLength = 0x40;
    TxRdSpecAdrCmd(wcChipOp, oaRdSpecAdr, 0);
    f = LastSentFrame(0);
    ASSERT_EQ(f.size(), 74u);
    EXPECT_EQ(U16(f, 1), oaRdSpecAdr);
    // A specific-address read puts the address in place of the flash check words and the length in
    // place of EepChk16, while EepAcc16 stays at 62.
    EXPECT_EQ(U32(f, 8 + 48), 0x12345u);
    EXPECT_EQ(U16(f, 8 + 52), 0x40);
    EXPECT_EQ(U16(f, 8 + 54), 0x4444);
    ExpectSealed(f);
}

TEST_F(CmdFrames, OptionByteWriteCarriesTheFirst256BytesOfTheImage) {
    for (int i = 0; i < 300; ++i)
        CfgBuf[i] = static_cast<uint8_t>(i + 1);
    TxWtOpb(1);
    const TBytes f = LastSentFrame(1);
    // 330 = 8 + 64 + 256 configuration bytes + 2; only the first 256 of the 300 CfgBuf bytes are
    // sent.
    ASSERT_EQ(f.size(), 330u);
    EXPECT_EQ(TBytes(f.begin(), f.begin() + 8), (TBytes{0x93, 0x35, 0x00, 0x4A, 0x21, 3, 0x40, 0x01}));
    ExpectParamBlk(f, 8);
    EXPECT_EQ(TBytes(f.begin() + 72, f.begin() + 328), TBytes(CfgBuf, CfgBuf + 256));
    ExpectSealed(f);
}

// Unit 2's number is SnStart + 2 * SnStep = 0x11223364, so it is 64 33 22 11 little-endian and 11
// 22 33 64 big-endian. A 4 KiB block holds 16 pages of 256 bytes, so page 32 starts at 0x2000 and
// SnAddr falls 0x123 into it. Frames are 8 + 64 + 4096 + 2 = 4170 bytes, and header byte 1 is page
// / 4.
TEST_F(CmdFrames, ProgramBlockCarriesItsImageBlockWithTheUnitsSerialNumber) {
    struct TCase {
        uint8_t bigEndian;
        uint8_t unit;
        TBytes sn;
    };
    SnEnable = 15;
    SnStart = 0x11223344;
    SnStep = 0x10;
    SnAddr = 0x2000 + 0x123; // inside the third 4 KiB block
    for (const TCase& c : {TCase{0, 2, {0x64, 0x33, 0x22, 0x11}}, TCase{1, 2, {0x11, 0x22, 0x33, 0x64}}}) {
        SnBigEndian = c.bigEndian;
        for (uint16_t page : {0, 16, 32}) {
            BlkCnt[c.unit] = page;
            TakeRunSn(c.unit);
            TxPrgCodeBlk(wcPrgCodeBlk, page, 0, c.unit);
            const TBytes f = LastSentFrame(c.unit);
            ASSERT_EQ(f.size(), 4170u);
            EXPECT_EQ(TBytes(f.begin(), f.begin() + 8),
                      (TBytes{0x95, static_cast<uint8_t>(page / 4), 0, 0x4A, 0x21, 3, 0x40, 0x10}));
            ExpectParamBlk(f, 8);
            TBytes expect(FlashBuf + page * 256, FlashBuf + page * 256 + 4096);
            if (page == 32) std::copy(c.sn.begin(), c.sn.end(), expect.begin() + 0x123);
            EXPECT_EQ(TBytes(f.begin() + 72, f.begin() + 72 + 4096), expect) << "page " << page;
            ExpectSealed(f);
        }
    }
    // The number is patched only into the frame's copy of the block.
    EXPECT_EQ(FlashBuf[0x2123], static_cast<uint8_t>(0x2123 * 7 + 2)); // the image itself is untouched
}

TEST_F(CmdFrames, ProgramBlocksBeyondTheFirstMebibyteComeFromTheirOwnPlace) {
    // Page 0x1010 lies 1 MiB + 4 KiB into the code image: no block index wraps back to the start.
    BlkCnt[0] = 0x1010;
    // Page 0x1010 * 256 = 0x101000, so the bytes must come from there in FlashBuf.
    TxPrgCodeBlk(wcPrgCodeBlk, 0x1010, 0, 0);
    TBytes f = LastSentFrame(0);
    EXPECT_EQ(TBytes(f.begin() + 72, f.begin() + 72 + 4096),
              TBytes(FlashBuf + 0x101000, FlashBuf + 0x102000));
    // A data block past the 64 KiB data image goes as erased bytes, never as the image's start.
    BlkCnt[0] = 0x1000;
    // Page 0x1000 * 256 = 0x100000, far past the 64 KiB data image, so the block is filled with
    // 0xFF.
    TxPrgDataBlk(wcPrgDataBlk, 0x1000, 0);
    f = LastSentFrame(0);
    EXPECT_EQ(TBytes(f.begin() + 72, f.begin() + 72 + 4096), TBytes(4096, 0xFF));
}

// With SnAddr 0xFFE, D4 C3 end block 0 and B2 A1 begin the block at page 16; byte 0x1002 stays as
// the image has it. Unit 0's number is SnStart itself.
TEST_F(CmdFrames, SerialNumberStraddlingTwoBlocksIsPatchedIntoBoth) {
    SnEnable = 15;
    SnStart = 0xA1B2C3D4;
    SnAddr = 0x0FFE; // two bytes in the first block, two in the second
    TakeRunSn(0);
    BlkCnt[0] = 0;
    TxPrgCodeBlk(wcPrgCodeBlk, 0, 0, 0);
    TBytes f = LastSentFrame(0);
    EXPECT_EQ(TBytes(f.begin() + 72 + 0xFFE, f.begin() + 72 + 0x1000), (TBytes{0xD4, 0xC3}));
    BlkCnt[0] = 16;
    TxPrgCodeBlk(wcPrgCodeBlk, 16, 0, 0);
    f = LastSentFrame(0);
    EXPECT_EQ(TBytes(f.begin() + 72, f.begin() + 74), (TBytes{0xB2, 0xA1}));
    EXPECT_EQ(f[74], FlashBuf[0x1002]);
}

// Addresses 1 to 3 below the flash start would let the number's last bytes reach into block 0, yet
// block 0 must match FlashBuf exactly: nothing is patched.
TEST_F(CmdFrames, ASerialNumberAddressBelowTheFlashStartPatchesNothing) {
    SnEnable = 15;
    SnStart = 0xA1B2C3D4;
    FlashStartAdr = 0x100;
    FlashEndAdr = 0x200FF;
    for (uint32_t below : {1u, 2u, 3u, 0x100u}) {
        SCOPED_TRACE(below);
        SnAddr = FlashStartAdr - below;
        TakeRunSn(0);
        BlkCnt[0] = 0;
        TxPrgCodeBlk(wcPrgCodeBlk, 0, 0, 0);
        const TBytes f = LastSentFrame(0);
        EXPECT_EQ(TBytes(f.begin() + 72, f.begin() + 72 + 4096), TBytes(FlashBuf, FlashBuf + 4096));
    }
}

// With only SnOnline set, a data block is patched at SnAddr - EepStartAdr = 0x10 with 04 03 02 01,
// and a code block at code address 0x10 is left alone.
TEST_F(CmdFrames, DataBlocksArePatchedOnlyWithOnlineNumbering) {
    SnEnable = 0;
    SnOnline = 1;
    SnStart = 0x01020304;
    SnAddr = EepStartAdr + 0x10;
    FlashEndAdr = 0xFFFFFFFF;
    TakeRunSn(0);
    BlkCnt[0] = 0;
    TxPrgDataBlk(wcPrgDataBlk, 0, 0);
    TBytes f = LastSentFrame(0);
    EXPECT_EQ(TBytes(f.begin(), f.begin() + 8), (TBytes{0x99, 0, 0, 0x4A, 0x21, 3, 0x40, 0x10}));
    EXPECT_EQ(TBytes(f.begin() + 72 + 0x10, f.begin() + 72 + 0x14), (TBytes{4, 3, 2, 1}));
    EXPECT_EQ(f[72], EepBuf[0]);
    SnAddr = 0x10; // a code address: the code block stays as the image has it
    TakeRunSn(0);
    TxPrgCodeBlk(wcPrgCodeBlk, 0, 0, 0);
    f = LastSentFrame(0);
    EXPECT_EQ(TBytes(f.begin() + 72, f.begin() + 72 + 4096), TBytes(FlashBuf, FlashBuf + 4096));
}

// Download frames have no parameter block: 8 + 4096 + 2 = 4106 bytes. Position 16 means 16 * 256 =
// 4096 bytes into FlashBuf, and no serial number is patched although SnEnable is set.
TEST_F(CmdFrames, DownloadBlocksCarryPlainImageBytesAndStayInsideTheImageBuffers) {
    SnEnable = 15;
    SnAddr = 0x10;
    TxDnldCodeBlk(wcDnldCodeBlk, 16, 0, 4);
    TBytes f = LastSentFrame(4);
    ASSERT_EQ(f.size(), 4106u);
    EXPECT_EQ(TBytes(f.begin(), f.begin() + 8), (TBytes{0x55, 4, 0, 0x4A, 0x21, 3, 0x00, 0x10}));
    EXPECT_EQ(TBytes(f.begin() + 8, f.begin() + 8 + 4096), TBytes(FlashBuf + 4096, FlashBuf + 8192));
    // A data block whose position lies past the 64 KiB data image goes as erased bytes.
    TxDnldDataBlk(wcDnldDataBlk, 0xFFF0, 4);
    f = LastSentFrame(4);
    EXPECT_EQ(f[0], 0x5A);
    EXPECT_EQ(TBytes(f.begin() + 8, f.begin() + 8 + 4096), TBytes(4096, 0xFF));
    // A block that starts inside the buffer and runs over its end keeps the bytes inside.
    TxDnldDataBlk(wcDnldDataBlk, 0xF8, 4); // 0xF800: 2 KiB inside
    f = LastSentFrame(4);
    EXPECT_EQ(TBytes(f.begin() + 8, f.begin() + 8 + 2048), TBytes(EepBuf + 0xF800, EepBuf + 0x10000));
    EXPECT_EQ(TBytes(f.begin() + 8 + 2048, f.begin() + 8 + 4096), TBytes(2048, 0xFF));
}

// Empty text gives '?' followed by zeros to the field width. Long text is cut to the width with no
// terminator, and the byte after the field is untouched. An embedded NUL ends the text, and the
// rest of the field is zero.
TEST(PutStrField, EmptyTextGivesAQuestionMarkAndLongTextFillsTheField) {
    ResetSharedState();
    std::memset(CmdBuf[0], 0xEE, 64);
    PutStrField("", 0, 16, 0);
    EXPECT_EQ(CmdBuf[0][0], '?');
    EXPECT_EQ(TBytes(CmdBuf[0] + 1, CmdBuf[0] + 16), TBytes(15, 0));
    EXPECT_EQ(CmdBuf[0][16], 0xEE);
    PutStrField("ABCDEFGHIJ", 20, 4, 0);
    EXPECT_EQ(TBytes(CmdBuf[0] + 20, CmdBuf[0] + 25), (TBytes{'A', 'B', 'C', 'D', 0xEE}));
    PutStrField(std::string("AB\0CD", 5), 30, 4, 0);
    EXPECT_EQ(TBytes(CmdBuf[0] + 30, CmdBuf[0] + 34), (TBytes{'A', 'B', 0, 0}));
    ResetSharedState();
}

// In width 4, "AB" leaves 2 bytes, too few for the 3-byte character, so they stay zero. A first
// character that does not fit at all gives '?', as empty text does.
TEST(PutStrField, ALongNameIsCutBeforeACharacterThatWouldNotFitWhole) {
    ResetSharedState();
    struct TCase {
        const char* Text;
        uint16_t Width;
        TBytes Field;
    };
    // "芯" is E8 8A AF; "é" is C3 A9.
    const TCase cases[] = {
        {"AB\xE8\x8A\xAF", 4, {'A', 'B', 0, 0}},
        {"AB\xE8\x8A\xAF", 5, {'A', 'B', 0xE8, 0x8A, 0xAF}},
        {"A\xC3\xA9\xC3\xA9", 4, {'A', 0xC3, 0xA9, 0}},
        {"\xE8\x8A\xAF", 2, {'?', 0}},
    };
    for (const TCase& c : cases) {
        std::memset(CmdBuf[0], 0xEE, 16);
        PutStrField(c.Text, 0, c.Width, 0);
        EXPECT_EQ(TBytes(CmdBuf[0], CmdBuf[0] + c.Width), c.Field) << c.Text << " in " << c.Width;
    }
    ResetSharedState();
}

class CfgDownload : public CmdFrames {
  protected:
    // The two blocks of the download start, unscrambled with the key from the header.
    TBytes Unscrambled(const TBytes& f) {
        // The key is taken from header bytes 1..2. Even offsets are XORed with the low mask and
        // odd offsets with the high mask, over both 512-byte copies.
        const uint16_t key = U16(f, 1);
        TBytes p(f.begin() + 8, f.begin() + 8 + 1024);
        for (size_t j = 0; j < p.size(); ++j)
            p[j] ^= j % 2 ? CfgMaskHigh(key) : CfgMaskLow(key);
        return p;
    }
};

// The frame is 8 + 1024 + 2 bytes, with key 0x1234 sent as 34 12. Inside the block come the tag,
// the parameter block at 4, the serial fields from 68, the check words at 80/82, the count fields
// at 84/86 and 128 configuration bytes at 112. The chip name takes 16 bytes at 240 and the file
// name starts at 256. Random bytes fill 304..367, then a frame check over 0..507 and a byte sum
// over 0..509 close the block.
TEST_F(CfgDownload, DownloadStartCarriesTheConfigurationBlockTwiceScrambledByItsKey) {
    SnEnable = 15;
    SnLen = 4;
    SnStep = 2;
    SnAddr = 0x7F00;
    SnStart = 0x10000001;
    CountCtrl = 15;
    CountLimit = 5000;
    FileAcc32 = 0xABCD1234;
    for (int i = 0; i < 128; ++i)
        CfgBuf[i] = static_cast<uint8_t>(0x80 + i);
    ChipName = "";
    ObjFileName = "twenty_chars_long.hx";
    std::memset(CmdBuf[0], 0xEE, CmdBufSize);
    // The 0b1 mask selects unit 0 alone, so the collected start and step are sent unchanged.
    ASSERT_TRUE(OpenDnldSn(0b1)); // unit 0 alone: the collected start and step
    TxDnldCfgBlk(wcDnldCfgBlk, 0x1234, 0);
    const TBytes f = LastSentFrame(0);
    ASSERT_EQ(f.size(), 1034u);
    EXPECT_EQ(TBytes(f.begin(), f.begin() + 8), (TBytes{0x53, 0x34, 0x12, 0x4A, 0x21, 3, 0x00, 0x04}));
    ExpectSealed(f);
    EXPECT_EQ(CfgMaskLow(0x1234), ((0x34 ^ CfgScrambleA) | 0x80));
    EXPECT_EQ(CfgMaskHigh(0x1234), ((0x12 ^ CfgScrambleB) | 0x80));
    const TBytes p = Unscrambled(f);
    const TBytes b(p.begin(), p.begin() + 512);
    EXPECT_EQ(TBytes(p.begin() + 512, p.end()), b);
    EXPECT_EQ(TBytes(b.begin(), b.begin() + 4), (TBytes{'K', 'R', 'V', 'D'}));
    ExpectParamBlk(b, 4);
    EXPECT_LT(U16(b, 4 + 10), 65535);
    EXPECT_EQ(TBytes(b.begin() + 68, b.begin() + 70), (TBytes{15, 4}));
    EXPECT_EQ(U16(b, 70), 2);
    EXPECT_EQ(U32(b, 72), 0x7F00u);
    EXPECT_EQ(U32(b, 76), 0x10000001u);
    // Before the checksums are ready, 80 holds FlashAcc16 and 82 the low half of FileAcc32
    // 0xABCD1234.
    EXPECT_EQ(U16(b, 80), 0x2222); // checksums not ready yet: the byte sums
    EXPECT_EQ(U16(b, 82), 0x1234);
    EXPECT_EQ(b[84], 15);
    EXPECT_EQ(b[85], 0);
    EXPECT_EQ(U32(b, 86), 5000u);
    EXPECT_EQ(TBytes(b.begin() + 90, b.begin() + 112), TBytes(22, 0));
    EXPECT_EQ(TBytes(b.begin() + 112, b.begin() + 240), TBytes(CfgBuf, CfgBuf + 128));
    EXPECT_EQ(b[240], '?');
    EXPECT_EQ(TBytes(b.begin() + 241, b.begin() + 256), TBytes(15, 0));
    EXPECT_EQ(std::string(b.begin() + 256, b.begin() + 276), ObjFileName);
    EXPECT_EQ(TBytes(b.begin() + 276, b.begin() + 304), TBytes(28, 0));
    for (int i = 304; i < 368; ++i)
        EXPECT_LT(b[i], 255);
    EXPECT_EQ(TBytes(b.begin() + 368, b.begin() + 508), TBytes(140, 0));
    EXPECT_EQ(U16(b, 508), CalcFrmChk16(b.data(), 0, 507));
    EXPECT_EQ(U16(b, 510), CalcSum16(b.data(), 0, 509));
}

// With three units, unit 2 starts at 0x200 + 2 * 5 = 0x20A and steps by 3 * 5 = 15; BuildCfgBlk
// still writes the collected 0x200 and 5.
TEST_F(CfgDownload, EachUnitOfAGangGetsItsOwnSerialNumbersWhileAProjectKeepsTheCollectedOnes) {
    SnEnable = 15;
    SnStep = 5;
    SnStart = 0x200;
    ASSERT_TRUE(OpenDnldSn(0b111));
    TxDnldCfgBlk(wcDnldCfgBlk, 0x4321, 2);
    const TBytes b = Unscrambled(LastSentFrame(2));
    EXPECT_EQ(U32(b, 76), 0x20Au);
    EXPECT_EQ(U16(b, 70), 15);
    EXPECT_EQ(U16(b, 508), CalcFrmChk16(b.data(), 0, 507));
    EXPECT_EQ(U16(b, 510), CalcSum16(b.data(), 0, 509));
    BuildCfgBlk(8, 2);
    EXPECT_EQ(U32(TBytes(CmdBuf[2], CmdBuf[2] + 8 + 512), 8 + 76), 0x200u);
    EXPECT_EQ(U16(TBytes(CmdBuf[2], CmdBuf[2] + 8 + 512), 8 + 70), 5);
}

// With ChkSumReady 5, offsets 80/82 carry FlashCrc16 and AllDataCrc16.
TEST_F(CfgDownload, ReadyChecksumsBringTheCrcsAndEachBlockHasFreshRandomFields) {
    ChkSumReady = 5;
    FlashCrc16 = 0xC1C1;
    AllDataCrc16 = 0xA2A2;
    ChipName = "FM33LC046N";
    TxDnldCfgBlk(wcDnldCfgBlk, 100, 0);
    const TBytes first = Unscrambled(LastSentFrame(0));
    TxDnldCfgBlk(wcDnldCfgBlk, 65000, 0);
    const TBytes second = Unscrambled(LastSentFrame(0));
    EXPECT_EQ(U16(first, 80), 0xC1C1);
    EXPECT_EQ(U16(first, 82), 0xA2A2);
    EXPECT_EQ(std::string(first.begin() + 240, first.begin() + 250), "FM33LC046N");
    // Two blocks built one after the other get different random bytes at 304..367.
    EXPECT_NE(TBytes(first.begin() + 304, first.begin() + 368),
              TBytes(second.begin() + 304, second.begin() + 368));
    // Apart from the random fields and the check words the blocks agree.
    auto fixedPart = [](TBytes b) {
        // Offset 10 is the parameter block's random byte and 14..15 its random word; fixedPart
        // zeroes them and cuts off the check words.
        b[4 + 6] = b[4 + 10] = b[4 + 11] = 0;
        std::fill(b.begin() + 304, b.begin() + 368, 0);
        b.resize(508);
        return b;
    };
    EXPECT_EQ(fixedPart(first), fixedPart(second));
}
