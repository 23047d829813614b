/*
 * Tests that the simulated unit takes a configuration download plus code and data blocks and keeps
 * them as sent. After a reset it runs stand-alone cycles that report phases over the line and
 * write a stepping serial number into the chip. Helpers build each frame byte for byte as the
 * program lays it out, so the unit's parsing and unscrambling are checked against an independent
 * encoding. A last test sends a two-block firmware upgrade and checks the identification that
 * follows.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "SimFwrFile.h"
#include "SimLine.h"
#include "SimUnit.h"
#include "link/ProtocolValues.h"

using namespace zqsim;

namespace {

// Takes the frame by value and returns it with its two check bytes appended.
TBytes Sealed(TBytes f) {
    AppendCheck(f);
    return f;
}

// Eight-byte header: command, then argument and payload length, each least significant byte first,
// with the model byte and two fixed bytes in between.
TBytes Header(uint8_t cmd, uint16_t arg, uint16_t len) {
    return {cmd, static_cast<uint8_t>(arg), static_cast<uint8_t>(arg >> 8), 0x4A, 0x24,
            3,   static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8)};
}

// A configuration block as the program builds it, sealed with its two check words.
TCfgBlock MakeCfgBlock() {
    TCfgBlock b{};
    std::memcpy(b.data(), "KRVD", 4);
    // Bytes 4+3 to 4+5 repeat the model, series and part bytes that every request header carries
    // in bytes 3 to 5.
    b[4 + 3] = 0x4A;
    b[4 + 4] = 0x24;
    b[4 + 5] = 3;
    PutU16(&b[4 + 20], 32);     // code pages: two 4 KiB blocks
    PutU16(&b[4 + 22], 0x0100); // data-flash bytes
    b[68] = 0x0F;               // serial number on
    b[69] = 4;
    PutU16(&b[70], 3);          // step
    PutU32(&b[72], 0x1000);     // address, least significant byte first
    // The first cycle writes 0x12345678 as 78 56 34 12 at 0x1000; each later cycle adds the step
    // of 3, so the next one reports a low half of 0x567B.
    PutU32(&b[76], 0x12345678); // start
    // These two words come back as A and B of the final report; 0xC0DB carries both bytes that the
    // line encoding escapes.
    PutU16(&b[80], 0xBEEF);
    PutU16(&b[82], 0xC0DB);
    // These 128 bytes become the option bytes after a cycle; the first one reads back as 0xA0.
    for (int i = 0; i < 128; ++i)
        b[112 + i] = static_cast<uint8_t>(0xA0 + i);
    std::memcpy(&b[240], "FM33LR025", 9);
    // The frame check must be written first, because the byte sum at 510 covers bytes 508 and 509.
    PutU16(&b[508], FrameCheck(b.data(), 508));
    PutU16(&b[510], ByteSum16(b.data(), 510));
    return b;
}

TBytes DownloadStart(const TCfgBlock& first, const TCfgBlock& second, uint16_t key) {
    TBytes f = Header(0x53, key, 1024);
    // Even payload bytes are XORed with the key's low byte mixed with CfgScrambleA, odd bytes with
    // the high byte mixed with CfgScrambleB; both masks have their top bit forced on.
    const uint8_t lo = static_cast<uint8_t>(((key & 0xFF) ^ CfgScrambleA) | 0x80);
    const uint8_t hi = static_cast<uint8_t>(((key >> 8) ^ CfgScrambleB) | 0x80);
    for (int i = 0; i < 1024; ++i) {
        const uint8_t plain = i < 512 ? first[i] : second[i - 512];
        f.push_back(plain ^ (i % 2 == 0 ? lo : hi));
    }
    return Sealed(f);
}

// Byte i of the block is i XOR seed, cut to eight bits. Positions count 1024-byte units, so
// position 4 lands at 4096, as code[4096 + 5] == 5 ^ 2 shows below.
TBytes DownloadBlock(uint8_t cmd, uint16_t pos, uint8_t seed) {
    TBytes f = Header(cmd, pos, 4096);
    for (int i = 0; i < 4096; ++i)
        f.push_back(static_cast<uint8_t>(i ^ seed));
    return Sealed(f);
}

// Line forms of the fixed frames: delimiters, the check bytes from the codec test, and the five
// filler bytes that Send would add.
const TBytes ResetLine = {0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00,
                          0x00, 0xCD, 0x02, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const TBytes UpgradeEndLine = {0xC0, 0xBD, 0x00, 0x52, 0x53, 0x00, 0x00, 0x02, 0x00, 0x00,
                               0x00, 0xCF, 0x53, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The probe is sent without a frame check.
const TBytes ProbeLine = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

int ResultOf(TTestLine& line, const TBytes& request) {
    line.Send(request);
    const auto r = line.Next();
    // A one-byte result reply is 11 bytes: an 8-byte header, the result at offset 8 and 2 check
    // bytes. Any other reply, or none, gives 0xEE.
    return r && r->size() == 11 && CheckMatches(*r) ? (*r)[8] : 0xEE;
}

struct TReport {
    uint8_t Phase, Result;
    uint16_t A, B;
};

// Collects status reports until the done phase 0xF0, a frame that is not 8 bytes, or the line's
// wait runs out; A and B are read least significant byte first.
std::vector<TReport> ReportsUntilDone(TTestLine& line) {
    std::vector<TReport> out;
    while (auto f = line.Next()) {
        EXPECT_EQ(f->size(), 8u);
        if (f->size() != 8) break;
        EXPECT_EQ((*f)[0], 0xFD);
        EXPECT_EQ(ByteSum16(f->data(), 8) & 0xFF, 0);
        out.push_back({(*f)[1], (*f)[2], GetU16(&(*f)[3]), GetU16(&(*f)[5])});
        if (out.back().Phase == 0xF0) break;
    }
    return out;
}

// A firmware block frame laid out as the program sends it: key, image part, pad, XOR, check.
TBytes FirmwareBlock(const TBytes& image, unsigned block, uint16_t key) {
    // Header: command, block number times four, key, then four fixed bytes.
    TBytes f = {0xB7,
                static_cast<uint8_t>(block * 4),
                static_cast<uint8_t>(key),
                static_cast<uint8_t>(key >> 8),
                0x21,
                0x43,
                0x20,
                0x10};
    const size_t s = block * 2048;
    // Each group of four image bytes travels as three key-XORed bytes and a zero; the fourth image
    // byte is not sent.
    for (size_t i = 0; i < 512; ++i) {
        f.push_back(image[s + 4 * i] ^ static_cast<uint8_t>(key));
        f.push_back(image[s + 4 * i + 1] ^ static_cast<uint8_t>(key >> 8));
        f.push_back(image[s + 4 * i + 2] ^ static_cast<uint8_t>(key));
        f.push_back(0);
    }
    // 520 pad groups of three bytes and a zero follow, giving 8 + 2048 + 2080 + 2 = 4138 bytes
    // once sealed.
    for (size_t g = 0; g < 520; ++g) {
        for (int j = 0; j < 3; ++j)
            f.push_back(static_cast<uint8_t>((g * 5 + j * 77 + block) % 255));
        f.push_back(0);
    }
    // The image part is XORed with the pad that starts at 2056, so the pad must be in place before
    // this loop runs.
    for (size_t i = 0; i < 2048; ++i)
        f[8 + i] ^= f[2056 + i];
    return Sealed(f);
}

} // namespace

TEST(SimUnitDownload, StoresTheUnscrambledBlockAndImagesThenReportsStandAloneCycles) {
    TSimUnit unit;
    TTestLine line(unit.SlavePath());
    const TCfgBlock blk = MakeCfgBlock();
    // With nothing downloaded, no cycle runs.
    EXPECT_FALSE(unit.RunStandAloneCycle(true));
    ASSERT_EQ(ResultOf(line, DownloadStart(blk, blk, 0x9A5C)), 0x06);
    const auto dl = unit.CfgDownload();
    ASSERT_TRUE(dl);
    EXPECT_TRUE(dl->Good());
    EXPECT_EQ(dl->Key, 0x9A5C);
    EXPECT_EQ(dl->Block, blk);
    EXPECT_EQ(dl->Copy2, blk);
    EXPECT_EQ(ResultOf(line, DownloadBlock(0x55, 0, 1)), 0x06);
    EXPECT_EQ(ResultOf(line, DownloadBlock(0x55, 4, 2)), 0x06);
    EXPECT_EQ(ResultOf(line, DownloadBlock(0x5A, 0, 3)), 0x06);
    const TBytes code = unit.DownloadedCode();
    ASSERT_EQ(code.size(), 8192u);
    EXPECT_EQ(code[4096 + 5], 5 ^ 2);
    EXPECT_EQ(unit.DownloadedData().size(), 4096u);

    line.SendRaw(ResetLine);
    // The unit acts on the reset on its own thread, so the test waits until it reports stand-alone
    // work.
    ASSERT_TRUE(TSimUnit::WaitFor([&] { return unit.StandAlone(); }));
    ASSERT_TRUE(unit.RunStandAloneCycle(true));
    auto reports = ReportsUntilDone(line);
    ASSERT_GE(reports.size(), 6u);
    EXPECT_EQ(reports[0].Phase, 0x10);
    // Phase 0x1E echoes the serial number, with the low half in A and the high half in B.
    EXPECT_EQ(reports[1].Phase, 0x1E);
    EXPECT_EQ(reports[1].A, 0x5678);
    EXPECT_EQ(reports[1].B, 0x1234);
    const TReport done = reports.back();
    EXPECT_EQ(done.Result, 0x06);
    EXPECT_EQ(done.A, 0xBEEF);
    EXPECT_EQ(done.B, 0xC0DB);
    // Expected code area: the downloaded code with the serial number's four bytes at address
    // 0x1000.
    TBytes numbered = code;
    std::copy_n(TBytes{0x78, 0x56, 0x34, 0x12}.begin(), 4, numbered.begin() + 0x1000);
    EXPECT_EQ(unit.ReadChip(TSimArea::Code, 0, 8192), numbered) << "the serial number at its address";
    EXPECT_EQ(unit.ReadChip(TSimArea::Option, 0, 1)[0], 0xA0);

    // Passing false with 0x36 makes this cycle fail with that result, which its final report
    // carries; the counters then show one good cycle and one failed cycle.
    ASSERT_TRUE(unit.RunStandAloneCycle(false, 0x36));
    reports = ReportsUntilDone(line);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[1].A, 0x567B); // the next serial number, one step on
    EXPECT_EQ(reports.back().Result, 0x36);
    EXPECT_EQ(unit.OkCycles(), 1);
    EXPECT_EQ(unit.NgCycles(), 1);
    EXPECT_TRUE(unit.Violations().empty());
}

TEST(SimUnitDownload, RefusesABlockWhoseCopiesOrChecksDisagree) {
    TSimUnit unit;
    TTestLine line(unit.SlavePath());
    const TCfgBlock blk = MakeCfgBlock();
    TCfgBlock other = blk;
    // One bit flipped in the second copy makes its frame check and byte sum fail, while the first
    // copy stays good.
    other[300] ^= 1;
    EXPECT_EQ(ResultOf(line, DownloadStart(blk, other, 0x0001)), 0x20);
    EXPECT_FALSE(unit.CfgDownload()->CopiesEqual);
    EXPECT_FALSE(unit.CfgDownload()->Chk2Ok);
    EXPECT_TRUE(unit.CfgDownload()->Chk1Ok);
    EXPECT_EQ(unit.Violations(), std::vector<std::string>{"download start: configuration block rejected "
                                                          "(second copy's frame check, second copy's byte "
                                                          "sum, copies differ)"});
    line.SendRaw(ResetLine);
    // The probe's answer shows that the unit has handled the reset before StandAlone is read; the
    // rejected download keeps it out of stand-alone work.
    line.SendRaw(ProbeLine);
    ASSERT_TRUE(line.Next());
    EXPECT_FALSE(unit.StandAlone());
}

TEST(SimUnitDownload, TakesAFirmwareUpgradeAndThenReportsItsVersionAsTheNewModel) {
    TSimConfig cfg;
    cfg.Model = "ZQ100XX";
    cfg.Version = "V0.90";
    TSimUnit unit(cfg);
    TTestLine line(unit.SlavePath());
    const TBytes image = MakeFwrImage("V1.03", 2);
    // Each block carries its own key.
    EXPECT_EQ(ResultOf(line, FirmwareBlock(image, 0, 0x1234)), 0x06);
    EXPECT_EQ(ResultOf(line, FirmwareBlock(image, 1, 0xFFEC)), 0x06);
    line.SendRaw(UpgradeEndLine);
    line.SendRaw(ProbeLine);
    const auto id = line.Next();
    ASSERT_TRUE(id);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*id)[28])), "ZQ100VYR V1.03,");
    EXPECT_TRUE(unit.UpgradeEnded());
    EXPECT_EQ(unit.FirmwareBlocks(), 2);
    // The fourth byte of each group is never sent, so the unit stores zero there.
    TBytes expected = image;
    for (size_t i = 3; i < expected.size(); i += 4)
        expected[i] = 0;
    EXPECT_EQ(unit.FirmwareImage(), expected);
    EXPECT_TRUE(unit.Violations().empty());
}
