// The chip button: the chip selection dialog run from the main window.
#include <QTimer>
#include <algorithm>
#include <fstream>

#include "ChipChoice.h"
#include "ChipSelecVyr.h"
#include "Crc16.h"
#include "DefFlags.h"
#include "MainWindowFixture.h"

namespace {

// Presses the chip button; the operator acts on the dialog once it is open.
void PressChipButton(TQuorinVyrPrg& w, const std::function<void(TFM3xChipSelFm&)>& act) {
    // The action is queued with a zero delay before the click, so it runs from the event loop once
    // the dialog exists; the checks after each call expect the dialog to be handled by the time
    // the click returns.
    QTimer::singleShot(0, &w, [&w, act] {
        auto* dialog = w.findChild<TFM3xChipSelFm*>();
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        // A dialog that the action left open is closed here, so the click below comes back instead
        // of waiting on it.
        if (dialog->isVisible()) dialog->close();
    });
    QTest::mouseClick(w.DevButton, Qt::LeftButton);
}

// Writes an image with code and read-protected option bytes (byte 0 not AA) for a chip whose
// option bytes start at 0x1FFFFC00; returns its path.
std::string WriteProtectedImage(const std::string& folder) {
    const std::string path = folder + "/protected.hex";
    // Binary mode writes the CR LF record ends byte for byte.
    std::ofstream(path, std::ios::binary)
        << ":0400000001020304F2\r\n:020000041FFFDC\r\n:08FC00005533AACCFFFF000000\r\n";
    return path;
}

// Compares whole lines, time prefix included.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(MainWindow, TheChipButtonShowsTheChosenChipResetsTheVoltageAndChecksTheDataFlashErase) {
    TQuorinVyrPrg& w = Start();
    // Row 1 of the voltage group is chosen and the group disabled, so the checks can see that the
    // chip choice puts both back.
    ASSERT_TRUE(ClickRadio(*w.RadioGpVolt, 1));
    w.RadioGpVolt->SetEnabled(false);
    PressChipButton(w, [](TFM3xChipSelFm& f) {
        // Only the series row is clicked; the part is the one the chip list already holds
        // selected, which the checks expect to be FM33FR0510.
        ASSERT_TRUE(ClickListRow(*f.ListBoxSeries, SeriesFM33FR0));
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(ChipName, "FM33FR0510");
    EXPECT_EQ(w.MCUNameEdit->Text(), "FM33FR0510");
    EXPECT_EQ(w.RadioGpVolt->ItemIndex(), 0);
    EXPECT_TRUE(w.RadioGpVolt->Enabled());
    // With the 8192-byte EEP area of this chip, the data-flash erase box is shown and ticked,
    // while programming of the data flash stays off.
    EXPECT_TRUE(w.ChkBoxErsDF->Visible());
    EXPECT_TRUE(w.ChkBoxErsDF->Checked());
    EXPECT_FALSE(w.ChkBoxPrgDF->Checked());
    const auto lines = LogLines();
    EXPECT_TRUE(HasLine(lines, "> 09:05:07 芯片 \"FM33FR0510\" 已选择！"));
    EXPECT_EQ(lines.back(), "> 09:05:07 Chip Flash Size=384 KB,EEP Size=8192Bytes.");
}

TEST_F(MainWindow, TheChipButtonCancelledBeforeAnyChoiceLeavesTheWindowAsItWas) {
    TQuorinVyrPrg& w = Start();
    ASSERT_TRUE(ClickRadio(*w.RadioGpVolt, 1));
    // The prompt and the log length are taken before the dialog, so the checks can show that a
    // cancel changes neither.
    const std::string prompt = w.MCUNameEdit->Text();
    const int lineCount = w.InfoMemo->LineCount();
    PressChipButton(w, [](TFM3xChipSelFm& f) { QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton); });
    EXPECT_EQ(ChipSelected, 0);
    EXPECT_EQ(w.MCUNameEdit->Text(), prompt);
    EXPECT_EQ(w.RadioGpVolt->ItemIndex(), 1);
    EXPECT_EQ(w.InfoMemo->LineCount(), lineCount);
}

TEST_F(MainWindow, ChoosingTheChosenChipAgainKeepsImageOptionBytesAndChecksums) {
    TQuorinVyrPrg& w = Start();
    ChooseChip(w, SeriesFM33LC0, 17); // FM33LC046N
    // The fixture's file dialog hands back this path when the open button is pressed.
    dialogs.ChosenFile = WriteProtectedImage(folder);
    QTest::mouseClick(w.SpdBtnOpen, Qt::LeftButton);
    ASSERT_EQ(DataLoaded, 1);
    ASSERT_EQ(CfgLoaded, 1);
    // Byte 0 of the option bytes comes from the file and is 0x55, not 0xAA, so the image is
    // read-protected and its option bytes are not editable.
    ASSERT_EQ(CfgBuf[0], 0x55);
    const std::vector<uint8_t> opb(CfgBuf, CfgBuf + 256);
    const uint16_t allCrc = AllDataCrc16, codeCrc = FlashCrc16;
    const std::string chipSum = w.StatusBar1->PanelText(0), codeSum = w.StatusBar1->PanelText(1);
    const int lines = w.InfoMemo->LineCount();
    ASSERT_EQ(OpbEditable, 0);
    // Same series row and same part, so everything loaded from the file must survive the second
    // choice.
    ChooseChip(w, SeriesFM33LC0, 17);
    EXPECT_EQ(std::vector<uint8_t>(CfgBuf, CfgBuf + 256), opb) << "the file's read-out protection stays";
    EXPECT_EQ(CfgLoaded, 1);
    EXPECT_EQ(DataLoaded, 1);
    EXPECT_EQ(OpbEditable, 0);
    EXPECT_EQ(AllDataCrc16, allCrc);
    EXPECT_EQ(FlashCrc16, codeCrc);
    EXPECT_EQ(w.StatusBar1->PanelText(0), chipSum);
    EXPECT_EQ(w.StatusBar1->PanelText(1), codeSum);
    EXPECT_EQ(w.InfoMemo->LineCount(), lines) << "as after Cancel";
}

TEST_F(MainWindow, AnotherChipUnderTheSameNameUnloadsTheImageAndRecomputesEditabilityAndChecksums) {
    TQuorinVyrPrg& w = Start();
    // The series row is clicked and then the same name is typed over the choice, so only the
    // series differs between the two choices below.
    const auto chooseTyped = [&w](int seriesRow) {
        QTimer::singleShot(0, &w, [&w, seriesRow] {
            auto* dialog = w.findChild<TFM3xChipSelFm*>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(ClickListRow(*dialog->ListBoxSeries, seriesRow));
            TypeOver(*dialog->EditSelChip, "FM33LG068"); // no catalogue part: the lists decide
            QTest::mouseClick(dialog->BitBtnOK, Qt::LeftButton);
        });
        QTest::mouseClick(w.DevButton, Qt::LeftButton);
    };
    chooseTyped(SeriesFM33LC0);
    // The first row gives series code 0x10; the next row, under the same name, gives 0x12.
    ASSERT_EQ(ChipSeriesCode, 0x10);
    dialogs.ChosenFile = WriteProtectedImage(folder);
    QTest::mouseClick(w.SpdBtnOpen, Qt::LeftButton);
    ASSERT_EQ(DataLoaded, 1);
    ASSERT_EQ(OpbEditable, 0) << "option bytes from the file";
    chooseTyped(SeriesFM33LC0 + 1); // FM33LG0xx
    EXPECT_EQ(ChipSeriesCode, 0x12);
    EXPECT_EQ(DataLoaded, 0) << "a new chip unloads the image";
    EXPECT_EQ(CfgLoaded, 0);
    EXPECT_EQ(OpbEditable, 1);
    // With the image unloaded, the whole-data checksum is the CCITT CRC, seeded 0xFFFF, over the
    // flash buffer alone: 524288 bytes for the 512 KB chip of the last log line. The code checksum
    // then equals it.
    EXPECT_EQ(AllDataCrc16, CalcCrc16Ccitt(FlashBuf, 0xFFFF, FlashSizeKB * 1024u))
        << "no option bytes of the file in the checksum";
    EXPECT_EQ(FlashCrc16, AllDataCrc16);
    EXPECT_EQ(LogLines().back(), "> 09:05:07 Chip Flash Size=512 KB,No EEP Data.");
}

} // namespace
