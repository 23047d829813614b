/*
 * Checks DumpRdSpecAdr, which writes a block of read bytes to RdAdr.BIN in AppDir and shows them
 * in memo as hex lines of 16 bytes, each headed by its address counted from RdStartAdr. Each test
 * gets its own temporary folder as AppDir, and TearDown deletes it. DumpFile reads the written
 * file back so it can be compared with the bytes passed in.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include <stdlib.h>

#include "AddressDump.h"
#include "LinkTestKit.h"

namespace {

namespace fs = std::filesystem;

class AddressDumpTest : public LinkTest {
  protected:
    fs::path dir;
    // AppDir needs a trailing slash because the dump path is AppDir followed by the file name, as
    // the logged path in the last test shows.
    void SetUp() override {
        LinkTest::SetUp();
        // A folder of its own, also beside copies of this test that run at the same time.
        std::string pattern = (fs::temp_directory_path() / "zq_dump_XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the string's buffer, so pattern holds the created
        // path afterwards; a null result means there is no folder, and the test stops.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        AppDir = dir.string() + "/";
    }
    // remove_all also clears the folder tree that the unwritable-file test plants.
    void TearDown() override {
        fs::remove_all(dir);
        LinkTest::TearDown();
    }
    // A missing file gives an empty vector.
    std::vector<uint8_t> DumpFile() const {
        std::ifstream f(dir / "RdAdr.BIN", std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
};

// The expected memo is an empty line, a heading, then two lines of 16 bytes at 0x1000 and 0x1010.
TEST_F(AddressDumpTest, ThirtyTwoBytesGiveTheFileAndTwoFullLines) {
    uint8_t data[32];
    for (int i = 0; i < 32; ++i)
        data[i] = uint8_t(0xA0 + i);
    RdStartAdr = 0x1000;
    EXPECT_TRUE(DumpRdSpecAdr(data, 32, 0));
    EXPECT_EQ(DumpFile(), std::vector<uint8_t>(data, data + 32));
    const std::vector<std::string> want = {
        "",
        "> Read Specific Address data as below: ",
        "0x00001000 : A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF ",
        "0x00001010 : B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF ",
    };
    EXPECT_EQ(memo.lines, want);
}

// 19 bytes are one full line of 16 plus 3 left over, so memo has 4 lines; the short line's address
// is 0x1FFFFFF0 + 16 = 0x20000000, still printed in eight hex digits.
TEST_F(AddressDumpTest, ALengthOffSixteenShowsItsLastBytesOnAShortLine) {
    const uint8_t data[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xC0, 0xDB, 0xFF};
    RdStartAdr = 0x1FFFFFF0;
    DumpRdSpecAdr(data, 19, 0);
    ASSERT_EQ(memo.lines.size(), 4u);
    EXPECT_EQ(memo.lines[3], "0x20000000 : C0 DB FF ");
    EXPECT_EQ(DumpFile().size(), 19u);
}

// A 3-byte dump after a 40-byte one must leave exactly 3 bytes, so the old file is truncated and
// not overwritten in place.
TEST_F(AddressDumpTest, ADumpReplacesTheOldFile) {
    const uint8_t big[40] = {};
    const uint8_t small[3] = {7, 8, 9};
    DumpRdSpecAdr(big, 40, 0);
    DumpRdSpecAdr(small, 3, 0);
    EXPECT_EQ(DumpFile(), std::vector<uint8_t>({7, 8, 9}));
}

// A non-empty folder named RdAdr.BIN cannot be opened as a file, so the call returns false, and
// the unit argument 2 appears as "C3" at the start of the log text.
TEST_F(AddressDumpTest, AFileThatCannotBeWrittenIsLoggedForTheUnitAndTheBytesAreStillShown) {
    fs::create_directories(dir / "RdAdr.BIN" / "inside"); // a folder of that name cannot be replaced
    const uint8_t data[3] = {1, 2, 3};
    RdStartAdr = 0x20;
    EXPECT_FALSE(DumpRdSpecAdr(data, 3, 2));
    // Four log texts are expected; only the first is checked word for word.
    const std::vector<std::string> texts = LogTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].rfind("C3 : Cannot create file \"" + AppDir + "RdAdr.BIN\"", 0), 0u) << texts[0];
    EXPECT_EQ(memo.lines.back(), "0x00000020 : 01 02 03 ");
}

} // namespace
