#include <cstdio>
#include <sstream>

#include "ObjFileFixture.h"

namespace {

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF";
            end = text.size();
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// A pattern that differs at every 64 KiB page and in every byte.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

class Writers : public ObjFileTest {
  protected:
    std::vector<std::string> SavedHexLines(std::span<const uint8_t> buf, uint32_t startAdr, uint32_t from,
                                           uint32_t to) {
        SaveHexFile(PathOf("out.hex"), buf, startAdr, from, to);
        return SplitCrLf(ReadFile(PathOf("out.hex")));
    }
    std::vector<std::string> SavedSRecLines(std::span<const uint8_t> buf, uint32_t startAdr, uint32_t from,
                                            uint32_t to) {
        SaveSRecFile(PathOf("out.s19"), buf, startAdr, from, to);
        return SplitCrLf(ReadFile(PathOf("out.s19")));
    }
};

TEST_F(Writers, MakeHexDataLineBuildsOneUpperCaseRecord) {
    const uint8_t data[] = {0x01, 0x02, 0xAB};
    EXPECT_EQ(MakeHexDataLine(data, 0x1234, 3), ":031234000102AB09");
    EXPECT_EQ(MakeHexDataLine(data, 0x1234, 0), ":00123400BA");
}

TEST_F(Writers, A64KiBImageAtZeroIsWrittenInTheShortForm) {
    std::vector<std::string> lines = SavedHexLines(FlashBuf, 0, 0, 0xFFFF);
    ASSERT_EQ(lines.size(), 4097u);
    EXPECT_EQ(lines[0], ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00");
    EXPECT_EQ(lines[4095].substr(0, 9), ":10FFF000");
    EXPECT_EQ(lines[4096], ":00000001FF");
}

TEST_F(Writers, A128KiBImageGetsALinearAddressRecordAtEverySegmentBoundary) {
    std::vector<std::string> lines = SavedHexLines(FlashBuf, 0, 0, 0x1FFFF);
    ASSERT_EQ(lines.size(), 1u + 2048 + 1 + 2048 + 1 + 1);
    EXPECT_EQ(lines[0], ":020000040000FA");
    EXPECT_EQ(lines[1].substr(0, 9), ":20000000");
    EXPECT_EQ(lines[2048].substr(0, 9), ":20FFE000");
    EXPECT_EQ(lines[2049], ":020000040001F9");
    EXPECT_EQ(lines[4098], ":020000040002F8") << "written after the last byte too";
    EXPECT_EQ(lines[4099], ":00000001FF");
}

TEST_F(Writers, TheLongFormCutsARecordAtTheSegmentEndAndStartsAfresh) {
    std::vector<uint8_t> buf = Pattern(0x50);
    std::vector<std::string> lines = SavedHexLines(buf, 0xFFF0, 0, 0x4F);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], ":020000040000FA");
    EXPECT_EQ(lines[1], MakeHexDataLine(buf.data(), 0xFFF0, 16));
    EXPECT_EQ(lines[2], ":020000040001F9");
    EXPECT_EQ(lines[3], MakeHexDataLine(buf.data() + 16, 0x0000, 32));
    EXPECT_EQ(lines[4], MakeHexDataLine(buf.data() + 48, 0x0020, 32));
    EXPECT_EQ(lines[5], ":00000001FF");
}

TEST_F(Writers, TheShortFormEndsWithAPartialRecord) {
    std::vector<uint8_t> buf = Pattern(20);
    std::vector<std::string> lines = SavedHexLines(buf, 0xFFEC, 0, 19);
    ASSERT_EQ(lines.size(), 3u) << "the last byte is at 0xFFFF: still the short form";
    EXPECT_EQ(lines[1], MakeHexDataLine(buf.data() + 16, 0xFFFC, 4));
}

TEST_F(Writers, ADataFlashImageIsWrittenWithItsChipAddresses) {
    std::vector<std::string> hex = SavedHexLines(EepBuf, 0xA0000000, 0, 0x3FFF);
    ASSERT_EQ(hex.size(), 1u + 0x4000 / 32 + 1);
    EXPECT_EQ(hex.front(), ":02000004A0005A");
    EXPECT_EQ(hex[1].substr(0, 9), ":20000000");
    std::vector<std::string> srec = SavedSRecLines(EepBuf, 0xA0000000, 0, 0x3FFF);
    ASSERT_EQ(srec.size(), 0x4000 / 32 + 1u);
    EXPECT_EQ(srec.front().substr(0, 12), "S325A0000000");
    EXPECT_EQ(srec[srec.size() - 2].substr(0, 12), "S325A0003FE0");
    EXPECT_EQ(srec.back(), "S70500000000FA");
}

TEST_F(Writers, SRecordsTakeTheNarrowestFormForTheLastAddress) {
    std::vector<uint8_t> buf = Pattern(40);
    std::vector<std::string> s1 = SavedSRecLines(buf, 0x100, 0, 39);
    ASSERT_EQ(s1.size(), 3u);
    EXPECT_EQ(s1[0], SRec(1, 0x0100, std::vector<uint8_t>(buf.begin(), buf.begin() + 32)));
    EXPECT_EQ(s1[0].substr(0, 4), "S123");
    EXPECT_EQ(s1[1], SRec(1, 0x0120, std::vector<uint8_t>(buf.begin() + 32, buf.end())));
    EXPECT_EQ(s1[1].substr(0, 4), "S10B");
    EXPECT_EQ(s1[2], "S9030000FC");
    std::vector<std::string> s2 = SavedSRecLines(buf, 0xFFFFF0, 0, 15);
    ASSERT_EQ(s2.size(), 2u);
    EXPECT_EQ(s2[0], SRec(2, 0xFFFFF0, std::vector<uint8_t>(buf.begin(), buf.begin() + 16)));
    EXPECT_EQ(s2[1], "S804000000FB");
    std::vector<std::string> s3 = SavedSRecLines(buf, 0xFFFFF0, 0, 16);
    ASSERT_EQ(s3.size(), 2u);
    EXPECT_EQ(s3[0].substr(0, 12), "S31600FFFFF0");
    EXPECT_EQ(s3[1], "S70500000000FA");
}

TEST_F(Writers, TheBinaryWriterWritesTheRangeAndAnEmptyRangeGivesAnEmptyFile) {
    std::vector<uint8_t> buf = Pattern(100);
    SaveBinFile(PathOf("a.bin"), buf, 10, 19);
    EXPECT_EQ(ReadFile(PathOf("a.bin")), std::string(buf.begin() + 10, buf.begin() + 20));
    SaveBinFile(PathOf("a.bin"), buf, 10, 9);
    EXPECT_EQ(ReadFile(PathOf("a.bin")), "");
}

TEST_F(Writers, IndexesBeyondTheBufferAreNotWritten) {
    std::vector<uint8_t> buf = Pattern(16);
    SaveBinFile(PathOf("a.bin"), buf, 8, 0xFFFFFFFF);
    EXPECT_EQ(ReadFile(PathOf("a.bin")), std::string(buf.begin() + 8, buf.end()));
    EXPECT_EQ(SavedHexLines(buf, 0, 8, 100).size(), 2u);
    EXPECT_EQ(SavedSRecLines(buf, 0, 20, 100), std::vector<std::string>{"S9030000FC"});
}

TEST_F(Writers, AWriterThatCannotWriteRaisesAnIoError) {
    std::vector<uint8_t> buf = Pattern(0x20000);
    const std::string noDir = PathOf("no/such/dir.bin");
    EXPECT_THROW(SaveBinFile(noDir, buf, 0, 15), EInOutError);
    EXPECT_THROW(SaveHexFile(noDir, buf, 0, 0, 15), EInOutError);
    EXPECT_THROW(SaveSRecFile(noDir, buf, 0, 0, 15), EInOutError);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_THROW(SaveBinFile("/dev/full", buf, 0, 0x1FFFF), EInOutError);
        EXPECT_THROW(SaveHexFile("/dev/full", buf, 0, 0, 0x1FFFF), EInOutError);
        EXPECT_THROW(SaveSRecFile("/dev/full", buf, 0, 0, 15), EInOutError) << "only the closing flush fails";
    }
}

TEST_F(Writers, AFileGrowingPastTheTestsCapFailsItsWriteAndTheTestGoesOn) {
    // A writer that runs away meets the cap long before the disk is full.
    std::FILE* f = std::fopen(PathOf("capped.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, static_cast<long>(TestFileSizeCap), SEEK_SET), 0);
    EXPECT_EQ(std::fputc(0, f), 0);
    EXPECT_NE(std::fflush(f), 0) << "the write past the cap fails";
    std::fclose(f);
    EXPECT_LE(std::filesystem::file_size(PathOf("capped.bin")), TestFileSizeCap);
}

class HexWithCfg : public ObjFileTest {
  protected:
    void SetUp() override {
        ObjFileTest::SetUp();
        for (int i = 0; i < 8; ++i)
            CfgBuf[i] = static_cast<uint8_t>(0xA0 + i);
    }
    std::vector<std::string> Saved() {
        SaveHexFileWithCfg(PathOf("cfg.hex"), &Box);
        return SplitCrLf(ReadFile(PathOf("cfg.hex")));
    }
    // The five lines that always close the file.
    std::vector<std::string> Tail() const {
        return {":020000041FFFDC", MakeHexDataLine(CfgBuf, 0xFC00, 4), ":020000041FFFDC",
                MakeHexDataLine(CfgBuf + 4, 0xFC04, 4), ":00000001FF"};
    }
};

TEST_F(HexWithCfg, WritesTheProgramRangeThenTheOptionBytesAndTellsItWasSaved) {
    FlashMaxAdr = 16;
    std::vector<std::string> expect = {":020000040000FA", MakeHexDataLine(FlashBuf, 0, 16),
                                       MakeHexDataLine(FlashBuf + 16, 0x10, 1)};
    for (const std::string& l : Tail())
        expect.push_back(l);
    EXPECT_EQ(Saved(), expect);
    EXPECT_EQ(Box.Texts, std::vector<std::string>{"File of " + PathOf("cfg.hex") + " has been saved!"});
}

TEST_F(HexWithCfg, BeforeAnyLoadTheFileHoldsOneByteAtZero) {
    IsEnglish = 0;
    std::vector<std::string> expect = {":020000040000FA", MakeHexDataLine(FlashBuf, 0, 1)};
    for (const std::string& l : Tail())
        expect.push_back(l);
    EXPECT_EQ(Saved(), expect);
    EXPECT_EQ(Box.Texts, std::vector<std::string>{"文件" + PathOf("cfg.hex") + "已保存！"});
}

TEST_F(HexWithCfg, ANewSegmentGetsItsLinearAddressRecord) {
    FlashMaxAdr = 0x1000F;
    std::vector<std::string> lines = Saved();
    ASSERT_EQ(lines.size(), 1u + 4096 + 1 + 1 + 5);
    EXPECT_EQ(lines[4097], ":020000040001F9");
    EXPECT_EQ(lines[4098], MakeHexDataLine(FlashBuf + 0x10000, 0, 16));
}

TEST_F(HexWithCfg, AHighestAddressBeyondTheImageStopsAtItsEnd) {
    FlashMaxAdr = 0xFFFFFFFF;
    EXPECT_EQ(Saved().size(), FlashBufSize / 16 + FlashBufSize / 0x10000 + 5);
}

TEST_F(HexWithCfg, AFailedWriteSaysNothingAboutSaving) {
    FlashMaxAdr = 0x1FFFF;
    EXPECT_THROW(SaveHexFileWithCfg(PathOf("no/dir.hex"), &Box), EInOutError);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_THROW(SaveHexFileWithCfg("/dev/full", &Box), EInOutError);
    }
    EXPECT_TRUE(Box.Texts.empty());
}

// Writer then reader, for every format and area.
struct TRoundTrip {
    const char* Name;
    char Format; // 'B' binary, 'H' Intel HEX, 'S' S-records
    uint32_t StartAdr, Count;
};

void PrintTo(const TRoundTrip& c, std::ostream* os) {
    *os << c.Name;
}

class RoundTrip : public ObjFileTest, public ::testing::WithParamInterface<TRoundTrip> {};

TEST_P(RoundTrip, TheReaderRestoresWhatTheWriterWrote) {
    const TRoundTrip& c = GetParam();
    std::vector<uint8_t> data = Pattern(c.Count, c.StartAdr + c.Count);
    uint32_t minAdr = 0, maxAdr = 0, sum = 0, lastIdx = 0;
    uint8_t status = psOk;
    const std::string name = PathOf("rt.out");
    if (c.Format == 'B') {
        SaveBinFile(name, data, 0, c.Count - 1);
        LoadBinFileSum(name, BufFromIdx(FlashBuf, c.StartAdr), lastIdx, sum);
        EXPECT_EQ(lastIdx, c.Count - 1);
    } else if (c.Format == 'H') {
        SaveHexFile(name, data, c.StartAdr, 0, c.Count - 1);
        status = ParseHexFile(name, minAdr, maxAdr, sum, &Box);
    } else {
        SaveSRecFile(name, data, c.StartAdr, 0, c.Count - 1);
        status = ParseSRecFile(name, minAdr, maxAdr, sum, &Box);
    }
    EXPECT_EQ(status, psOk);
    EXPECT_TRUE(Box.Texts.empty());
    if (c.Format != 'B') {
        EXPECT_EQ(minAdr, c.StartAdr);
        EXPECT_EQ(maxAdr, c.StartAdr + c.Count - 1);
    }
    uint32_t expectSum = 0;
    for (uint8_t b : data)
        expectSum += b;
    EXPECT_EQ(sum, expectSum);
    const bool inEep = c.StartAdr >= EepStartAdr, inCfg = !inEep && c.StartAdr >= CfgStartAdr;
    const uint8_t* img = inEep   ? EepBuf + (c.StartAdr - EepStartAdr)
                         : inCfg ? CfgBuf + (c.StartAdr - CfgStartAdr)
                                 : FlashBuf + c.StartAdr;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), img));
    EXPECT_EQ(img[c.Count], inCfg ? 0 : 0xFF) << "nothing beyond";
}

INSTANTIATE_TEST_SUITE_P(FormatsAndAreas, RoundTrip,
                         ::testing::Values(TRoundTrip{"BinaryCodeFlash", 'B', 0x100, 0x30001},
                                           TRoundTrip{"HexCodeFlashShortForm", 'H', 0, 0x10000},
                                           TRoundTrip{"HexCodeFlashJustPastOneSegment", 'H', 0, 0x10001},
                                           TRoundTrip{"HexCodeFlashAcrossSegmentsUnaligned", 'H', 0xFFF7,
                                                      0x20013},
                                           TRoundTrip{"HexCodeFlashWholeChip", 'H', 0, 0x60000},
                                           TRoundTrip{"HexDataFlash", 'H', 0xA0000000, 0x2000},
                                           TRoundTrip{"HexOptionBytes", 'H', 0x1FFFFC00, 0x100},
                                           TRoundTrip{"SRecS1CodeFlash", 'S', 0x10, 0xFFF0},
                                           TRoundTrip{"SRecS2CodeFlash", 'S', 0xFFFF, 0x40001},
                                           TRoundTrip{"SRecS3DataFlash", 'S', 0xA0000001, 0x1FFF},
                                           TRoundTrip{"SRecS3OptionBytes", 'S', 0x1FFFFC00, 0x100}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
