// Hex views, image checksums, the serial-number advance and the window services the lower layers
// call.
#include <cstring>

#include "Crc16.h"
#include "DefFlags.h"
#include "FrameCodec.h"
#include "LanguagSX.h"
#include "MainWindowFixture.h"
#include "StrFmt.h"

namespace {

class HexViews : public MainWindow {
  protected:
    TQuorinVyrPrg& StartWithImage(uint32_t flashBytes) {
        TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
        FlashStartAdr = 0;
        FlashEndAdr = flashBytes - 1;
        for (uint32_t i = 0; i < flashBytes; ++i)
            FlashBuf[i] = static_cast<uint8_t>(i * 7);
        ChipName = "FM33LC046N";
        w.ClearInformation1Click();
        return w;
    }
};

TEST_F(HexViews, CodeViewShowsAddressBytesAndTextRowsOfTheRange) {
    TQuorinVyrPrg& w = StartWithImage(32 * 1024);
    FlashBuf[0] = 0x7F;
    FlashBuf[1] = 0x80;
    FlashBuf[2] = 0x1F;
    FlashBuf[3] = 0x20;
    FlashBuf[4] = 'A';
    w.FillFlashView();
    EXPECT_EQ(w.HexViewer->RowCount(), 2048 + 1);
    EXPECT_EQ(w.HexViewer->Cell(1, 0), "  0") << "the header row stays";
    EXPECT_EQ(w.HexViewer->Cell(0, 1), "0x00000000");
    EXPECT_EQ(w.HexViewer->Cell(1, 1), "7F");
    EXPECT_EQ(w.HexViewer->Cell(2, 1), "80");
    EXPECT_EQ(w.HexViewer->Cell(17, 1).substr(0, 5), "\x7F.. A");
    EXPECT_EQ(w.HexViewer->Cell(0, 2048), "0x00007FF0");
}

TEST_F(HexViews, AViewKeepsTheBytesOfItsFillUntilTheNextFill) {
    TQuorinVyrPrg& w = StartWithImage(4096 + 8); // a last row of 8 bytes
    w.FillFlashView();
    const std::string before = w.HexViewer->Cell(5, 3), lastText = w.HexViewer->Cell(17, 257);
    std::memset(FlashBuf, 0x41, 8192);
    EXPECT_EQ(w.HexViewer->Cell(5, 3), before) << "the image changed, the view did not";
    EXPECT_EQ(w.HexViewer->Cell(17, 257), lastText);
    EXPECT_EQ(lastText.size(), 8u);
    EXPECT_EQ(w.HexViewer->Cell(9, 257), "") << "no byte beyond the range";
    EXPECT_EQ(w.HexViewer->Cell(18, 1), "");
    w.FillFlashView();
    EXPECT_EQ(w.HexViewer->Cell(5, 3), "41");
    EXPECT_EQ(w.HexViewer->Cell(17, 257), "AAAAAAAA");
    w.HexViewer->SetRowCount(1);
    EXPECT_EQ(w.HexViewer->Cell(5, 3), "");
    EXPECT_EQ(w.HexViewer->Cell(1, 0), "  0") << "the header row stays";
}

TEST_F(HexViews, CodeViewOfTheWholeImageBufferStaysWithinIt) {
    TQuorinVyrPrg& w = StartWithImage(16);
    FlashEndAdr = 0x1FFFFF;
    w.FillFlashView();
    EXPECT_EQ(w.HexViewer->RowCount(), 131072 + 1);
    EXPECT_EQ(w.HexViewer->Cell(0, 131072), "0x001FFFF0");
    FlashEndAdr = 0x2FFFFF; // a range beyond the buffer shows only what the buffer holds
    w.FillFlashView();
    EXPECT_EQ(w.HexViewer->RowCount(), 131072 + 1);
}

TEST_F(HexViews, ImageChecksumsFollowTheOptionByteAndDataFlashRules) {
    TQuorinVyrPrg& w = StartWithImage(4096);
    EepSize = 2048;
    std::memset(EepBuf, 0x5A, EepSize);
    for (int i = 0; i < 8; ++i)
        CfgBuf[i] = static_cast<uint8_t>(0xA0 + i);
    const uint16_t code = CalcCrc16Ccitt(FlashBuf, 0xFFFF, 4096);
    const uint16_t withCfg = CalcCrc16Ccitt(CfgBuf, code, 8);
    const struct {
        const char* chip;
        uint8_t cfgLoaded, eepLoaded;
        uint16_t allData;
        uint8_t opbEditable;
        bool boxes;
    } cases[] = {
        {"FM33LC046N", 0, 0, code, 1, false},
        {"FM33LC046N", 1, 0, withCfg, 0, false},
        {"FM33LR023B-KELMA", 0, 0, withCfg, 0, false},
        {"FM33LC046N", 0, 1, CalcCrc16Ccitt(EepBuf, code, 2048), 1, true},
        {"FM33FR053-KELMA", 0, 1, CalcCrc16Ccitt(EepBuf, withCfg, 2048), 0, true},
    };
    for (const auto& c : cases) {
        ChipName = c.chip;
        CfgLoaded = c.cfgLoaded;
        EepLoaded = c.eepLoaded;
        w.ChkBoxPrgDF->SetChecked(false);
        w.ChkBoxErsDF->SetChecked(false);
        w.CalcImgChkSum();
        EXPECT_EQ(FlashCrc16, code) << c.chip;
        EXPECT_EQ(AllDataCrc16, c.allData)
            << c.chip << " cfg " << int(c.cfgLoaded) << " eep " << int(c.eepLoaded);
        EXPECT_EQ(OpbEditable, c.opbEditable) << c.chip;
        EXPECT_EQ(w.ChkBoxPrgDF->Checked(), c.boxes);
        EXPECT_EQ(w.ChkBoxErsDF->Checked(), c.boxes);
    }
    EXPECT_EQ(FlashChk16, CalcFrmChk16(FlashBuf, 0, 4095));
    EXPECT_EQ(FlashAcc32, CalcAcc32(FlashBuf, 0, 4095));
    EXPECT_EQ(FlashAcc16, static_cast<uint16_t>(FlashAcc32));
    EXPECT_EQ(ChkSumReady, 5);
}

TEST_F(HexViews, ImageChecksumsAreLoggedAndShownInTheStatusBar) {
    TQuorinVyrPrg& w = StartWithImage(1024);
    CfgStartAdr = 0x1FFFFC00;
    w.CalcImgChkSum();
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "> 09:05:07 Chip NVM Data Start Address = 0x1FFFFC00.");
    EXPECT_EQ(lines[3], "> 09:05:07 Chip Code Flash End Address  = 0x000003FF.");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], StrFmt("> 09:05:07 Chip Code Flash CRC16 CheckSum = 0x%04X", FlashCrc16));
    EXPECT_EQ(lines[6], StrFmt("> 09:05:07 Chip All Data CRC16 CheckSum   = 0x%04X", AllDataCrc16));
    EXPECT_EQ(lines[7], StrFmt("> 09:05:07 Chip Code Flash ACC32 CheckSum = 0x%08X.", FlashAcc32));
    EXPECT_EQ(w.StatusBar1->PanelText(0), StrFmt("Chip CheckSum: 0x%04X", AllDataCrc16));
    EXPECT_EQ(w.StatusBar1->PanelText(1), StrFmt("Code CheckSum: 0x%04X", FlashCrc16));
    w.Chinese1Click();
    w.CalcImgChkSum();
    EXPECT_EQ(w.StatusBar1->PanelText(1), StrFmt("代码数据校验和: 0x%04X", FlashCrc16));
}

TEST_F(HexViews, DataFlashViewChecksTheBoxesByItsContent) {
    TQuorinVyrPrg& w = StartWithImage(256);
    EepSize = 512;
    EepStartAdr = 0xA0000000;
    std::memset(EepBuf, 0xFF, sizeof EepBuf);
    w.ChkBoxPrgDF->SetChecked(true);
    w.FillEepView();
    EXPECT_FALSE(w.ChkBoxPrgDF->Checked()) << "all 0xFF and nothing loaded";
    EXPECT_FALSE(w.ChkBoxErsDF->Checked());
    EXPECT_TRUE(w.TabSheetEEP->TabVisible());
    EXPECT_EQ(w.EEPDataView->RowCount(), 32 + 1);
    EXPECT_EQ(w.EEPDataView->Cell(0, 32), "0xA00001F0");
    EepBuf[300] = 0x00;
    w.FillEepView();
    EXPECT_TRUE(w.ChkBoxPrgDF->Checked()) << "one programmed byte";
    EXPECT_TRUE(w.ChkBoxErsDF->Checked());
    EXPECT_EQ(EepChk16, CalcFrmChk16(EepBuf, 0, 511));
    EXPECT_EQ(EepAcc16, static_cast<uint16_t>(CalcAcc32(EepBuf, 0, 511)));
}

TEST_F(HexViews, DataFlashRefillWithProgrammingOnTakesTheWholeImageIntoTheAllDataSum) {
    TQuorinVyrPrg& w = StartWithImage(256);
    ChipName = "FM33FR053-KELMA";
    EepSize = 256;
    std::memset(EepBuf, 0x11, EepSize);
    w.CalcImgChkSum();
    const uint16_t code = FlashCrc16;
    w.ChkBoxPrgDF->SetChecked(true);
    w.ClearInformation1Click();
    w.FillEepView();
    EXPECT_EQ(AllDataCrc16, CalcCrc16Ccitt(EepBuf, code, 256))
        << "no option bytes for the customer part here";
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"", StrFmt("> 09:05:07 Chip All Data CRC16 CheckSum   = "
                                                               "0x%04X",
                                                               AllDataCrc16)}));
    EXPECT_EQ(w.StatusBar1->PanelText(0), StrFmt("Chip CheckSum: 0x%04X", AllDataCrc16));
}

TEST_F(HexViews, ReadBackChecksumsAreLoggedWithoutChangingTheImageSums) {
    TQuorinVyrPrg& w = StartWithImage(512);
    FlashCrc16 = AllDataCrc16 = 0x1234;
    FlashAcc32 = 77;
    w.ShowRdCodeChk();
    const uint16_t crc = CalcCrc16Ccitt(FlashBuf, 0xFFFF, 512);
    const uint32_t acc = CalcAcc32(FlashBuf, 0, 511);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "", StrFmt("> 09:05:07 Read Chip Code Flash CRC16 CheckSum = 0x%04X", crc),
                              StrFmt("> 09:05:07 Read Chip Code Flash ACC32 CheckSum = 0x%04X", acc)}));
    EXPECT_EQ(FlashCrc16, 0x1234);
    EXPECT_EQ(FlashAcc32, 77u);
    EXPECT_EQ(w.HexViewer->RowCount(), 32 + 1);
}

TEST_F(HexViews, RefreshShowsBothViewsAndTheSettingsPage) {
    TQuorinVyrPrg& w = StartWithImage(1024);
    EepSize = 256;
    w.ViewPageCtrl->SetActivePage(w.TabSheetFlash);
    w.RefreshImgViews();
    EXPECT_EQ(w.HexViewer->RowCount(), 64 + 1);
    EXPECT_EQ(w.EEPDataView->RowCount(), 16 + 1);
    EXPECT_EQ(w.ViewPageCtrl->ActivePage(), w.ChipSett);
}

TEST_F(MainWindow, SerialNumberAdvancesOnlyWithOnlineNumberingOn) {
    TQuorinVyrPrg& w = Start();
    SnStart = 0xFFFFFFFF;
    SnStep = 1;
    w.AdvanceSn();
    EXPECT_EQ(SnStart, 0xFFFFFFFFu) << "serial number off";
    w.CheckBoxSN->SetChecked(true);
    w.ChkBoxPCSN->SetChecked(true);
    w.AdvanceSn();
    EXPECT_EQ(SnStart, 0u);
    EXPECT_EQ(w.SNEdit1->Text(), "0x00000000");
    SnStep = 300;
    w.ChkBoxSNDP->SetChecked(true);
    w.AdvanceSn();
    EXPECT_EQ(w.SNEdit1->Text(), "300");
}

TEST_F(MainWindow, PortBoxServesThePortListWithoutChangeEvents) {
    TQuorinVyrPrg& w = Start();
    int changes = 0;
    w.ComboBoxCOM->OnChange = [&] { ++changes; };
    MainWnd->AddPortBoxItem("COM3");
    MainWnd->AddPortBoxItem("COM7");
    MainWnd->SetPortBoxText("COM3");
    EXPECT_EQ(MainWnd->PortBoxItemCount(), 2);
    EXPECT_EQ(MainWnd->PortBoxItem(1), "COM7");
    EXPECT_EQ(w.ComboBoxCOM->Text(), "COM3");
    MainWnd->ClearPortBoxItems();
    EXPECT_EQ(MainWnd->PortBoxItemCount(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(MainWindow, ErrorBoxAnswersYesOrAbort) {
    Start();
    dialogs.Messages.clear();
    for (const auto& [answer, expected] :
         {std::pair{mrYes, TMsgAnswer::maYes}, std::pair{mrAbort, TMsgAnswer::maAbort}}) {
        dialogs.Answer = answer;
        EXPECT_EQ(MainWnd->ErrorBoxYesAbort("Firmware upgrade failed"), expected);
    }
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[0].Type, mtError);
}

} // namespace
