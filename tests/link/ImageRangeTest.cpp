/*
 * Tests TrimFlashImage, which looks for the last byte of FlashBuf that is not 0xFF within
 * FlashSizeKB and the buffer, and sets FlashPageCnt and FlashEndAdr to the end of its 256-byte
 * page, with 16 pages as the least in the cases shown.
 */
#include "ImageRange.h"
#include "LinkTestKit.h"

namespace {

class ImageRangeTest : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        std::fill(std::begin(FlashBuf), std::end(FlashBuf), 0xFF);
        FlashSizeKB = 64;
    }
};

TEST_F(ImageRangeTest, TrimEndsAtThePageOfTheLastUsedByte) {
    struct Case {
        int32_t lastUsed; // -1: image all 0xFF
        uint16_t pages;
        uint32_t end;
    };
    // Example: byte 0x1234 lies in page 0x12, so 0x13 = 19 pages end at 0x12FF.
    const Case cases[] = {
        {-1, 16, 0xFFF}, // never fewer than the first 4096 bytes
        {0x10, 16, 0xFFF},    {0x1000, 17, 0x10FF},
        {0x1234, 19, 0x12FF}, {64 * 1024 - 1, 256, 0xFFFF}, // last flash byte used: whole chip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastUsed);
        std::fill(std::begin(FlashBuf), std::end(FlashBuf), 0xFF);
        if (c.lastUsed >= 0) FlashBuf[c.lastUsed] = 0x00;
        TrimFlashImage();
        EXPECT_EQ(FlashPageCnt, c.pages);
        EXPECT_EQ(FlashEndAdr, c.end);
    }
}

TEST_F(ImageRangeTest, BytesBehindTheChipsFlashAreNotLookedAt) {
    FlashBuf[64 * 1024] = 0x00;
    TrimFlashImage();
    EXPECT_EQ(FlashPageCnt, 16);
}

TEST_F(ImageRangeTest, AFlashSizeBeyondTheBufferIsScannedFromTheBuffersEnd) {
    FlashSizeKB = 4096;
    // The buffer's last byte is used, so the scan must start there rather than at 4096 KiB.
    FlashBuf[FlashBufSize - 1] = 0;
    TrimFlashImage();
    EXPECT_EQ(FlashPageCnt, FlashBufSize / 256);
    EXPECT_EQ(FlashEndAdr, FlashBufSize - 1);
}

} // namespace
