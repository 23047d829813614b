// The hex views of the code and data-flash images and the image checksums.
#include <cstring>

#include "Crc16.h"
#include "DefFlags.h"
#include "FrameCodec.h"
#include "MainWindowFixture.h"
#include "StrFmt.h"

namespace {

// "123456789": CRC-16/CCITT from 0xFFFF 0x29B1, byte sum 0x1DD.
constexpr char Digits[] = "123456789";
constexpr uint16_t DigitsCrc = 0x29B1;
constexpr uint32_t DigitsSum = 0x1DD;

class HexView : public MainWindow {
  protected:
    TQuorinVyrPrg& StartWithDigits() {
        TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
        std::memcpy(FlashBuf, Digits, 9);
        FlashStartAdr = 0;
        FlashEndAdr = 8;
        for (int i = 0; i < 8; ++i)
            CfgBuf[i] = static_cast<uint8_t>(0xA0 + i);
        EepSize = 32;
        EepStartAdr = 0xA0000000;
        std::memset(EepBuf, 0x5A, 32);
        return w;
    }

    // The CRC of the digits followed by more bytes, in one run over a contiguous copy.
    static uint16_t CrcOfDigitsAnd(std::initializer_list<std::pair<const uint8_t*, size_t>> parts) {
        std::vector<uint8_t> all(Digits, Digits + 9);
        for (const auto& [bytes, n] : parts)
            all.insert(all.end(), bytes, bytes + n);
        return CalcCrc16Ccitt(all.data(), 0xFFFF, static_cast<uint32_t>(all.size()));
    }

    std::vector<std::string> LastLines(size_t n) const {
        const auto lines = LogLines();
        return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
    }
};

TEST_F(HexView, AnImageWithoutOptionBytesOrEepDataHasEqualChipAndCodeChecksums) {
    TQuorinVyrPrg& w = StartWithDigits();
    w.CalcImgChkSum();
    EXPECT_EQ(FlashCrc16, DigitsCrc);
    EXPECT_EQ(AllDataCrc16, DigitsCrc);
    EXPECT_EQ(FlashAcc32, DigitsSum);
    EXPECT_EQ(FlashAcc16, DigitsSum);
    EXPECT_EQ(FlashChk16, CalcFrmChk16(FlashBuf, 0, 8));
    EXPECT_EQ(OpbEditable, 1);
    EXPECT_EQ(ChkSumReady, 5);
    EXPECT_FALSE(w.ChkBoxPrgDF->Checked());
    EXPECT_EQ(LastLines(8), (std::vector<std::string>{
                                "",
                                "> 09:05:07 Chip NVM Data Start Address = 0x00000000.",
                                "> 09:05:07 Chip Code Flash Start Address = 0x00000000.",
                                "> 09:05:07 Chip Code Flash End Address  = 0x00000008.",
                                "",
                                "> 09:05:07 Chip Code Flash CRC16 CheckSum = 0x29B1",
                                "> 09:05:07 Chip All Data CRC16 CheckSum   = 0x29B1",
                                "> 09:05:07 Chip Code Flash ACC32 CheckSum = 0x000001DD.",
                            }));
    EXPECT_EQ(w.StatusBar1->PanelText(0), "Chip CheckSum: 0x29B1");
    EXPECT_EQ(w.StatusBar1->PanelText(1), "Code CheckSum: 0x29B1");
}

TEST_F(HexView, LoadedOptionBytesOrACustomerPartJoinTheChipChecksumAndLockTheEditors) {
    for (const char* name : {"", "FM33LR023B-KELMA"}) {
        window.reset();
        ResetSharedState();
        TQuorinVyrPrg& w = StartWithDigits();
        CfgLoaded = name[0] == 0;
        ChipName = name;
        w.CalcImgChkSum();
        SCOPED_TRACE(name);
        EXPECT_EQ(FlashCrc16, DigitsCrc);
        EXPECT_EQ(AllDataCrc16, CrcOfDigitsAnd({{CfgBuf, 8}}));
        EXPECT_NE(AllDataCrc16, DigitsCrc);
        EXPECT_EQ(OpbEditable, 0);
    }
}

TEST_F(HexView, LoadedEepDataJoinsTheChipChecksumAndChecksTheDataFlashBoxes) {
    TQuorinVyrPrg& w = StartWithDigits();
    EepLoaded = 1;
    w.CalcImgChkSum();
    EXPECT_EQ(AllDataCrc16, CrcOfDigitsAnd({{EepBuf, 32}}));
    EXPECT_TRUE(w.ChkBoxPrgDF->Checked());
    EXPECT_TRUE(w.ChkBoxErsDF->Checked());
}

TEST_F(HexView, ARefilledEepViewWithDataFlashProgrammingOnTakesTheWholeEepImage) {
    TQuorinVyrPrg& w = StartWithDigits();
    ChipName = "FM33FH045-KELMA";
    w.CalcImgChkSum();
    ASSERT_EQ(AllDataCrc16, CrcOfDigitsAnd({{CfgBuf, 8}})) << "customer part";
    w.ChkBoxPrgDF->SetChecked(true);
    w.FillEepView();
    EXPECT_EQ(AllDataCrc16, CrcOfDigitsAnd({{EepBuf, 32}})) << "option bytes only when loaded";
    EXPECT_EQ(EepChk16, CalcFrmChk16(EepBuf, 0, 31));
    EXPECT_EQ(EepAcc16, 32 * 0x5A);
    EXPECT_EQ(w.StatusBar1->PanelText(0), StrFmt("Chip CheckSum: 0x%04X", AllDataCrc16));
    EXPECT_EQ(w.StatusBar1->PanelText(1), "Code CheckSum: 0x29B1");
    EXPECT_EQ(LastLines(1)[0], StrFmt("> 09:05:07 Chip All Data CRC16 CheckSum   = 0x%04X", AllDataCrc16));
    CfgLoaded = 1;
    w.FillEepView();
    EXPECT_EQ(AllDataCrc16, CrcOfDigitsAnd({{CfgBuf, 8}, {EepBuf, 32}}));
}

TEST_F(HexView, TheDataFlashBoxesFollowTheEepContentWhenNoEepDataWasLoaded) {
    TQuorinVyrPrg& w = StartWithDigits();
    std::memset(EepBuf, 0xFF, 32);
    w.ChkBoxPrgDF->SetChecked(true);
    w.ChkBoxErsDF->SetChecked(true);
    w.FillEepView();
    EXPECT_FALSE(w.ChkBoxPrgDF->Checked());
    EXPECT_FALSE(w.ChkBoxErsDF->Checked());
    EXPECT_TRUE(w.TabSheetEEP->TabVisible());
    EepBuf[31] = 0xFE;
    w.FillEepView();
    EXPECT_TRUE(w.ChkBoxPrgDF->Checked());
    EXPECT_TRUE(w.ChkBoxErsDF->Checked());
    EXPECT_EQ(w.EEPDataView->RowCount(), 3);
    EXPECT_EQ(w.EEPDataView->Cell(0, 2), "0xA0000010");
    EXPECT_EQ(w.EEPDataView->Cell(16, 2), "FE");
}

TEST_F(HexView, TheFlashViewShowsSixteenBytesARowWithAddressAndText) {
    TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
    FlashStartAdr = 0;
    FlashEndAdr = 0x7FFF;
    const uint8_t row[16] = {0x7F, 0x80, 0x1F, 0x20, 'A',  'z',  0x00, 0xFF,
                             0xC0, 0xDB, '~',  '0',  0x0A, 0x0D, 0xAB, 0x5C};
    std::memcpy(FlashBuf + 0x7FF0, row, 16);
    w.FillFlashView();
    ASSERT_EQ(w.HexViewer->RowCount(), 2049);
    EXPECT_EQ(w.HexViewer->Cell(0, 1), "0x00000000");
    EXPECT_EQ(w.HexViewer->Cell(1, 1), "FF");
    EXPECT_EQ(w.HexViewer->Cell(0, 2048), "0x00007FF0");
    const char* const bytes[16] = {"7F", "80", "1F", "20", "41", "7A", "00", "FF",
                                   "C0", "DB", "7E", "30", "0A", "0D", "AB", "5C"};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(w.HexViewer->Cell(c + 1, 2048), bytes[c]) << c;
    EXPECT_EQ(w.HexViewer->Cell(17, 2048), "\x7F.. Az....~0...\\");
    EXPECT_EQ(w.HexViewer->Cell(1, 0), "  0") << "the header row stays";
}

TEST_F(HexView, AReadBackImageIsLoggedWithoutTouchingTheImageChecksums) {
    for (uint16_t lang : {platform::LANGID_EN_US, platform::LANGID_ZH_CN}) {
        window.reset();
        ResetSharedState();
        TQuorinVyrPrg& w = Start({}, lang);
        std::memcpy(FlashBuf, Digits, 9);
        FlashEndAdr = 8;
        FlashCrc16 = AllDataCrc16 = 0x1111;
        FlashAcc32 = 7;
        w.ShowRdCodeChk();
        const std::vector<std::string> expected =
            lang == platform::LANGID_EN_US
                ? std::vector<std::string>{"", "> 09:05:07 Read Chip Code Flash CRC16 CheckSum = 0x29B1",
                                           "> 09:05:07 Read Chip Code Flash ACC32 CheckSum = 0x01DD"}
                : std::vector<std::string>{"", "> 09:05:07 读取芯片不带配置字校验和(CRC16) = 0x29B1",
                                           "> 09:05:07 读取芯片不带配置字校验和(ACC32) = 0x000001DD"};
        EXPECT_EQ(LastLines(3), expected);
        EXPECT_EQ(FlashCrc16, 0x1111);
        EXPECT_EQ(AllDataCrc16, 0x1111);
        EXPECT_EQ(FlashAcc32, 7u);
        EXPECT_EQ(w.HexViewer->Cell(9, 1), "39");
        EXPECT_EQ(w.HexViewer->Cell(17, 1), "123456789");
    }
}

TEST_F(HexView, ARefreshFillsBothViewsAndBringsTheSettingsPageToTheFront) {
    TQuorinVyrPrg& w = StartWithDigits();
    w.ViewPageCtrl->SetActivePage(w.TabSheetFlash);
    w.RefreshImgViews();
    EXPECT_EQ(w.ViewPageCtrl->ActivePageIndex(), 0);
    EXPECT_EQ(w.HexViewer->RowCount(), 2);
    EXPECT_EQ(w.EEPDataView->RowCount(), 3);
    EXPECT_EQ(ChkSumReady, 5);
}

} // namespace
