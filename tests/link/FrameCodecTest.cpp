/*
 * Checks the low-level framing helpers: the byte sums and the 16-bit frame check over index
 * ranges, the encoder with its trailing filler, decoding of the first frame in a receive buffer,
 * and the reply check that reports a one-byte reply's result. DecodeFirst wraps the decoder so
 * each test sees its status, the decoded bytes and what is left of the input together. The
 * fixed-frame test pins the exact line bytes of four commands written to the recorder ports of
 * LinkTest.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CmdFrames.h"
#include "FrameCodec.h"
#include "HdlFmWrUpX.h"
#include "LinkTestKit.h"

namespace {
const uint8_t Abc[] = {'a', 'b', 'c'};

struct TDecResult {
    uint8_t status;
    TBytes decoded;
    TBytes rest;
};

// Runs SlipDecFrame once. decLen goes in as the destination capacity and comes back as the decoded
// length. rxLen comes back as the count of unconsumed bytes, which the decoder leaves at the front
// of rx, so resizing both vectors yields the frame and the rest.
TDecResult DecodeFirst(TBytes rx, uint16_t capacity = 8192) {
    TBytes dst(capacity);
    uint16_t decLen = capacity;
    uint16_t rxLen = static_cast<uint16_t>(rx.size());
    const uint8_t st = SlipDecFrame(rx.data(), dst.data(), decLen, rxLen);
    dst.resize(decLen);
    rx.resize(rxLen);
    return {st, dst, rx};
}

const TBytes Eight = {1, 2, 3, 4, 5, 6, 7, 8};
} // namespace

TEST(FrameSums, FrameCheckIsOneShiftPerByteAndZeroOutsideItsRange) {
    // Ranges run from a first to a last index, both included. The one-byte range 1..1 gives that
    // byte unchanged, while a first index past the last, or an index beyond the data, gives 0.
    EXPECT_EQ(CalcFrmChk16(Abc, 0, 2), 0x2543);
    EXPECT_EQ(CalcFrmChk16(Abc, 1, 1), 'b');
    EXPECT_EQ(CalcFrmChk16(Abc, 2, 1), 0);
    EXPECT_EQ(CalcFrmChk16(Abc, 0x1000000, 0x1000000), 0);
    EXPECT_EQ(CalcFrmChk16(Abc, 0, 0x1000000), 0);
}

TEST(FrameSums, ByteSumsWrapAtTheirWidth) {
    // The range 0..2 takes all three letters: 0x61 + 0x62 + 0x63 = 0x126.
    EXPECT_EQ(CalcAcc32(Abc, 0, 2), 0x126u);
    EXPECT_EQ(CalcAcc32(Abc, 2, 1), 0u);
    std::vector<uint8_t> ff(258, 0xFF);
    // 258 bytes of 0xFF over 0..257 sum to 65790 = 0x100FE, which the 16-bit sum wraps to 0x00FE
    // and the 32-bit sum keeps whole.
    EXPECT_EQ(CalcSum16(ff.data(), 0, 257), 0x00FE);
    EXPECT_EQ(CalcSum16(ff.data(), 3, 2), 0);
    EXPECT_EQ(CalcAcc32(ff.data(), 0, 257), 258u * 0xFF);
}

TEST(FrameCodec, EncodingEscapesBothSpecialBytesAndAppendsFiller) {
    const uint8_t src[] = {0xC0, 0xDB};
    uint8_t dst[16];
    // Two input bytes become 11: the opening 0xC0, 0xC0 escaped as DB DC, 0xDB escaped as DB DD,
    // the closing 0xC0 and five 0xFF filler bytes.
    ASSERT_EQ(SlipEncFrame(src, dst, 2), 11);
    const TBytes expect = {0xC0, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(TBytes(dst, dst + 11), expect);
}

TEST(FrameCodec, DecodingSkipsLeadingBytesAndRemovesTheFrameThroughItsClosingDelimiter) {
    TBytes rx = {0xFF, 0xFF, 0xC0};
    rx.insert(rx.end(), Eight.begin(), Eight.end());
    rx.insert(rx.end(), {0xC0, 0xFF, 0x11});
    const TDecResult r = DecodeFirst(rx);
    // The two leading 0xFF before the opening delimiter are skipped, and only the bytes after the
    // closing one remain.
    EXPECT_EQ(r.status, drOk);
    EXPECT_EQ(r.decoded, Eight);
    EXPECT_EQ(r.rest, (TBytes{0xFF, 0x11}));
}

TEST(FrameCodec, DecodingTakesADoubledOpeningDelimiterAsOneAndUnescapes) {
    TBytes rx = {0xC0, 0xC0, 0xDB, 0xDC, 0xDB, 0xDD};
    rx.insert(rx.end(), Eight.begin(), Eight.end());
    rx.push_back(0xC0);
    const TDecResult r = DecodeFirst(rx);
    EXPECT_EQ(r.status, drOk);
    TBytes expect = {0xC0, 0xDB};
    expect.insert(expect.end(), Eight.begin(), Eight.end());
    EXPECT_EQ(r.decoded, expect);
    EXPECT_TRUE(r.rest.empty());
}

TEST(FrameCodec, ShortBadlyEscapedOversizedAndUnfinishedFramesAreRefused) {
    // Shorter than a header: refused but removed.
    TDecResult r = DecodeFirst({0xC0, 1, 2, 3, 0xC0, 9});
    EXPECT_EQ(r.status, drPacketErr);
    EXPECT_EQ(r.decoded.size(), 7u - 4u); // decoded length still reported
    EXPECT_EQ(r.rest, TBytes{9});
    // Bad escape: decoded length 0, removed through the bad byte when more follows.
    r = DecodeFirst({0xC0, 1, 0xDB, 0x01, 2, 0xC0});
    EXPECT_EQ(r.status, drPacketErr);
    EXPECT_TRUE(r.decoded.empty());
    EXPECT_EQ(r.rest, (TBytes{2, 0xC0}));
    // No closing delimiter yet: left untouched for more bytes to complete it.
    TBytes open = {0x00, 0xC0, 1, 2, 3};
    r = DecodeFirst(open);
    EXPECT_EQ(r.status, drPacketErr);
    EXPECT_TRUE(r.decoded.empty());
    EXPECT_EQ(r.rest, open);
    // No room in the destination: never written beyond it.
    TBytes big = {0xC0};
    big.insert(big.end(), 20, 0x55);
    big.insert(big.end(), {0xC0, 7});
    // With a capacity of 10, the 20 payload bytes cannot fit, so the frame is refused with decoded
    // length 0.
    r = DecodeFirst(big, 10);
    EXPECT_EQ(r.status, drPacketErr);
    EXPECT_TRUE(r.decoded.empty());
}

TEST(FrameCodec, ReplyCheckGivesTheResultByteOfAOneByteReplyOnlyWhenTheCheckMatches) {
    const TBytes one = Reply(0x93, {0x15});
    // A one-byte reply whose check matches yields its result byte itself, here 0x15; a longer data
    // reply yields drOk instead.
    EXPECT_EQ(ChkRxFrame(one.data(), static_cast<uint16_t>(one.size())), 0x15);
    const TBytes data = Reply(0x9B, {0x15, 0x16});
    EXPECT_EQ(ChkRxFrame(data.data(), static_cast<uint16_t>(data.size())), drOk);
    TBytes bad = one;
    bad.back() ^= 1;
    EXPECT_EQ(ChkRxFrame(bad.data(), static_cast<uint16_t>(bad.size())), drFrameChkErr);
    // Payload length 1 but no room for the result byte in front of the check.
    const TBytes truncated = Sealed({0x93, 0, 0, 0x4A, 0, 0, 1, 0});
    EXPECT_EQ(ChkRxFrame(truncated.data(), static_cast<uint16_t>(truncated.size())), drPacketErr);
}

class FixedFrames : public LinkTest {};

// Each command goes to its own unit's port, so sent.back() of ports 0 to 3 holds one command's
// whole line, opening and closing 0xC0 and the five 0xFF filler bytes included.
TEST_F(FixedFrames, ResetStartAndUpgradeEndGoOnTheLineExactly) {
    TxResetCmd(0);
    TxStartAppCmd(1);
    TxFmWrReset(2);
    EXPECT_EQ(win.ports[0].sent.back(), (TBytes{0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00,
                                                0x00, 0xCD, 0x02, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(win.ports[1].sent.back(), (TBytes{0xC0, 0xF9, 0x41, 0x50, 0x52, 0x47, 0x9F, 0x00, 0x00, 0xE3,
                                                0x4D, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(win.ports[2].sent.back(), (TBytes{0xC0, 0xBD, 0x00, 0x52, 0x53, 0x00, 0x00, 0x02, 0x00, 0x00,
                                                0x00, 0xCF, 0x53, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The probe carries the same three bytes, A3 A5 35, that IdReply in the receive tests puts at
    // the start of an identification answer.
    TxDevProbe(3);
    EXPECT_EQ(win.ports[3].sent.back(), (TBytes{0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}
