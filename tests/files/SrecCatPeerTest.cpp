// The real peer: files written by srec_cat load into the bytes of srec_cat's own binary output, and
// srec_cat reads our writers' files back into the bytes they were written from.
#include <unistd.h>

#include <sstream>

#include "ObjFileFixture.h"

namespace {

// Returns the first executable match found along PATH, or an empty string when there is none,
// which makes the fixture skip its test.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry means the current directory.
        std::filesystem::path p = std::filesystem::path(dir.empty() ? "." : dir) / program;
        if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// Always eight hex digits, so every address argument given to srec_cat has the same width.
std::string Hex(uint32_t v) {
    return "0x" + HexDigits(v, 8);
}

// Fixture that drives the srec_cat program through the shell and compares byte images with what
// our readers load and our writers save.
class SrecCatPeer : public ObjFileTest {
  protected:
    void SetUp() override {
        ObjFileTest::SetUp();
        SrecCat = FindOnPath("srec_cat");
        if (SrecCat.empty()) GTEST_SKIP() << "srec_cat is not installed";
        // The config buffer starts as 0xFF so its unwritten bytes match the 0xFF holes of the
        // images srec_cat produces.
        FillBuf(CfgBuf, CfgBufSize, 0xFF);
    }

    void Run(const std::string& args) {
        // The program path and file names are quoted for the shell; stderr goes to a file so a
        // failed run shows its message.
        const std::string cmd = "'" + SrecCat + "' " + args + " 2>" + PathOf("srec_cat.err");
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << "\n" << ReadFile(PathOf("srec_cat.err"));
    }

    // A binary block of pseudo-random bytes, and its srec_cat input arguments at adr.
    std::string Block(const std::string& name, size_t size, uint32_t adr) {
        std::string bytes(size, '\0');
        // The seed mixes address and size so that blocks of the same size at different addresses
        // get different bytes.
        uint32_t x = adr ^ static_cast<uint32_t>(size);
        for (char& c : bytes) {
            x = x * 1664525u + 1013904223u;
            // Each byte is the top byte of a linear congruential step, whose high bits vary far
            // more than its low ones.
            c = static_cast<char>(x >> 24);
        }
        return "'" + WriteFile(name, bytes) + "' -binary -offset " + Hex(adr) + " ";
    }

    // srec_cat's binary of first..first+size-1 of the file, holes 0xFF.
    std::string PeerImage(const std::string& file, const std::string& format, uint32_t first, uint32_t size) {
        const std::string out = PathOf("peer.bin");
        // Crop keeps first..first+size-1, the negative offset moves that range down to 0, and the
        // fill makes the output exactly size bytes with 0xFF in every hole.
        std::string args = "'" + file + "' " + format + " -crop " + Hex(first) + " " +
                           Hex(static_cast<uint32_t>(first + size)) + " -offset -" + Hex(first) +
                           " -fill 0xFF 0 " + Hex(size) + " -o '" + out + "' -binary";
        Run(args);
        return ReadFile(out);
    }

    static std::string Bytes(const uint8_t* p, size_t n) {
        return std::string(reinterpret_cast<const char*>(p), n);
    }

    std::string SrecCat;
};

// One srec_cat output format; each case writes two code-flash blocks and, when AllAreas is set,
// one block each in the EEP and CFG areas.
struct TPeerFile {
    const char* Name;
    const char* Output;  // srec_cat output format arguments
    bool SRecords;       // read with the S-record reader
    bool AllAreas;       // also blocks in the EEP and CFG areas
    uint32_t FlashBlock; // size of the code-flash block at 0x100
};

// Lets gtest print a failing case by its name.
void PrintTo(const TPeerFile& c, std::ostream* os) {
    *os << c.Name;
}

class PeerWrittenFile : public SrecCatPeer, public ::testing::WithParamInterface<TPeerFile> {};

TEST_P(PeerWrittenFile, LoadsIntoTheBytesOfThePeersOwnBinary) {
    const TPeerFile& c = GetParam();
    // The second block starts 0x40 bytes past the first, so the loaded image has a 0x40-byte hole
    // between them.
    std::string inputs =
        Block("a.bin", c.FlashBlock, 0x100) + Block("b.bin", 0x123, 0x100 + c.FlashBlock + 0x40);
    if (c.AllAreas)
        inputs += Block("e.bin", 0x1F00, EepStartAdr + 0x80) + Block("c.bin", 0x20, CfgStartAdr + 0x10);
    const std::string file = PathOf(std::string("peer.") + (c.SRecords ? "s" : "hex"));
    Run(inputs + "-execution-start-address=0x1234 -o '" + file + "' " + c.Output);

    uint32_t minAdr = 0, maxAdr = 0, sum = 0;
    uint8_t status = c.SRecords ? ParseSRecFile(file, minAdr, maxAdr, sum, &Box)
                                : ParseHexFile(file, minAdr, maxAdr, sum, &Box);
    EXPECT_EQ(status, psOk);
    EXPECT_TRUE(Box.Texts.empty());
    // The lowest address is the first block's start, not 0.
    EXPECT_EQ(minAdr, 0x100u);
    const std::string format = c.SRecords ? "-motorola" : "-intel";
    // The whole code-flash range is compared, so holes must come back as 0xFF in our buffer too.
    const uint32_t flashSize = FlashEndAdr + 1;
    EXPECT_TRUE(PeerImage(file, format, 0, flashSize) == Bytes(FlashBuf, flashSize));
    // For a 0x28000 block: 0x100 + 0x28000 + 0x40 + 0x123 - 1 = 0x28262, the last byte of the
    // second block.
    EXPECT_EQ(FlashMaxAdr, 0x100 + c.FlashBlock + 0x40 + 0x123 - 1);
    EXPECT_EQ(EepLoaded, c.AllAreas ? 1 : 0);
    EXPECT_EQ(CfgLoaded, c.AllAreas ? 1 : 0);
    if (c.AllAreas) {
        // The highest address of the file is expected to be the last byte of the EEP block.
        EXPECT_EQ(maxAdr, EepStartAdr + 0x80 + 0x1F00 - 1);
        EXPECT_TRUE(PeerImage(file, format, EepStartAdr, EepSize) == Bytes(EepBuf, EepSize));
        EXPECT_TRUE(PeerImage(file, format, CfgStartAdr, CfgPageSize) == Bytes(CfgBuf, CfgPageSize));
    }
}

// Covers linear and segmented HEX, 16-byte HEX records, and S19, S28 and S37 records, with the S19
// case's smaller flash block sized for its 16-bit addresses.
INSTANTIATE_TEST_SUITE_P(
    Formats, PeerWrittenFile,
    ::testing::Values(TPeerFile{"IntelHexLinear", "-intel", false, true, 0x28000},
                      TPeerFile{"IntelHexSegmented", "-intel -address-length=3", false, false, 0x28000},
                      TPeerFile{"IntelHexShortRecords", "-intel -output-block-size=16", false, true, 0x1000},
                      TPeerFile{"S19", "-motorola -address-length=2", true, false, 0x8000},
                      TPeerFile{"S28", "-motorola -address-length=3", true, false, 0x28000},
                      TPeerFile{"S37", "-motorola -address-length=4", true, true, 0x28000}),
    [](const auto& info) { return std::string(info.param.Name); });

// One file written by our own writer: Count bytes saved at StartAdr.
struct TOurFile {
    const char* Name;
    char Format; // 'H' Intel HEX, 'S' S-records
    uint32_t StartAdr, Count;
};

void PrintTo(const TOurFile& c, std::ostream* os) {
    *os << c.Name;
}

class OurWrittenFile : public SrecCatPeer, public ::testing::WithParamInterface<TOurFile> {};

TEST_P(OurWrittenFile, ReadsBackIntoTheBytesItWasWrittenFrom) {
    const TOurFile& c = GetParam();
    std::vector<uint8_t> data(c.Count);
    for (uint32_t i = 0; i < c.Count; ++i)
        data[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
    const std::string file = PathOf("ours.out");
    if (c.Format == 'H')
        SaveHexFile(file, data, c.StartAdr, 0, c.Count - 1);
    else
        SaveSRecFile(file, data, c.StartAdr, 0, c.Count - 1);
    EXPECT_TRUE(PeerImage(file, c.Format == 'H' ? "-intel" : "-motorola", c.StartAdr, c.Count) ==
                Bytes(data.data(), data.size()));
}

// HexLongFormUnaligned runs 0xFFF3 + 0x2001D - 1 = 0x3000F, crossing three 64 KiB boundaries from
// an unaligned start; the other cases reach the data-flash and option-byte addresses.
INSTANTIATE_TEST_SUITE_P(Formats, OurWrittenFile,
                         ::testing::Values(TOurFile{"HexShortForm", 'H', 0, 0x10000},
                                           TOurFile{"HexLongFormWholeChip", 'H', 0, 0x80000},
                                           TOurFile{"HexLongFormUnaligned", 'H', 0xFFF3, 0x2001D},
                                           TOurFile{"HexDataFlash", 'H', 0xA0000000, 0x4000},
                                           TOurFile{"S1", 'S', 0x100, 0xFE00},
                                           TOurFile{"S2", 'S', 0x0, 0x80000},
                                           TOurFile{"S3DataFlash", 'S', 0xA0000000, 0x4000},
                                           TOurFile{"S3OptionBytes", 'S', 0x1FFFFC00, 0x200}),
                         [](const auto& info) { return std::string(info.param.Name); });

// FlashMaxAdr 0x12344 marks the last of 0x12345 program bytes; the option bytes are 0x00, 0x11 up
// to 0x77.
TEST_F(SrecCatPeer, ReadsTheProgramRangeWithItsOptionBytes) {
    for (uint32_t i = 0; i < 0x12345; ++i)
        FlashBuf[i] = static_cast<uint8_t>(i ^ (i >> 8));
    for (uint8_t i = 0; i < 8; ++i)
        CfgBuf[i] = static_cast<uint8_t>(0x11 * i);
    FlashMaxAdr = 0x12344;
    const std::string file = PathOf("cfg.hex");
    SaveHexFileWithCfg(file, nullptr);
    EXPECT_TRUE(PeerImage(file, "-intel", 0, 0x12345) == Bytes(FlashBuf, 0x12345));
    EXPECT_EQ(PeerImage(file, "-intel", CfgStartAdr, 8), Bytes(CfgBuf, 8));
    // The 0x100 bytes right after the program range must all be holes, so the writer saved nothing
    // past FlashMaxAdr.
    EXPECT_EQ(PeerImage(file, "-intel", 0x12345, 0x100), std::string(0x100, '\xFF')) << "nothing else";
}

} // namespace
