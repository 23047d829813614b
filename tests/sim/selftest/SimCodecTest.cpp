/*
 * Tests the line codec: the two check functions, sealing a frame with its check bytes, the
 * escaping encoder, and the frame cutter that turns a byte stream back into frames. The cutter
 * cases feed the same line whole and then byte by byte, so frames split across reads must come out
 * the same as frames read at once.
 */
#include <gtest/gtest.h>

#include "SimCodec.h"

using namespace zqsim;

namespace {

// Returns {0xEE} when no frame is ready, so a missing frame fails the comparison instead of
// dereferencing an empty optional.
TBytes Cut(TFrameCutter& c) {
    auto f = c.Next();
    return f ? f->Bytes : TBytes{0xEE};
}

} // namespace

TEST(SimCodec, FrameCheckFollowsTheShiftAndFoldRule) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(FrameCheck(abc, 3), 0x2543);
    // A frame of a single byte checks to that byte itself, for the edge values 0, 1, 0x7F and
    // 0xFF.
    for (unsigned b : {0x00u, 0x01u, 0x7Fu, 0xFFu}) {
        const uint8_t one = static_cast<uint8_t>(b);
        EXPECT_EQ(FrameCheck(&one, 1), b);
    }
    // 258 bytes of 0xFF sum to 65790, which is 0x100FE; only 16 bits are kept, giving 0x00FE.
    const TBytes ff(258, 0xFF);
    EXPECT_EQ(ByteSum16(ff.data(), ff.size()), 0x00FE);
}

TEST(SimCodec, FixedFramesCarryTheCheckBytesOfTheirLineForms) {
    struct TCase {
        TBytes Frame;
        uint8_t Lo, Hi;
    };
    const TCase cases[] = {
        {{0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00}, 0xCD, 0x02}, // reset
        {{0xF9, 0x41, 0x50, 0x52, 0x47, 0x9F, 0x00, 0x00}, 0xE3, 0x4D},             // start application
        {{0xBD, 0x00, 0x52, 0x53, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, 0xCF, 0x53}, // upgrade end
    };
    for (const auto& c : cases) {
        TBytes f = c.Frame;
        // AppendCheck adds the low check byte first, then the high one.
        AppendCheck(f);
        EXPECT_EQ(f[f.size() - 2], c.Lo);
        EXPECT_EQ(f[f.size() - 1], c.Hi);
        EXPECT_TRUE(CheckMatches(f));
        // Flipping one bit of the high check byte must make the frame fail its check.
        f.back() ^= 1;
        EXPECT_FALSE(CheckMatches(f));
    }
}

TEST(SimCodec, EncodingEscapesBothSpecialBytes) {
    // 0xC0 goes out as DB DC and 0xDB as DB DD, between two 0xC0 delimiters; 0xDC and 0xDD on
    // their own pass unchanged.
    EXPECT_EQ(EncodeFrame({0xC0, 0xDB}), (TBytes{0xC0, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0}));
    EXPECT_EQ(EncodeFrame({0x01, 0xDC, 0xDD}), (TBytes{0xC0, 0x01, 0xDC, 0xDD, 0xC0}));
}

TEST(SimCodec, CutterTakesFramesFedInPiecesAndSkipsFillerAndDoubledDelimiters) {
    const TBytes payload = {1, 0xC0, 2, 0xDB, 3, 4, 5, 6};
    TBytes line = {0xFF, 0xFF};
    const TBytes enc = EncodeFrame(payload);
    line.insert(line.end(), enc.begin(), enc.end());
    // Filler 0xFF outside frames and the empty frame between two adjacent delimiters must yield
    // nothing.
    line.insert(line.end(), {0xFF, 0xFF, 0xC0, 0xC0, 9, 8, 7, 0xC0, 0xFF});
    TFrameCutter whole;
    whole.Feed(line.data(), line.size());
    EXPECT_EQ(Cut(whole), payload);
    EXPECT_EQ(Cut(whole), (TBytes{9, 8, 7}));
    EXPECT_FALSE(whole.Next());

    TFrameCutter bytewise;
    std::vector<TBytes> got;
    for (uint8_t b : line) {
        bytewise.Feed(&b, 1);
        while (auto f = bytewise.Next())
            got.push_back(f->Bytes);
    }
    EXPECT_EQ(got, (std::vector<TBytes>{payload, {9, 8, 7}}));
}

TEST(SimCodec, CutterKeepsAnUnfinishedFrameAndMarksABadEscape) {
    TFrameCutter c;
    const TBytes part = {0xFF, 0xC0, 1, 2};
    c.Feed(part.data(), part.size());
    EXPECT_FALSE(c.Next());
    // 0xDB followed by 0x01 is not a valid escape, so that frame is still handed out, but marked
    // BadEscape.
    const TBytes rest = {3, 0xC0, 0xC0, 1, 0xDB, 0x01, 2, 0xC0};
    c.Feed(rest.data(), rest.size());
    EXPECT_EQ(Cut(c), (TBytes{1, 2, 3}));
    auto bad = c.Next();
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->BadEscape);
    EXPECT_FALSE(c.Next());
}
