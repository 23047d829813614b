// The image checksums, their log lines and status texts, each over a fixture with known sums (the
// digits) and over a longer patterned image; the continued CRCs are checked against one run over
// the same bytes laid end to end.
#include <cstring>

#include "Crc16.h"
#include "DefFlags.h"
#include "FrameCodec.h"
#include "MainWindowFixture.h"
#include "StrFmt.h"

namespace {

using TBytes = std::vector<uint8_t>;

// "123456789": CRC-16/CCITT from 0xFFFF 0x29B1, byte sum 0x1DD.
const TBytes Digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
constexpr uint16_t DigitsCrc = 0x29B1;
constexpr uint32_t DigitsSum = 0x1DD;

// Byte i is the low eight bits of i*7, so byte 37 is 259 mod 256 = 0x03; since 7 is odd, each
// 256-byte block holds every byte value once.
TBytes Pattern(uint32_t n) {
    TBytes image(n);
    for (uint32_t i = 0; i < n; ++i)
        image[i] = static_cast<uint8_t>(i * 7);
    return image;
}

class ImageSums : public MainWindow {
  protected:
    // A fresh window over `image` at address 0, option bytes 0xA0..0xA7 (not loaded) and `eepSize`
    // bytes of `eepFill` (not loaded), with an empty log.
    TQuorinVyrPrg& StartWith(const TBytes& image, const char* chip, uint32_t eepSize = 32,
                             uint8_t eepFill = 0x5A, uint16_t lang = platform::LANGID_EN_US) {
        // The previous window and shared state are dropped first, so the globals set by one loop
        // case do not carry into the next.
        window.reset();
        ResetSharedState();
        TQuorinVyrPrg& w = Start({}, lang);
        // The image must fit FlashBuf; the end address is inclusive, so the nine digits span 0 to
        // 8.
        std::memcpy(FlashBuf, image.data(), image.size());
        FlashStartAdr = 0;
        FlashEndAdr = static_cast<uint32_t>(image.size() - 1);
        ChipName = chip;
        for (int i = 0; i < 8; ++i)
            CfgBuf[i] = static_cast<uint8_t>(0xA0 + i);
        EepSize = eepSize;
        EepStartAdr = 0xA0000000;
        std::memset(EepBuf, eepFill, eepSize);
        // Start writes log lines of its own; clearing them leaves LogLines holding only what the
        // call under test writes.
        EXPECT_TRUE(ClearLog());
        return w;
    }

    // The CRC of the image followed by more bytes, in one run over a contiguous copy.
    static uint16_t CrcOf(const TBytes& image,
                          std::initializer_list<std::pair<const uint8_t*, size_t>> parts = {}) {
        // Copies the image and appends each part in order, then runs CRC-16/CCITT from 0xFFFF once
        // over the whole buffer; this gives the value the code's continued CRC over separate
        // buffers must match.
        TBytes all = image;
        for (const auto& [bytes, n] : parts)
            all.insert(all.end(), bytes, bytes + n);
        return CalcCrc16Ccitt(all.data(), 0xFFFF, static_cast<uint32_t>(all.size()));
    }
};

TEST_F(ImageSums, TheKnownImageHasItsKnownSums) {
    StartWith(Digits, "").CalcImgChkSum();
    EXPECT_EQ(CrcOf(Digits), DigitsCrc);
    EXPECT_EQ(FlashCrc16, DigitsCrc);
    // 0x1DD fits in 16 bits, so the 32-bit and 16-bit sums are equal here.
    EXPECT_EQ(FlashAcc32, DigitsSum);
    EXPECT_EQ(FlashAcc16, DigitsSum);
}

TEST_F(ImageSums, ChecksumsFollowTheOptionByteAndDataFlashRules) {
    const TBytes big = Pattern(4096);
    // Across these cases, data flash joins the all-data sum only when EepLoaded is set, and then
    // both data-flash boxes are checked; option bytes join when CfgLoaded is set or the chip is a
    // customer part, and OpbEditable is 1 exactly when they do not join.
    const struct {
        const TBytes& image;
        uint32_t eepSize;
        const char* chip;
        uint8_t cfgLoaded, eepLoaded;
        bool withCfg, withEep; // what the all-data sum takes after the image
        uint8_t opbEditable;
        bool boxes;
    } cases[] = {
        {big, 2048, "FM33LC046N", 0, 0, false, false, 1, false},
        {big, 2048, "FM33LC046N", 1, 0, true, false, 0, false},
        {big, 2048, "FM33LR023B-KELMA", 0, 0, true, false, 0, false},
        {big, 2048, "FM33LC046N", 0, 1, false, true, 1, true},
        {big, 2048, "FM33FR053-KELMA", 0, 1, true, true, 0, true},
        {Digits, 32, "", 0, 0, false, false, 1, false},
        {Digits, 32, "", 1, 0, true, false, 0, false},
        {Digits, 32, "FM33LR023B-KELMA", 0, 0, true, false, 0, false},
        {Digits, 32, "", 0, 1, false, true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.size() << " bytes, " << c.chip << " cfg "
                                        << int(c.cfgLoaded) << " eep " << int(c.eepLoaded));
        TQuorinVyrPrg& w = StartWith(c.image, c.chip, c.eepSize);
        CfgLoaded = c.cfgLoaded;
        EepLoaded = c.eepLoaded;
        w.CalcImgChkSum();
        const uint16_t cfgCrc = CrcOf(c.image, {{CfgBuf, 8}});
        // The expected all-data CRC runs over the image, then the option bytes, then the data
        // flash, taking whichever of the two the case includes.
        const uint16_t all = c.withEep ? (c.withCfg ? CrcOf(c.image, {{CfgBuf, 8}, {EepBuf, c.eepSize}})
                                                    : CrcOf(c.image, {{EepBuf, c.eepSize}}))
                                       : (c.withCfg ? cfgCrc : CrcOf(c.image));
        const uint32_t last = static_cast<uint32_t>(c.image.size() - 1);
        EXPECT_EQ(FlashCrc16, CrcOf(c.image));
        EXPECT_EQ(AllDataCrc16, all);
        EXPECT_EQ(AllDataCrc16 != FlashCrc16, c.withCfg || c.withEep);
        EXPECT_EQ(OpbEditable, c.opbEditable);
        EXPECT_EQ(w.ChkBoxPrgDF->Checked(), c.boxes);
        EXPECT_EQ(w.ChkBoxErsDF->Checked(), c.boxes);
        // The frame checksum and the 32-bit sum cover the inclusive range 0 to last, and the
        // 16-bit sum is the low half of the 32-bit one.
        EXPECT_EQ(FlashChk16, CalcFrmChk16(FlashBuf, 0, last));
        EXPECT_EQ(FlashAcc32, CalcAcc32(FlashBuf, 0, last));
        EXPECT_EQ(FlashAcc16, static_cast<uint16_t>(FlashAcc32));
        EXPECT_EQ(ChkSumReady, 5);
    }
}

TEST_F(ImageSums, ChecksumsAreLoggedAndShownInTheStatusBarInEitherLanguage) {
    const TBytes big = Pattern(1024);
    const struct {
        const TBytes& image;
        uint32_t cfgStart;
        uint16_t crc;
        uint32_t acc;
    } cases[] = {
        {Digits, 0, DigitsCrc, DigitsSum},
        {big, 0x1FFFFC00, CrcOf(big), CalcAcc32(big.data(), 0, 1023)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image.size());
        TQuorinVyrPrg& w = StartWith(c.image, "");
        CfgStartAdr = c.cfgStart;
        w.CalcImgChkSum();
        // Blank entries separate the address block from the sum block, and the end-address label
        // has two spaces so that the equals signs line up.
        EXPECT_EQ(LogLines(), (std::vector<std::string>{
                                  "",
                                  StrFmt("> 09:05:07 Chip NVM Data Start Address = 0x%08X.", c.cfgStart),
                                  "> 09:05:07 Chip Code Flash Start Address = 0x00000000.",
                                  StrFmt("> 09:05:07 Chip Code Flash End Address  = 0x%08X.",
                                         static_cast<unsigned>(c.image.size() - 1)),
                                  "",
                                  StrFmt("> 09:05:07 Chip Code Flash CRC16 CheckSum = 0x%04X", c.crc),
                                  StrFmt("> 09:05:07 Chip All Data CRC16 CheckSum   = 0x%04X", c.crc),
                                  StrFmt("> 09:05:07 Chip Code Flash ACC32 CheckSum = 0x%08X.", c.acc),
                              }));
        EXPECT_EQ(w.StatusBar1->PanelText(0), StrFmt("Chip CheckSum: 0x%04X", c.crc));
        EXPECT_EQ(w.StatusBar1->PanelText(1), StrFmt("Code CheckSum: 0x%04X", c.crc));
        // Switching language and running the sums again writes the code panel in Chinese.
        ASSERT_TRUE(ChooseItem(w.Chinese1));
        w.CalcImgChkSum();
        EXPECT_EQ(w.StatusBar1->PanelText(1), StrFmt("代码数据校验和: 0x%04X", c.crc));
    }
}

TEST_F(ImageSums, ARefilledDataFlashViewWithProgrammingOnTakesTheWholeDataFlashImage) {
    const TBytes big = Pattern(256);
    const struct {
        const TBytes& image;
        const char* chip; // a customer part: option bytes in the sum only when loaded
        uint32_t eepSize;
        uint8_t eepFill;
        // The data-flash sum is the byte count times the fill: 256 * 0x11 = 0x1100 and 32 * 0x5A =
        // 0xB40.
        uint16_t eepAcc16;
    } cases[] = {
        {big, "FM33FR053-KELMA", 256, 0x11, 0x1100},
        {Digits, "FM33FH045-KELMA", 32, 0x5A, 32 * 0x5A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        TQuorinVyrPrg& w = StartWith(c.image, c.chip, c.eepSize, c.eepFill);
        w.CalcImgChkSum();
        // Before the refill, the customer part puts the option bytes into the sum even though they
        // are not loaded.
        ASSERT_EQ(AllDataCrc16, CrcOf(c.image, {{CfgBuf, 8}})) << "customer part";
        w.ChkBoxPrgDF->SetChecked(true); // hidden (no chip was chosen): set as a project load sets it
        ASSERT_TRUE(ClearLog());
        // With the programming box checked, the refill puts the whole data-flash buffer into the
        // all-data sum although EepLoaded is unset, drops the unloaded option bytes, logs only the
        // all-data line and leaves the code panel at the flash CRC.
        w.FillEepView();
        EXPECT_EQ(AllDataCrc16, CrcOf(c.image, {{EepBuf, c.eepSize}})) << "option bytes only when loaded";
        EXPECT_EQ(EepChk16, CalcFrmChk16(EepBuf, 0, c.eepSize - 1));
        EXPECT_EQ(EepAcc16, c.eepAcc16);
        EXPECT_EQ(LogLines(),
                  (std::vector<std::string>{
                      "", StrFmt("> 09:05:07 Chip All Data CRC16 CheckSum   = 0x%04X", AllDataCrc16)}));
        EXPECT_EQ(w.StatusBar1->PanelText(0), StrFmt("Chip CheckSum: 0x%04X", AllDataCrc16));
        EXPECT_EQ(w.StatusBar1->PanelText(1), StrFmt("Code CheckSum: 0x%04X", CrcOf(c.image)));
        // Once loaded, the option bytes go back in between the image and the data flash.
        CfgLoaded = 1;
        w.FillEepView();
        EXPECT_EQ(AllDataCrc16, CrcOf(c.image, {{CfgBuf, 8}, {EepBuf, c.eepSize}}));
    }
}

TEST_F(ImageSums, AReadBackImageIsLoggedAndBecomesTheImageTheChecksumsSum) {
    const TBytes big = Pattern(512);
    const struct {
        const TBytes& image;
        uint16_t lang;
        // The English ACC32 line pads to four hex digits and the Chinese one to eight, so the
        // digits' sum 0x1DD reads 0x01DD and 0x000001DD.
        const char *crcLine, *accLine;
        int rows;
        const char *ninthByte, *firstText;
    } cases[] = {
        {Digits, platform::LANGID_EN_US, "> 09:05:07 Read Chip Code Flash CRC16 CheckSum = 0x%04X",
         "> 09:05:07 Read Chip Code Flash ACC32 CheckSum = 0x%04X", 1, "39", "123456789"},
        {Digits, platform::LANGID_ZH_CN, "> 09:05:07 读取芯片不带配置字校验和(CRC16) = 0x%04X",
         "> 09:05:07 读取芯片不带配置字校验和(ACC32) = 0x%08X", 1, "39", "123456789"},
        {big, platform::LANGID_EN_US, "> 09:05:07 Read Chip Code Flash CRC16 CheckSum = 0x%04X",
         "> 09:05:07 Read Chip Code Flash ACC32 CheckSum = 0x%04X", 32, "38", ".....#*18?FMT[bi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.size() << " bytes, language " << c.lang);
        TQuorinVyrPrg& w = StartWith(c.image, "", 32, 0x5A, c.lang);
        // Stale sums are set first so that the expectations show ShowRdCodeChk recomputing them
        // from FlashBuf.
        FlashCrc16 = AllDataCrc16 = 0x1111;
        FlashAcc32 = 7;
        w.ShowRdCodeChk();
        const uint32_t last = static_cast<uint32_t>(c.image.size() - 1);
        const uint32_t acc = CalcAcc32(FlashBuf, 0, last);
        EXPECT_EQ(LogLines(),
                  (std::vector<std::string>{"", StrFmt(c.crcLine, CrcOf(c.image)), StrFmt(c.accLine, acc)}));
        EXPECT_EQ(FlashCrc16, CrcOf(c.image));
        EXPECT_EQ(AllDataCrc16, CrcOf(c.image)) << "no option bytes, no data flash loaded";
        EXPECT_EQ(FlashAcc32, acc);
        EXPECT_EQ(FlashAcc16, static_cast<uint16_t>(acc));
        EXPECT_EQ(ChkSumReady, 5);
        EXPECT_EQ(w.StatusBar1->PanelText(0),
                  StrFmt(c.lang == platform::LANGID_EN_US ? "Chip CheckSum: 0x%04X" : "芯片总校验和: 0x%04X",
                         CrcOf(c.image)));
        EXPECT_EQ(
            w.StatusBar1->PanelText(1),
            StrFmt(c.lang == platform::LANGID_EN_US ? "Code CheckSum: 0x%04X" : "代码数据校验和: 0x%04X",
                   CrcOf(c.image)));
        // The hex view has one row more than the data rows, with 16 bytes per data row: 9 bytes
        // give one row and 512 give 32.
        EXPECT_EQ(w.HexViewer->RowCount(), c.rows + 1);
        // Column 9 holds byte 8, which is '9' = 0x39 in the digits and 8*7 = 56 = 0x38 in the
        // pattern; column 17 shows the row as text with unprintable bytes as dots, so pattern
        // bytes 0, 7, 14, 21 and 28 print as dots and 35 prints as '#'.
        EXPECT_EQ(w.HexViewer->Cell(9, 1), c.ninthByte);
        EXPECT_EQ(w.HexViewer->Cell(17, 1), c.firstText);
    }
}

} // namespace
