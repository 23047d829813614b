// The option-byte rules without widgets: image bytes <-> items and lock texts, for every editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "IntText.h"
#include "OpbRules.h"

namespace {

using TImage = std::array<uint8_t, TOpbImage::Size>;
using TEight = std::array<uint8_t, 8>;

// Builds a whole option-byte image that is erased to 0xFF everywhere except the first eight bytes,
// which come from the argument. Every byte from 8 on therefore starts in a known state, and the
// lock tests can see exactly which bytes a rebuild touched.
TImage ImageWith(const TEight& first8) {
    TImage image;
    image.fill(0xFF);
    std::copy(first8.begin(), first8.end(), image.begin());
    return image;
}

// Takes only the first eight bytes, the part that the round-trip and default cases compare. The
// lock words from byte 8 on are checked separately.
TEight First8(const TImage& image) {
    TEight bytes;
    std::copy_n(image.begin(), 8, bytes.begin());
    return bytes;
}

// Asks OpbShownItem which item each field would select for this image. The results follow the
// order of def.Fields, so the vector lines up position by position with TRoundTrip::Items.
std::vector<int> ShownItems(const TOpbEditorDef& def, TImage& image) {
    std::vector<int> items;
    for (const TOpbField& field : def.Fields)
        items.push_back(OpbShownItem(field, image));
    return items;
}

// Produces the text each lock edit would show: every word in def.Locks is loaded from the image
// with OpbLoadLock and formatted by OpbLockText, in the same order as def.Locks.
std::vector<std::string> LoadedLockTexts(const TOpbEditorDef& def, TImage& image) {
    std::vector<std::string> texts;
    for (const TOpbLock& lock : def.Locks)
        texts.push_back(OpbLockText(OpbLoadLock(lock, image)));
    return texts;
}

// What an OK without a change writes: the items and lock texts the show loaded.
void OkUnchanged(const TOpbEditorDef& def, TImage& image) {
    // Both argument vectors are fully built from the image before OpbRebuildImage starts writing
    // into it. The rebuild therefore sees the selections and texts of the unmodified image, as an
    // OK without edits would.
    OpbRebuildImage(def, ShownItems(def, image), LoadedLockTexts(def, image), image);
}

// One round-trip case. Before seeds the first eight bytes, and Items is the expected 0-based
// selection for each field of the editor chosen by Editor and Series. After is what those eight
// bytes must read after an unchanged OK.
struct TRoundTrip {
    // Becomes the test-name suffix through the instantiation's name lambda, so each case needs a
    // distinct name made only of identifier characters.
    const char* Name;
    TOpbEditor Editor;
    uint8_t Series;
    TEight Before;
    std::vector<int> Items;
    TEight After;
};

class OptionByteRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

// The case checks both directions: image to items, then the same items written back. After can
// differ from Before, because the rebuild writes each byte from the selected item and its
// complement rather than copying it. In FG0AxMixedProtection, for example, byte 0 becomes 0x0A and
// byte 2 becomes 0xF5, which is 0x0A inverted.
TEST_P(OptionByteRoundTrip, ShowSelectsTheNamedItemsAndOkWritesTheirValuesWithComplements) {
    const TRoundTrip& c = GetParam();
    // The definition depends on the series as well as the editor. The A0 editor stores its lock
    // words as complemented halves for serFM33A0 but as one whole word for serFM33L0, as the
    // LockWords tests show.
    const TOpbEditorDef& def = OpbEditorDef(c.Editor, c.Series);
    TImage image = ImageWith(c.Before);
    // The items are compared while the image still holds Before; OkUnchanged below rewrites the
    // image in place.
    EXPECT_EQ(ShownItems(def, image), c.Items);
    OkUnchanged(def, image);
    EXPECT_EQ(First8(image), c.After);
}

// Items are 0-based here.
INSTANTIATE_TEST_SUITE_P(Editors, OptionByteRoundTrip,
                         ::testing::Values(TRoundTrip{"FG0AxFullImage",
                                                      TOpbEditor::FG0Ax,
                                                      serFM33FG0A,
                                                      {0xAA, 0x33, 0x55, 0xCC, 0xAF, 0x55, 0x50, 0xAA},
                                                      {0, 0, 0, 1, 0, 0},
                                                      {0xAA, 0x33, 0x55, 0xCC, 0xAF, 0x55, 0x50, 0xAA}},
                                           TRoundTrip{"FG0AxMixedProtection",
                                                      TOpbEditor::FG0Ax,
                                                      serFM33FG0A,
                                                      {0x5A, 0x12, 0, 0, 0xA5, 0x11, 0, 0},
                                                      {0, 1, 1, 1, 0, 1},
                                                      {0x0A, 0x00, 0xF5, 0xFF, 0xAF, 0xFF, 0x50, 0x00}},
                                           TRoundTrip{"FG0AxBothProtectionsOn",
                                                      TOpbEditor::FG0Ax,
                                                      serFM33FG0A,
                                                      {0x00, 0x33, 0, 0, 0xFA, 0x55, 0, 0},
                                                      {1, 1, 0, 0, 1, 0},
                                                      {0x00, 0x33, 0xFF, 0xCC, 0xFA, 0x55, 0x05, 0xAA}},
                                           TRoundTrip{"A0SeriesG0NamesBootSwap",
                                                      TOpbEditor::A0,
                                                      serFM33G0,
                                                      {0xAA, 0x33, 0, 0, 0x12, 0x55, 0, 0},
                                                      {0, 0, 0, 0},
                                                      {0xAA, 0x33, 0x55, 0xCC, 0x00, 0x55, 0xFF, 0xAA}},
                                           TRoundTrip{"A0SeriesA0BootsFromRam",
                                                      TOpbEditor::A0,
                                                      serFM33A0,
                                                      {0x00, 0x00, 0, 0, 0xFF, 0x55, 0, 0},
                                                      {1, 1, 0, 1},
                                                      {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF}},
                                           TRoundTrip{"A0BootFromFlash",
                                                      TOpbEditor::A0,
                                                      serFM33A0E,
                                                      {0xAA, 0x33, 0, 0, 0xFF, 0xFF, 0, 0},
                                                      {0, 0, 1, 1},
                                                      {0xAA, 0x33, 0x55, 0xCC, 0xFF, 0xFF, 0x00, 0x00}},
                                           TRoundTrip{"LC0xDataFlashAndWatchdog",
                                                      TOpbEditor::LC0x,
                                                      serFM33LC0,
                                                      {0xAA, 0x33, 0, 0, 0xA5, 0x55, 0, 0},
                                                      {0, 0, 0, 0, 0},
                                                      {0xAA, 0x33, 0x55, 0xCC, 0xA5, 0x55, 0x5A, 0xAA}},
                                           TRoundTrip{"LC0xNibblesComeBack",
                                                      TOpbEditor::LC0x,
                                                      serFM33LG0,
                                                      {0xAA, 0x33, 0, 0, 0xAF, 0xFF, 0, 0},
                                                      {0, 0, 1, 0, 1},
                                                      {0xAA, 0x33, 0x55, 0xCC, 0xAF, 0xFF, 0x50, 0x00}},
                                           // Data flash sits in the low nibble, so 0x5A names neither item.
                                           TRoundTrip{"LE0xLikeLC0x",
                                                      TOpbEditor::LE0x,
                                                      serFM33LE0,
                                                      {0x00, 0x00, 0, 0, 0x5A, 0x12, 0, 0},
                                                      {1, 1, 1, 1, 1},
                                                      {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
                                           TRoundTrip{"FT0xLowNibbleAlwaysF",
                                                      TOpbEditor::FT0x,
                                                      serFM33FT0,
                                                      {0xAA, 0x33, 0, 0, 0xA0, 0x55, 0, 0},
                                                      {0, 0, 0, 0},
                                                      {0xAA, 0x33, 0x55, 0xCC, 0xAF, 0x55, 0x50, 0xAA}},
                                           TRoundTrip{"LF0xBootSwitch",
                                                      TOpbEditor::LF0x,
                                                      serFM33LF0,
                                                      {0xAA, 0x33, 0, 0, 0xF0, 0x12, 0, 0},
                                                      {0, 0, 1, 1},
                                                      {0xAA, 0x33, 0x55, 0xCC, 0xFF, 0xFF, 0x00, 0x00}},
                                           TRoundTrip{"FR0xLowNibbleAlwaysZero",
                                                      TOpbEditor::FR0x,
                                                      serFM33FR0,
                                                      {0xAA, 0x33, 0, 0, 0xAF, 0x55, 0, 0},
                                                      {0, 0, 0, 0},
                                                      {0xAA, 0x33, 0x55, 0xCC, 0xA0, 0x55, 0x5F, 0xAA}},
                                           TRoundTrip{"FH0xKeepsAF",
                                                      TOpbEditor::FH0x,
                                                      serFM33FH0,
                                                      {0xA0, 0x33, 0, 0, 0xAF, 0x55, 0, 0},
                                                      {1, 0, 0, 0, 1},
                                                      {0xA0, 0x33, 0x5F, 0xCC, 0xAF, 0x55, 0x50, 0xAA}},
                                           TRoundTrip{"FH0xOtherWatchdogShuts",
                                                      TOpbEditor::FH0x,
                                                      serFM33FH0,
                                                      {0x0A, 0x00, 0, 0, 0xFF, 0x12, 0, 0},
                                                      {0, 1, 1, 1, 0},
                                                      {0x0A, 0x00, 0xF5, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
                                           TRoundTrip{"LD5xBlownPortKeepsLowNibble",
                                                      TOpbEditor::LD5x,
                                                      serFM33LD5,
                                                      {0xC5, 0x30, 0, 0, 0xA7, 0x55, 0, 0},
                                                      {1, 1, 0, 0},
                                                      {0xC5, 0x3F, 0x3A, 0xC0, 0xA7, 0x55, 0x58, 0xAA}},
                                           TRoundTrip{"LD5xOtherProtection",
                                                      TOpbEditor::LD5x,
                                                      serFM33LD5,
                                                      {0x35, 0x93, 0, 0, 0x12, 0x00, 0, 0},
                                                      {2, 0, 1, 1},
                                                      {0xF5, 0x93, 0x0A, 0x6C, 0xF2, 0xFF, 0x0D, 0x00}},
                                           TRoundTrip{"LH0xLikeFR0x",
                                                      TOpbEditor::LH0x,
                                                      serFM33LH0,
                                                      {0x12, 0x33, 0, 0, 0xFF, 0x55, 0, 0},
                                                      {1, 0, 1, 0},
                                                      {0x00, 0x33, 0xFF, 0xCC, 0xF0, 0x55, 0x0F, 0xAA}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A default case: Series selects the row of the chip tables and the editor, and AfterOk holds the
// first eight bytes expected after an unchanged OK on that series' defaults.
struct TDefaultCase {
    uint8_t Series;
    TEight AfterOk;
};

// The test body sets the shared globals ChipName and ChipSeriesCode and reads CfgBuf after
// InitOpbDefaults. TearDown runs ResetSharedState after every case so that these globals are not
// carried into the next one.
class DefaultOptionBytes : public ::testing::TestWithParam<TDefaultCase> {
  protected:
    void TearDown() override { ResetSharedState(); }
};

// The defaults of every series shown and written back unchanged by its editor; the FM33FR0xx and
// FM33LH0xx editors fix the low nibble of byte 4 at 0, so their default 0xAF comes back as 0xA0.
TEST_P(DefaultOptionBytes, TheSeriesDefaultsComeBackFromAnOkWithoutChanges) {
    const TDefaultCase& c = GetParam();
    // The loop has no other stop, so every series listed in the instantiation must appear in
    // ChipSeriesCodes.
    int row = 0;
    while (ChipSeriesCodes[row] != c.Series)
        ++row;
    // Uses the first part name of the matching row. The chip name and the series code are both set
    // before InitOpbDefaults is called.
    ChipName = ChipPartNames[row][0];
    ChipSeriesCode = c.Series;
    InitOpbDefaults();
    // Left uninitialized on purpose, because the copy_n below overwrites all TOpbImage::Size bytes
    // with the defaults from CfgBuf.
    TImage image;
    std::copy_n(CfgBuf, TOpbImage::Size, image.begin());
    const auto editor = OpbEditorOfSeries(c.Series);
    // ASSERT rather than EXPECT ends the case at once if the series has no editor, so *editor is
    // never read from an empty optional.
    ASSERT_TRUE(editor.has_value());
    OkUnchanged(OpbEditorDef(*editor, c.Series), image);
    EXPECT_EQ(First8(image), c.AfterOk);
    // Erased lock words stay erased; halves gain their complements.
    TImage tail;
    std::copy_n(CfgBuf, TOpbImage::Size, tail.begin());
    // The three series listed here (serFM33L0 is not one of them) store each lock half followed by
    // its complement, at bytes 8-9/10-11, 12-13/14-15, 16-17/18-19 and 20-21/22-23. An erased half
    // 0xFFFF gains the complement 0x0000, so only those complement bytes change from the defaults.
    if (c.Series == serFM33A0 || c.Series == serFM33G0 || c.Series == serFM33A0E)
        for (const int complement : {10, 11, 14, 15, 18, 19, 22, 23})
            tail[complement] = 0x00;
    // The first eight bytes were checked against AfterOk above; this covers the rest of the image.
    EXPECT_TRUE(std::equal(image.begin() + 8, image.end(), tail.begin() + 8));
}

// The first eight bytes of an erased-style default. The LockWords tests also use it as the
// starting image.
constexpr TEight Erased{0xAA, 0x33, 0x55, 0xCC, 0xFF, 0xFF, 0x00, 0x00};
constexpr TEight Iwdt{0xAA, 0x33, 0x55, 0xCC, 0xAF, 0xFF, 0x50, 0x00};
// Differs from Iwdt only in byte 4, whose low nibble is 0 (0xA0 instead of 0xAF), and in byte 6,
// its complement: 0x5F is 0xA0 inverted, just as 0x50 is 0xAF inverted.
constexpr TEight IwdtLow0{0xAA, 0x33, 0x55, 0xCC, 0xA0, 0xFF, 0x5F, 0x00};

// serFM33FG0A has an expectation of its own, the same eight bytes as the FG0AxFullImage round-trip
// case.
INSTANTIATE_TEST_SUITE_P(Series, DefaultOptionBytes,
                         ::testing::Values(TDefaultCase{serFM33A0, Erased}, TDefaultCase{serFM33G0, Erased},
                                           TDefaultCase{serFM33L0, Erased}, TDefaultCase{serFM33LC0, Erased},
                                           TDefaultCase{serFM33LG0, Iwdt}, TDefaultCase{serFM33LF0, Iwdt},
                                           TDefaultCase{serFM33FR0, IwdtLow0}, TDefaultCase{serFM33LD5, Iwdt},
                                           TDefaultCase{serFM33A0E, Erased}, TDefaultCase{serFM33LE0, Erased},
                                           TDefaultCase{serFM33LR0, IwdtLow0},
                                           TDefaultCase{serFM33LH0, IwdtLow0}, TDefaultCase{serFM33FT0, Iwdt},
                                           TDefaultCase{serFM33FK5, Erased}, TDefaultCase{serFM33FH0, Iwdt},
                                           TDefaultCase{serFM33FG0A,
                                                        {0xAA, 0x33, 0x55, 0xCC, 0xAF, 0x55, 0x50, 0xAA}}));

// The FM33FG0Axx editor is the one with four lock words, so the lock text tests use it.
const TOpbEditorDef& FG() {
    return OpbEditorDef(TOpbEditor::FG0Ax, serFM33FG0A);
}

// Lock texts for the four lock words of the FM33FG0Axx editor, lock 1 given.
std::vector<std::string> Locks(const std::string& first, const std::string& rest = "0xFFFFFFFF") {
    return {first, rest, rest, rest};
}

// Each text is written through lock 1 with one 0 item for each of the six fields. Accepted forms
// include the 0x, x and $ prefixes, spaces before or after, and signed decimal from -2147483648 to
// 2147483647. Negative values are stored as their 32-bit pattern, so -1 becomes bytes FF FF FF FF.
// Reading the word back always gives "0x" followed by eight upper-case hex digits.
TEST(LockWords, AcceptedTextsAreStoredLittleEndianAndShownAsEightUpperCaseDigits) {
    struct {
        const char* Text;
        std::array<uint8_t, 4> Bytes;
        const char* Shown;
    } const cases[] = {{"0x1234", {0x34, 0x12, 0, 0}, "0x00001234"},
                       {"-1", {0xFF, 0xFF, 0xFF, 0xFF}, "0xFFFFFFFF"},
                       {"$ABCD", {0xCD, 0xAB, 0, 0}, "0x0000ABCD"},
                       {"  x89abcdef", {0xEF, 0xCD, 0xAB, 0x89}, "0x89ABCDEF"},
                       {"2147483647", {0xFF, 0xFF, 0xFF, 0x7F}, "0x7FFFFFFF"},
                       {"-2147483648", {0, 0, 0, 0x80}, "0x80000000"},
                       {"0x00001234 ", {0x34, 0x12, 0, 0}, "0x00001234"}};
    for (const auto& c : cases) {
        TImage image = ImageWith(Erased);
        OpbRebuildImage(FG(), {0, 0, 0, 0, 0, 0}, Locks(c.Text), image);
        // Only the four bytes of word 1 are compared, starting at TOpbImage::Lock1, lowest byte
        // first.
        EXPECT_TRUE(std::equal(c.Bytes.begin(), c.Bytes.end(), image.begin() + TOpbImage::Lock1)) << c.Text;
        EXPECT_EQ(OpbLockText(OpbLoadLock(FG().Locks[0], image)), c.Shown);
    }
}

// Word n is 0x11 repeated as n: word 3 is 0x33333333, so all four bytes at LockOfs(3) must be
// 0x33. A wrong offset or overlapping words would show up as a foreign byte.
TEST(LockWords, AllFourWordsOfTheFullestEditorGoToTheirOwnBytes) {
    TImage image = ImageWith(Erased);
    OpbRebuildImage(FG(), {0, 0, 0, 0, 0, 0}, {"0x11111111", "0x22222222", "0x33333333", "0x44444444"},
                    image);
    for (int n = 1; n <= 4; ++n)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(image[TOpbImage::LockOfs(n) + i], 0x11 * n);
}

// The rejected texts include the empty string, a bare prefix, trailing letters, more than eight
// hex digits even with leading zeros, decimal outside the signed 32-bit range, and a sign combined
// with a hex prefix. The error message quotes the text exactly as given.
TEST(LockWords, ATextThatIsNoNumberRaisesTheConversionErrorAndLeavesTheWholeImage) {
    for (const char* bad : {"", "0x123456789", "4294967295", "12a", "0x", "-2147483649", "0x000000001",
                            "-0x1", "+$10", "-x1"}) {
        // The starting bytes are not erased, so any partial write would show in the comparison
        // below.
        TImage image = ImageWith({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
        const TImage before = image;
        try {
            // The bad text is the third word: nothing before it may be stored either.
            OpbRebuildImage(FG(), {0, 0, 0, 0, 0, 0}, {"0x1", "0x2", bad, "0x4"}, image);
            // Reached only when the rebuild returned without throwing.
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const platform::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
        // Runs after the catch as well. The whole image, including lock words 1 and 2 that precede
        // the bad text, must be unchanged.
        EXPECT_EQ(image, before) << bad;
    }
}

// Each word is split into 16-bit halves, low half first. Each half is stored little-endian and
// followed by its bitwise complement. For 0x12345678 that gives 78 56 then 87 A9, and 34 12 then
// CB ED. For 0x0000FFFF it gives FF FF 00 00 then 00 00 FF FF. Loading the words back rebuilds
// both texts.
TEST(LockWords, TheA0FamilyKeepsItsWordsAsHalvesEachFollowedByItsComplement) {
    const TOpbEditorDef& def = OpbEditorDef(TOpbEditor::A0, serFM33A0);
    TImage image = ImageWith(Erased);
    OpbRebuildImage(def, {0, 0, 1, 1}, {"0x0000FFFF", "0x12345678"}, image);
    const uint8_t expected[16] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                                  0x78, 0x56, 0x87, 0xA9, 0x34, 0x12, 0xCB, 0xED};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), image.begin() + 8));
    EXPECT_EQ(LoadedLockTexts(def, image), (std::vector<std::string>{"0x0000FFFF", "0x12345678"}));
}

// Byte i is seeded with i so that each touched byte shows. The word goes whole and little-endian
// to bytes 8-11, and bytes 12-27 become 0xFF. The text "not a number" raises nothing here, and
// lock 2 is not shown even at 512 KB.
TEST(LockWords, TheL0SeriesStoresOneWholeWordAndErasesBytes12To27WhateverTheSecondEditHolds) {
    const TOpbEditorDef& def = OpbEditorDef(TOpbEditor::A0, serFM33L0);
    TImage image = ImageWith(Erased);
    for (int i = 12; i < 32; ++i)
        image[i] = static_cast<uint8_t>(i);
    OpbRebuildImage(def, {0, 0, 1, 1}, {"0x01020304", "not a number"}, image);
    EXPECT_EQ(image[8], 0x04);
    EXPECT_EQ(image[11], 0x01);
    for (int i = 12; i < 28; ++i)
        EXPECT_EQ(image[i], 0xFF) << i;
    // Byte 28 keeps its seed, which marks where the erased range ends.
    EXPECT_EQ(image[28], 28);
    EXPECT_FALSE(OpbLockShown(def.Locks[1], 1, 512));
}

// An unchanged OK keeps bytes 12-15 as they were, and lock 2 is not shown at 512 KB.
TEST(LockWords, TheHiddenSecondWordOfTheLF0xEditorPassesThroughUnchanged) {
    const TOpbEditorDef& def = OpbEditorDef(TOpbEditor::LF0x, serFM33LF0);
    TImage image = ImageWith(Erased);
    const uint8_t word2[4] = {0x78, 0x56, 0x34, 0x12};
    std::copy(std::begin(word2), std::end(word2), image.begin() + 12);
    OkUnchanged(def, image);
    EXPECT_TRUE(std::equal(std::begin(word2), std::end(word2), image.begin() + 12));
    EXPECT_FALSE(OpbLockShown(def.Locks[1], 1, 512));
}

// OpbPrepareAtShow erases only bytes 12-15; the 0x11 in bytes 8-11 and 16-19 must survive.
TEST(LockWords, TheLE0xEditorKeepsBytes12To15ErasedFromTheShowOn) {
    const TOpbEditorDef& def = OpbEditorDef(TOpbEditor::LE0x, serFM33LE0);
    TImage image = ImageWith(Erased);
    for (int i = 8; i < 20; ++i)
        image[i] = 0x11;
    OpbPrepareAtShow(def, image);
    for (int i = 8; i < 20; ++i)
        EXPECT_EQ(image[i], i >= 12 && i < 16 ? 0xFF : 0x11) << i;
}

// For these three editors, lock 1 shows at every size listed, lock 2 from 196 KB, lock 3 from 384
// KB and lock 4 at 512 KB. Shown has four entries, so none of these editors may define more than
// four locks. Series 0 is passed to OpbEditorDef here.
TEST(LockWords, LockWordsShowByFlashSizeWhereTheEditorSaysSo) {
    struct {
        uint16_t SizeKB;
        std::vector<bool> Shown;
    } const cases[] = {{128, {true, false, false, false}},
                       {196, {true, true, false, false}},
                       {256, {true, true, false, false}},
                       {384, {true, true, true, false}},
                       {512, {true, true, true, true}}};
    for (const auto& c : cases) {
        for (const TOpbEditor editor : {TOpbEditor::FG0Ax, TOpbEditor::FR0x, TOpbEditor::FH0x}) {
            const TOpbEditorDef& def = OpbEditorDef(editor, 0);
            for (size_t i = 0; i < def.Locks.size(); ++i)
                EXPECT_EQ(OpbLockShown(def.Locks[i], static_cast<int>(i), c.SizeKB), c.Shown[i])
                    << c.SizeKB << " lock " << i + 1;
        }
        // The FT0x locks are all queried as index 2, and each is shown at every size listed.
        for (const TOpbLock& lock : OpbEditorDef(TOpbEditor::FT0x, 0).Locks)
            EXPECT_TRUE(OpbLockShown(lock, 2, c.SizeKB));
    }
}

// Indices before, at and far past the end of Items all yield the field's None byte. That byte
// differs by field, from 0xFF or 0x00 to 0xF0 and 0x0F for the two LD5x rows.
TEST(FieldValues, AnIndexOutsideTheItemsWritesTheValueForAnyOtherState) {
    struct {
        TOpbEditor Editor;
        uint8_t Series;
        int Row;
        uint8_t None;
    } const cases[] = {{TOpbEditor::A0, serFM33A0, 2, 0xFF},      {TOpbEditor::A0, serFM33G0, 3, 0xFF},
                       {TOpbEditor::FG0Ax, serFM33FG0A, 1, 0x00}, {TOpbEditor::FH0x, serFM33FH0, 4, 0xFF},
                       {TOpbEditor::LD5x, serFM33LD5, 0, 0xF0},   {TOpbEditor::LD5x, serFM33LD5, 1, 0x0F}};
    for (const auto& c : cases) {
        const TOpbField& field = OpbEditorDef(c.Editor, c.Series).Fields[c.Row];
        for (const int index : {-1, static_cast<int>(field.Items.size()), 1000})
            EXPECT_EQ(OpbFieldValue(field, index), c.None) << field.Control << " " << index;
    }
    // A missing selection in a kept-nibble field leaves the other nibble alone.
    TImage image = ImageWith({0xC5, 0x30, 0, 0, 0xA7, 0x55, 0, 0});
    // Only two items are given, -1 and 7. Byte 0 keeps its low nibble 5 and gets 0xF in its high
    // nibble, while byte 1 keeps its high nibble 3 and gets 0xF in its low nibble.
    OpbWriteFields(OpbEditorDef(TOpbEditor::LD5x, serFM33LD5).Fields, {-1, 7}, image);
    EXPECT_EQ(image[0], 0xF5);
    EXPECT_EQ(image[1], 0x3F);
    EXPECT_EQ(image[4], 0xF7);
    EXPECT_EQ(image[5], 0xFF);
    // Byte 6 is the complement of the 0xF7 now in byte 4.
    EXPECT_EQ(image[6], 0x08);
}

// Several series share one editor: four series use A0, three use LC0x and two use FR0x.
TEST(EditorPick, EverySeriesButFM33M0xxHasItsEditor) {
    const std::pair<uint8_t, TOpbEditor> picks[] = {
        {serFM33A0, TOpbEditor::A0},    {serFM33G0, TOpbEditor::A0},    {serFM33L0, TOpbEditor::A0},
        {serFM33A0E, TOpbEditor::A0},   {serFM33LH0, TOpbEditor::LH0x}, {serFM33LC0, TOpbEditor::LC0x},
        {serFM33LG0, TOpbEditor::LC0x}, {serFM33FK5, TOpbEditor::LC0x}, {serFM33LE0, TOpbEditor::LE0x},
        {serFM33FT0, TOpbEditor::FT0x}, {serFM33LF0, TOpbEditor::LF0x}, {serFM33FR0, TOpbEditor::FR0x},
        {serFM33LR0, TOpbEditor::FR0x}, {serFM33FH0, TOpbEditor::FH0x}, {serFM33FG0A, TOpbEditor::FG0Ax},
        {serFM33LD5, TOpbEditor::LD5x}};
    for (const auto& [series, editor] : picks)
        EXPECT_EQ(OpbEditorOfSeries(series), editor) << int(series);
    // Codes outside the mapping give an empty optional, not a default editor.
    for (const uint8_t none : {0x04, 0x01, 0x33, 0xFF})
        EXPECT_FALSE(OpbEditorOfSeries(none).has_value()) << int(none);
}

} // namespace
