// Hex views, the data-flash view's boxes, the serial-number advance and the window services the
// lower layers call.
#include <cstring>

#include "DefFlags.h"
#include "FrameCodec.h"
#include "ImageCopy.h"
#include "LanguagSX.h"
#include "MainWindowFixture.h"

namespace {

// Each test of this fixture gets a window in English whose code range covers exactly the bytes it
// filled, with the log emptied through its pop-up menu.
class HexViews : public MainWindow {
  protected:
    // flashBytes must be at least 1, since the end address is flashBytes - 1 in unsigned
    // arithmetic, and at most the size of FlashBuf, since every byte of the range is written.
    TQuorinVyrPrg& StartWithImage(uint32_t flashBytes) {
        TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
        FlashStartAdr = 0;
        FlashEndAdr = flashBytes - 1;
        for (uint32_t i = 0; i < flashBytes; ++i)
            FlashBuf[i] = static_cast<uint8_t>(i * 7);
        ChipName = "FM33LC046N";
        EXPECT_TRUE(ClearLog());
        return w;
    }
};

// 32 KiB at 16 bytes a row gives 2048 data rows below header row 0. Cell takes the column first:
// column 0 is the address, 1 to 16 are the bytes and 17 is the text.
TEST_F(HexViews, CodeViewShowsAddressBytesAndTextRowsOfTheRange) {
    TQuorinVyrPrg& w = StartWithImage(32 * 1024);
    // These bytes sit on both sides of the printable limits. The expected text keeps 0x7F as it
    // is, shows 0x80 and 0x1F as dots, and shows 0x20 as a space.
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
    // The last row starts at (2048 - 1) * 16 = 0x7FF0.
    EXPECT_EQ(w.HexViewer->Cell(0, 2048), "0x00007FF0");
}

TEST_F(HexViews, AViewKeepsTheBytesOfItsFillUntilTheNextFill) {
    // 4104 bytes make 256 full rows and a row 257 that holds addresses 0x1000 to 0x1007.
    TQuorinVyrPrg& w = StartWithImage(4096 + 8); // a last row of 8 bytes
    w.FillFlashView();
    // Column 5 of row 3 is the byte at 0x20 + 4. Both texts are kept to compare against after the
    // image changes.
    const std::string before = w.HexViewer->Cell(5, 3), lastText = w.HexViewer->Cell(17, 257);
    std::memset(FlashBuf, 0x41, 8192);
    EXPECT_EQ(w.HexViewer->Cell(5, 3), before) << "the image changed, the view did not";
    EXPECT_EQ(w.HexViewer->Cell(17, 257), lastText);
    EXPECT_EQ(lastText.size(), 8u);
    // Column 9 would be the ninth byte of the last row, one past its 8 bytes. Column 18 lies past
    // the text column.
    EXPECT_EQ(w.HexViewer->Cell(9, 257), "") << "no byte beyond the range";
    EXPECT_EQ(w.HexViewer->Cell(18, 1), "");
    w.FillFlashView();
    EXPECT_EQ(w.HexViewer->Cell(5, 3), "41");
    EXPECT_EQ(w.HexViewer->Cell(17, 257), "AAAAAAAA");
    // Rows dropped from the view read as empty, while the header row is kept.
    w.HexViewer->SetRowCount(1);
    EXPECT_EQ(w.HexViewer->Cell(5, 3), "");
    EXPECT_EQ(w.HexViewer->Cell(1, 0), "  0") << "the header row stays";
}

// The copy a view keeps: every byte, whatever the size (heap, small pages, huge pages and a tail),
// and none of the image's later changes.
TEST(ImageCopies, HoldEveryByteOfTheImageAsItWasWhenCopied) {
    // Huge is 2 << 20, which is 2 MiB. The lengths below sit just under, at and just over 256 KiB
    // and Huge, plus 0, 1 and 16.
    constexpr size_t Huge = size_t{2} << 20;
    std::vector<uint8_t> image(Huge + 17);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    for (const size_t length : {size_t{0}, size_t{1}, size_t{16}, size_t{256 * 1024 - 1}, size_t{256 * 1024},
                                size_t{512 * 1024 + 3}, Huge - 1, Huge, Huge + 17}) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> before(image.begin(), image.begin() + static_cast<ptrdiff_t>(length));
        const TImageCopy copy(image.data(), length);
        // The stride 4093 is not a multiple of 4096, so the flipped bytes fall at shifting offsets
        // within pages. They are changed only after the copy was made.
        for (size_t i = 0; i < length; i += 4093)
            image[i] ^= 0xFF;
        ASSERT_EQ(copy.Size(), length);
        // The zero length is checked first, so memcmp is not called on an empty copy.
        EXPECT_TRUE(length == 0 || std::memcmp(copy.Data(), before.data(), length) == 0);
        if (length > 0) {
            EXPECT_EQ(copy[length - 1], before.back());
        }
    }
}

// Setting the end to 0x1FFFFF makes 0x200000 bytes, which is 131072 rows of 16. A larger end still
// yields the same row count.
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

TEST_F(HexViews, DataFlashViewChecksTheBoxesByItsContent) {
    TQuorinVyrPrg& w = StartWithImage(256);
    // 512 bytes at 0xA0000000 make 32 rows, the last starting at 0xA00001F0.
    EepSize = 512;
    EepStartAdr = 0xA0000000;
    std::memset(EepBuf, 0xFF, sizeof EepBuf);
    w.ChkBoxPrgDF->SetChecked(true); // hidden (no chip was chosen): set as a project load sets it
    w.FillEepView();
    EXPECT_FALSE(w.ChkBoxPrgDF->Checked()) << "all 0xFF and nothing loaded";
    EXPECT_FALSE(w.ChkBoxErsDF->Checked());
    EXPECT_TRUE(w.TabSheetEEP->TabVisible());
    EXPECT_EQ(w.EEPDataView->RowCount(), 32 + 1);
    EXPECT_EQ(w.EEPDataView->Cell(0, 32), "0xA00001F0");
    // One byte that is not 0xFF is enough to check both boxes. Both sums cover offsets 0 to 511,
    // that is all EepSize bytes, and the accumulator is cut to its low 16 bits.
    EepBuf[300] = 0x00;
    w.FillEepView();
    EXPECT_TRUE(w.ChkBoxPrgDF->Checked()) << "one programmed byte";
    EXPECT_TRUE(w.ChkBoxErsDF->Checked());
    EXPECT_EQ(EepChk16, CalcFrmChk16(EepBuf, 0, 511));
    EXPECT_EQ(EepAcc16, static_cast<uint16_t>(CalcAcc32(EepBuf, 0, 511)));
}

// 1024 bytes give 64 code rows and 256 bytes give 16 data rows. The flash tab is chosen first, so
// moving to ChipSett is shown to come from the refresh.
TEST_F(HexViews, RefreshShowsBothViewsAndTheSettingsPage) {
    TQuorinVyrPrg& w = StartWithImage(1024);
    EepSize = 256;
    ASSERT_TRUE(ClickTab(*w.ViewPageCtrl, w.TabSheetFlash));
    w.RefreshImgViews();
    EXPECT_EQ(w.HexViewer->RowCount(), 64 + 1);
    EXPECT_EQ(w.EEPDataView->RowCount(), 16 + 1);
    EXPECT_EQ(w.ViewPageCtrl->ActivePage(), w.ChipSett);
}

TEST_F(MainWindow, SerialNumberAdvanceAddsItsAmountAndShowsItInTheChosenForm) {
    TQuorinVyrPrg& w = Start();
    // 0xFFFFFFFF + 1 wraps to 0 in the unsigned number. The box shows 0x%08X until the decimal
    // display is checked, after which 0 + 300 is shown as "300".
    SnStart = 0xFFFFFFFF;
    w.AdvanceSn(1);
    EXPECT_EQ(SnStart, 0u);
    EXPECT_EQ(w.SNEdit1->Text(), "0x00000000");
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
    ASSERT_TRUE(ClickChecked(*w.ChkBoxSNDP, true));
    w.AdvanceSn(300);
    EXPECT_EQ(w.SNEdit1->Text(), "300");
}

// The counter stays 0 only if adding, setting text and clearing all leave the combo's OnChange
// handler unfired.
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

// Each dialog result maps to its answer, and both calls record a message, the first as an error
// box.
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
