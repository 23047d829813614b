/*
 * Tests for loading raw binary files into fixed image buffers with LoadBinFile and LoadBinFileSum.
 * Test files come from MakeBin, whose bytes follow a formula, so any index can be checked against
 * ReadFile. The cases cover cuts at 1 MiB and at the buffer's size, an empty file, start offsets
 * near or past the image end through BufFromIdx, and unreadable paths. Those paths raise
 * EInOutError and leave the outputs untouched.
 */
#include "ObjFileFixture.h"

namespace {

class BinLoader : public ObjFileTest {
  protected:
    std::string MakeBin(const std::string& name, size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + (i >> 12));
        return WriteFile(name, bytes);
    }
    // The bytes are summed as unsigned values into 32 bits, the form the loader's sum is compared
    // in.
    static uint32_t SumOf(const std::string& file, size_t count) {
        uint32_t s = 0;
        for (size_t i = 0; i < count; ++i)
            s += static_cast<uint8_t>(file[i]);
        return s;
    }
};

TEST_F(BinLoader, TakesAtMostOneMebibyte) {
    const std::string name = MakeBin("big.bin", 0x200000);
    // Starting sum at 0xFFFF shows that the loader sets the sum rather than adding to it.
    uint32_t lastIdx = 0, sum = 0xFFFF;
    LoadBinFileSum(name, FlashBuf, lastIdx, sum);
    // lastIdx is the index of the last stored byte, so 0x100000 bytes give 0xFFFFF. The byte after
    // them stays 0xFF.
    EXPECT_EQ(lastIdx, 0xFFFFFu);
    const std::string file = ReadFile(name);
    EXPECT_EQ(sum, SumOf(file, 0x100000));
    EXPECT_TRUE(std::equal(FlashBuf, FlashBuf + 0x100000, reinterpret_cast<const uint8_t*>(file.data())));
    EXPECT_EQ(FlashBuf[0x100000], 0xFF);
}

TEST_F(BinLoader, AnEmptyFileStoresNothingAndGivesLastIndexAllOnes) {
    uint32_t lastIdx = 0, sum = 0x1234;
    LoadBinFileSum(WriteFile("empty.bin", ""), FlashBuf, lastIdx, sum);
    // With nothing stored, lastIdx is 0 minus 1 wrapped to all ones, and the sum restarts at 0.
    EXPECT_EQ(lastIdx, 0xFFFFFFFFu);
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(FlashBuf[0], 0xFF);
}

TEST_F(BinLoader, NeverTakesMoreThanTheBufferHolds) {
    const std::string name = MakeBin("fw.bin", 0x10005);
    uint32_t lastIdx = 0;
    LoadBinFile(name, FmWrBuf, lastIdx);
    EXPECT_EQ(lastIdx, FmWrBufSize - 1);
    EXPECT_EQ(FmWrBodyLen, 0) << "the state behind the buffer stays";
    EXPECT_EQ(FmWrBuf[0x1234], static_cast<uint8_t>(ReadFile(name)[0x1234]));
}

TEST_F(BinLoader, AnOffsetNearTheImageEndStoresOnlyWhatFits) {
    const std::string name = MakeBin("tail.bin", 4096);
    uint32_t lastIdx = 0, sum = 0;
    // Only 256 bytes remain after this offset. A 4096-byte file therefore stores 256, and lastIdx
    // 255 counts from the offset.
    LoadBinFileSum(name, BufFromIdx(FlashBuf, FlashBufSize - 256), lastIdx, sum);
    EXPECT_EQ(lastIdx, 255u);
    EXPECT_EQ(sum, SumOf(ReadFile(name), 256));
    EXPECT_EQ(FlashBuf[FlashBufSize - 1], static_cast<uint8_t>(ReadFile(name)[255]));
    // The flash address range stays at 0 to 384 KiB minus one.
    EXPECT_EQ(FlashStartAdr, 0u);
    EXPECT_EQ(FlashEndAdr, 384u * 1024 - 1);
}

TEST_F(BinLoader, AnOffsetAtOrBeyondTheImageEndStoresNothing) {
    const std::string name = MakeBin("off.bin", 4096);
    // One offset at the end, one just past it, and one wrapped far beyond. Each gives lastIdx all
    // ones and a sum of 0.
    for (uint32_t ofs : {FlashBufSize, FlashBufSize + 1, 0xFFFFFFFFu}) {
        uint32_t lastIdx = 0, sum = 1;
        LoadBinFileSum(name, BufFromIdx(FlashBuf, ofs), lastIdx, sum);
        EXPECT_EQ(lastIdx, 0xFFFFFFFFu) << ofs;
        EXPECT_EQ(sum, 0u);
    }
    EXPECT_EQ(FlashStartAdr, 0u);
    EXPECT_EQ(EepBuf[0], 0xFF);
}

TEST_F(BinLoader, AFileAtAnOffsetLandsFromThatIndex) {
    const std::string name = MakeBin("at.bin", 4096);
    uint32_t lastIdx = 0, sum = 0;
    LoadBinFileSum(name, BufFromIdx(FlashBuf, 0x8000), lastIdx, sum);
    // 4096 bytes from 0x8000 fill up to 0x8FFF. The bytes at 0x7FFF and 0x9000 stay 0xFF.
    EXPECT_EQ(lastIdx, 0xFFFu);
    EXPECT_EQ(FlashBuf[0x7FFF], 0xFF);
    EXPECT_EQ(FlashBuf[0x8001], static_cast<uint8_t>(ReadFile(name)[1]));
    EXPECT_EQ(FlashBuf[0x9000], 0xFF);
}

TEST_F(BinLoader, AFileThatCannotBeReadRaisesAnIoError) {
    uint32_t lastIdx = 5, sum = 6;
    EXPECT_THROW(LoadBinFile(PathOf("missing.bin"), FlashBuf, lastIdx), EInOutError);
    EXPECT_THROW(LoadBinFileSum(PathOf("missing.bin"), FlashBuf, lastIdx, sum), EInOutError);
    // A folder fails the same way as a missing file. lastIdx keeps its value because the throw
    // comes before anything is written.
    EXPECT_THROW(LoadBinFileSum(Dir.string(), FlashBuf, lastIdx, sum), EInOutError) << "a folder";
    EXPECT_EQ(lastIdx, 5u);
}

} // namespace
