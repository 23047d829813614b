/*
 * Tests the firmware-file loader and the upgrade that sends the loaded image to a unit block by
 * block. The FmWrFile cases write a built file to a temporary path, load it and check the shared
 * FmWr globals: validity, version, addresses, body length and the unmasked buffer. The FmWrUpgrade
 * cases set those globals directly and start an upgrade on one unit. They drive it with encoded
 * replies through the receive handler, then decode the sent frames to check the block index,
 * masking, padding, gauge, log and end frame.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "CmdFrames.h"
#include "FmWrFileKit.h"
#include "HdlComRx.h"
#include "HdlFmWrUpX.h"
#include "LinkTestKit.h"
#include "PseudoRandom.h"

namespace {
// Each byte is i * 31 + (i >> 8), so bytes 256 apart differ by one and a shifted or swapped byte
// changes the compared image.
std::vector<uint8_t> Image(size_t n) {
    std::vector<uint8_t> img(n);
    for (size_t i = 0; i < n; ++i)
        img[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    return img;
}

class FmWrFile : public LinkTest {
  protected:
    void Load(const std::vector<uint8_t>& bytes) {
        // The temporary file lives only for this scope, so LoadFmWrFile must read all it needs
        // before returning.
        TTempFile file(bytes);
        LoadFmWrFile(file.path.string());
    }
};
} // namespace

TEST_F(FmWrFile, AValidFileGivesItsVersionHeaderAndUnmaskedImage) {
    const std::vector<uint8_t> img = Image(5000);
    // With the start fixed at 0x1000 and 0x400 addresses per block, end 0x1BFF spans three
    // 2048-byte blocks, and the 5000-byte body reaches into the third.
    Load(BuildFmWrFile({"V1.03", 0x1BFF, img}));
    EXPECT_EQ(FmWrValid, 1);
    EXPECT_STREQ(FmWrVersion, "V1.03");
    EXPECT_EQ(FmWrStartAdr, 0x1000);
    EXPECT_EQ(FmWrEndAdr, 0x1BFF);
    EXPECT_EQ(FmWrBodyLen, 5000);
    EXPECT_EQ(std::vector<uint8_t>(FmWrBuf, FmWrBuf + 5000), img);
}

TEST_F(FmWrFile, BrokenFilesAreNotValid) {
    const TFmWrFileSpec good{"V1.03", 0x17FF, Image(4096)};
    struct TCase {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* version; // what FmWrVersion then holds
    };
    std::vector<TCase> cases;
    std::vector<uint8_t> f = BuildFmWrFile(good);
    f.pop_back();
    // Dropping the last byte leaves the header readable, so the version is still read although the
    // file is rejected.
    cases.push_back({"truncated by one byte", f, "V1.03"});
    cases.push_back({"only a header", std::vector<uint8_t>(f.begin(), f.begin() + 30), "V1.03"});
    // Five bytes do not hold the whole magic, so nothing after it is read and the version stays
    // empty.
    cases.push_back({"shorter than the magic", std::vector<uint8_t>(f.begin(), f.begin() + 5), ""});
    f = BuildFmWrFile(good);
    f[0] ^= 1;
    cases.push_back({"bad magic", f, ""});
    f = BuildFmWrFile(good);
    // One flipped body bit leaves the header intact but must fail the file's sum.
    f[4000] ^= 0x10;
    cases.push_back({"bad sum", f, "V1.03"});
    cases.push_back({"end below start", BuildFmWrFile({"V1.03", 0x0FFF, Image(64)}), "V1.03"});
    // (0x9000 - 0x1000) / 0x400 + 1 = 33 blocks, which the loader refuses.
    cases.push_back({"33 blocks", BuildFmWrFile({"V1.03", 0x9000, Image(64)}), "V1.03"});
    // End 0x1800 gives three blocks, but a 4096-byte body fills only two and never reaches the
    // third.
    cases.push_back(
        {"three blocks from a body of two", BuildFmWrFile({"V1.03", 0x1800, Image(4096)}), "V1.03"});
    // End 0x1400 gives two blocks, but a 16-byte body ends inside the first.
    cases.push_back(
        {"two blocks from a body of 16 bytes", BuildFmWrFile({"V1.03", 0x1400, Image(16)}), "V1.03"});
    for (const TCase& c : cases) {
        // Each case starts from cleared globals, so a field left by the previous load cannot make
        // the expectations pass.
        ResetSharedState();
        Load(c.bytes);
        EXPECT_EQ(FmWrValid, 0) << c.what;
        EXPECT_STREQ(FmWrVersion, c.version) << c.what;
    }
    ResetSharedState();
    // End 0x87FF gives (0x87FF - 0x1000) / 0x400 + 1 = 30 blocks, and the 61328-byte body ends
    // inside the thirtieth, past 29 * 2048 = 59392.
    Load(BuildFmWrFile({"V1.03", 0x87FF, Image(61328)}));
    EXPECT_EQ(FmWrValid, 1) << "30 blocks from the largest body that fits the buffer";
    ResetSharedState();
    // End 0x17FF gives two blocks, and 2049 bytes put exactly one byte into the second.
    Load(BuildFmWrFile({"V1.03", 0x17FF, Image(2049)}));
    EXPECT_EQ(FmWrValid, 1) << "a body that reaches into its last block";
    // No reset here: the failed open must itself clear the validity left by the load before it.
    LoadFmWrFile("/nonexistent/ZQ100VYR.FWR");
    EXPECT_EQ(FmWrValid, 0);
}

TEST_F(FmWrFile, AVersionNotStartingWithVLoadsAsNoVersion) {
    // The file stays valid; only the version is dropped when its text does not begin with V.
    Load(BuildFmWrFile({"X1.03", 0x13FF, Image(100)}));
    EXPECT_EQ(FmWrValid, 1);
    EXPECT_EQ(FmWrVersion[0], 0);
}

namespace {
class FmWrUpgrade : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        // From 0x1000 to 0x1FFF is four blocks; the globals are set without reading a file, so
        // these cases test only the sender.
        FmWrValid = 1;
        FmWrStartAdr = 0x1000;
        FmWrEndAdr = 0x1FFF;
        // i ^ (i >> 8) makes every 2048-byte block differ from the others, so a block sent from
        // the wrong offset fails the compare.
        for (uint32_t i = 0; i < FmWrBufSize; ++i)
            FmWrBuf[i] = static_cast<uint8_t>(i ^ (i >> 8));
        // A fixed seed makes the drawn keys and pads repeat from one run to the next.
        SetRandSeed(9);
    }
    // The image bytes a block frame carries, with its key and pad undone.
    static TBytes Recovered(const TBytes& f) {
        // Layout read here: an 8-byte header with the key in bytes 2 and 3, 2048 masked image
        // bytes from offset 8, then the pad from 2056; the key repeats as low, high, low, zero.
        // Example: image byte 5 is f[13] ^ f[2061] ^ f[3].
        const uint8_t k[4] = {f[2], f[3], f[2], 0};
        TBytes out(2048);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = f[8 + i] ^ f[2056 + i] ^ k[i % 4];
        return out;
    }
    void Ack(uint8_t result, uint8_t unit) {
        // One result byte, sealed and line-encoded, is handed to the receive handler as if read
        // from the unit's port.
        const TBytes line = Encode(Reply(0xB7, {result}));
        HdlComRxData(line.data(), static_cast<uint16_t>(line.size()), unit);
    }
};
} // namespace

TEST_F(FmWrUpgrade, BlockCountFollowsTheEndAddress) {
    // With start 0x1000 the count is (end - 0x1000) / 0x400 + 1, so 0x13FF is still one block,
    // 0x1400 begins the second, and 0x8FFF gives 32.
    for (auto [end, blocks] : {std::pair{0x1000, 1}, {0x13FF, 1}, {0x1400, 2}, {0x8FFF, 32}}) {
        FmWrEndAdr = static_cast<uint16_t>(end);
        StartFmWrUpgrade(0);
        EXPECT_EQ(BlkTotal[0], blocks) << std::hex << end;
    }
}

TEST_F(FmWrUpgrade, StartArmsTheUnitAndSendsBlockZero) {
    ComPortName[1] = "COM4";
    win.gauges[1].max = 1; // an earlier step's maximum does not cut the start position
    StartFmWrUpgrade(1);
    EXPECT_EQ(FmWrBusy, 1);
    EXPECT_EQ(FmWrUnitBusy[1], 1);
    EXPECT_EQ(DevLinked[1], 1);
    EXPECT_EQ(PendCmd[1], pcFmWrUpgrade);
    EXPECT_EQ(UnitBusy[1], 1);
    EXPECT_EQ(TimedGauge[1], 0);
    EXPECT_EQ(RxTimeOut[1], 500);
    EXPECT_EQ(BlkCnt[1], 0);
    EXPECT_EQ(BlkTotal[1], 4);
    // Position 2 survives only if the maximum is set to the block total before the position; the
    // earlier maximum of 1 would clamp it.
    EXPECT_EQ(win.gauges[1].pos, 2);
    EXPECT_EQ(win.gauges[1].max, 4);
    // Log lines number units from 1, so unit 1 logs as C2 and names programmer 2.
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"C2 : Start to upgrade programmer 2 firmware......"});
    const TBytes f = LastSentFrame(1);
    // 8 header bytes + 2048 masked image bytes + 2080 pad bytes from offset 2056 + 2 check bytes =
    // 4138.
    ASSERT_EQ(f.size(), 4138u);
    EXPECT_EQ(f[1], 0);
    // Block 0 carries the first 2048 buffer bytes, except that every fourth byte (index 3, 7, ...)
    // comes back as zero.
    EXPECT_EQ(Recovered(f), [] {
        TBytes img(FmWrBuf, FmWrBuf + 2048);
        for (size_t i = 3; i < img.size(); i += 4)
            img[i] = 0;
        return img;
    }());
    // With no valid file the start does nothing: no pending command and no frame on unit 2.
    FmWrValid = 0;
    StartFmWrUpgrade(2);
    EXPECT_EQ(PendCmd[2], 0);
    EXPECT_TRUE(win.ports[2].sent.empty());
}

TEST_F(FmWrUpgrade, BlockFramesCarryTheirImagePartUnderFreshKeysAndPads) {
    // Sending block 3 twice shows that each send draws a new key and pad while the image part
    // stays the same.
    TxFmWrBlk(3, 0);
    const TBytes a = LastSentFrame(0);
    TxFmWrBlk(3, 0);
    const TBytes b = LastSentFrame(0);
    for (const TBytes* f : {&a, &b}) {
        ASSERT_EQ(f->size(), 4138u);
        EXPECT_EQ((*f)[0], 0xB7);
        // Byte 1 is the block index times four, so block 3 gives 12.
        EXPECT_EQ((*f)[1], 12);
        EXPECT_LE((*f)[2] | (*f)[3] << 8, 65524);
        // 0x1020 is 4128, the bytes between the 8-byte header and the check.
        EXPECT_EQ((*f)[6] | (*f)[7] << 8, 0x1020);
        for (size_t i = 2056 + 3; i < 4136; i += 4)
            EXPECT_EQ((*f)[i], 0);
        // The 16-bit check covers bytes 0 to 4135 and is stored low byte first.
        EXPECT_EQ((*f)[4136] | (*f)[4137] << 8, CalcFrmChk16(f->data(), 0, 4135));
    }
    EXPECT_NE(TBytes(a.begin() + 2, a.begin() + 6), TBytes(b.begin() + 2, b.begin() + 6));
    EXPECT_NE(TBytes(a.begin() + 2056, a.end()), TBytes(b.begin() + 2056, b.end()));
    const TBytes img = Recovered(a);
    EXPECT_EQ(img, Recovered(b));
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(img[i], i % 4 == 3 ? 0 : FmWrBuf[6144 + i]) << i;
}

TEST_F(FmWrUpgrade, EveryReplyAdvancesOneBlockAndTheLastEndsWithTheEndFrame) {
    FmWrEndAdr = 0x1400; // two blocks
    StartFmWrUpgrade(0);
    // The first acknowledgement sends block 1, whose index byte is 4.
    Ack(0x00, 0);
    EXPECT_EQ(BlkCnt[0], 1);
    EXPECT_EQ(win.gauges[0].max, 2);
    EXPECT_EQ(win.gauges[0].pos, 2) << "2 + 1 of 2 blocks: the bar never shows more than its maximum";
    EXPECT_EQ(LastSentFrame(0)[1], 4);
    EXPECT_EQ(FmWrUnitBusy[0], 1);
    win.gauges[0].color = TGaugeColor::gcRed;
    // 0x06 also counts as success; acknowledging the last block sends the end frame instead of
    // another block.
    Ack(0x06, 0);
    EXPECT_EQ(win.ports[0].sent.back(), (TBytes{0xC0, 0xBD, 0x00, 0x52, 0x53, 0x00, 0x00, 0x02, 0x00, 0x00,
                                                0x00, 0xCF, 0x53, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Three sends: block 0, block 1 and the end frame.
    EXPECT_EQ(win.ports[0].sent.size(), 3u);
    EXPECT_EQ(FmWrUnitBusy[0], 0);
    EXPECT_EQ(UnitBusy[0], 0);
    EXPECT_EQ(PendCmd[0], pcNone);
    EXPECT_EQ(win.gauges[0].pos, win.gauges[0].max);
    // The red set before the last reply is replaced by blue on success.
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcBlue);
    EXPECT_EQ(LogTexts().back(), "C1 : Firmware 1 Upgrade Completed!");
}

TEST_F(FmWrUpgrade, AOneByteResultOtherThanSuccessEndsTheUpgradeAsFailedWithoutTheEndFrame) {
    for (const auto& [code, text] : {std::pair{0x2C, "Flash Memory Error!"},
                                     {0x15, "Command Execute Failed!"},
                                     {0x10, "Opertaion Failed! Error Code : 016/0x10."}}) {
        // The record is cleared so the count below holds only this start's block 0.
        win.ports[0].sent.clear();
        FmWrEndAdr = 0x1400; // two blocks
        StartFmWrUpgrade(0);
        Ack(static_cast<uint8_t>(code), 0);
        EXPECT_EQ(win.ports[0].sent.size(), 1u) << "neither the next block nor the end frame";
        EXPECT_EQ(FmWrUnitBusy[0], 0) << "the re-search after upgrades need not wait for it";
        EXPECT_EQ(UnitBusy[0], 0);
        EXPECT_EQ(PendCmd[0], pcNone);
        EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
        EXPECT_EQ(win.gauges[0].pos, win.gauges[0].max);
        EXPECT_EQ(LogTexts().back(), std::string("C1 : ") + text);
    }
}

TEST_F(FmWrUpgrade, SuccessCodesAndRepliesThatFailTheirCheckAdvanceTheUpgrade) {
    FmWrEndAdr = 0x1C00; // four blocks
    StartFmWrUpgrade(0);
    Ack(0x00, 0);
    Ack(0x06, 0);
    // A reply that fails its check advances like a success, though its code 0x2C would otherwise
    // end the upgrade: after 0x00, 0x06 and this one, block 3 (index byte 12) is the last sent.
    TBytes badCheck = Reply(0xB7, {0x2C});
    badCheck.back() ^= 0xFF;
    const TBytes line = Encode(badCheck);
    HdlComRxData(line.data(), static_cast<uint16_t>(line.size()), 0);
    EXPECT_EQ(BlkCnt[0], 3);
    EXPECT_EQ(FmWrUnitBusy[0], 1);
    EXPECT_EQ(LastSentFrame(0)[1], 12);
}

TEST_F(FmWrUpgrade, TheGaugeMovesOneStepForEveryAcknowledgedBlock) {
    FmWrEndAdr = 0x2FFF; // eight blocks: every position below the maximum shows
    StartFmWrUpgrade(3);
    ASSERT_EQ(win.gauges[3].max, 8);
    const int32_t start = win.gauges[3].pos;
    // The loop stops while start + acked is still below the maximum of 8, so no expected position
    // is clamped.
    for (int acked = 1; acked < 8 - start; ++acked) {
        Ack(0x00, 3);
        EXPECT_EQ(win.gauges[3].pos, start + acked) << acked << " blocks acknowledged";
    }
}

TEST_F(FmWrUpgrade, ABlockPastTheFileBodyCarries0xFF) {
    struct Case {
        uint32_t bodyLen;
        uint16_t endAdr;
    };
    // The body rounded up to 16 bytes is what the file holds decoded; every image byte after it is erased
    // flash.
    for (const Case c : {Case{2049, 0x17FF}, Case{100, 0x13FF}, Case{4100, 0x1BFF}}) {
        SCOPED_TRACE(c.bodyLen);
        const std::vector<uint8_t> img = Image(c.bodyLen);
        {
            TTempFile file(BuildFmWrFile({"V1.03", c.endAdr, img}));
            LoadFmWrFile(file.path.string());
        }
        ASSERT_EQ(FmWrValid, 1);
        // Rounds the body up to a multiple of 16: 2049 gives 2064, 100 gives 112 and 4100 gives
        // 4112.
        const uint32_t padded = (c.bodyLen + 15u) & ~15u;
        StartFmWrUpgrade(0);
        // Each pass checks the block just sent, then acknowledges it so the next one goes out; the
        // last acknowledgement sends the end frame.
        for (uint16_t b = 0; b < BlkTotal[0]; ++b) {
            const TBytes got = Recovered(LastSentFrame(0));
            for (uint32_t i = 0; i < 2048; ++i) {
                const uint32_t k = b * 2048u + i;
                // For 2049 bytes, image bytes 2049 to 2063 are 0 inside the padded body, and from
                // 2064 on they are 0xFF.
                const uint8_t plain = k < c.bodyLen ? img[k] : k < padded ? 0 : 0xFF;
                ASSERT_EQ(got[i], i % 4 == 3 ? 0 : plain) << "block " << b << " byte " << i;
            }
            Ack(0x00, 0);
        }
        EXPECT_EQ(LogTexts().back(), "C1 : Firmware 1 Upgrade Completed!");
    }
}
