// The chip button: the chip selection dialog run from the main window.
#include <QTimer>
#include <algorithm>

#include "ChipChoice.h"
#include "ChipSelecVyr.h"
#include "DefFlags.h"
#include "MainWindowFixture.h"

namespace {

// Presses the chip button; the operator acts on the dialog once it is open.
void PressChipButton(TQuorinVyrPrg& w, const std::function<void(TFM3xChipSelFm&)>& act) {
    QTimer::singleShot(0, &w, [&w, act] {
        auto* dialog = w.findChild<TFM3xChipSelFm*>();
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        if (dialog->isVisible()) dialog->close();
    });
    QTest::mouseClick(w.DevButton, Qt::LeftButton);
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(MainWindow, TheChipButtonShowsTheChosenChipResetsTheVoltageAndChecksTheDataFlashErase) {
    TQuorinVyrPrg& w = Start();
    ASSERT_TRUE(ClickRadio(*w.RadioGpVolt, 1));
    w.RadioGpVolt->SetEnabled(false);
    PressChipButton(w, [](TFM3xChipSelFm& f) {
        ASSERT_TRUE(ClickListRow(*f.ListBoxSeries, SeriesFM33FR0));
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(ChipName, "FM33FR0510");
    EXPECT_EQ(w.MCUNameEdit->Text(), "FM33FR0510");
    EXPECT_EQ(w.RadioGpVolt->ItemIndex(), 0);
    EXPECT_TRUE(w.RadioGpVolt->Enabled());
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
    const std::string prompt = w.MCUNameEdit->Text();
    const int lineCount = w.InfoMemo->LineCount();
    PressChipButton(w, [](TFM3xChipSelFm& f) { QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton); });
    EXPECT_EQ(ChipSelected, 0);
    EXPECT_EQ(w.MCUNameEdit->Text(), prompt);
    EXPECT_EQ(w.RadioGpVolt->ItemIndex(), 1);
    EXPECT_EQ(w.InfoMemo->LineCount(), lineCount);
}

} // namespace
