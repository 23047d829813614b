// The main window's side of the files dialogs: the log settings at start-up and exit, the fixed-data
// button, the log-settings menu item and the project settings shown in the job controls.
#include <QTimer>

#include "About.h"
#include "ConfigLog.h"
#include "ConfigSN.h"
#include "DefFlags.h"
#include "FileIo.h"
#include "MainWindowFixture.h"

namespace {

// Points the globals LogCfgForm and ConfigSNForm at the fixture's own forms, so the dialogs the
// window opens are these members and a test can compare the active modal widget with their
// addresses.
class MainWindowDialogs : public MainWindow {
  protected:
    void SetUp() override {
        MainWindow::SetUp();
        LogCfgForm = &logForm;
        ConfigSNForm = &snForm;
    }
    void TearDown() override {
        MainWindow::TearDown();
        // The globals are cleared because the forms they point at are members that go away with
        // the fixture.
        LogCfgForm = nullptr;
        ConfigSNForm = nullptr;
    }
    // Closes whichever dialog is open once the event loop runs, and tells which one it was.
    void CloseModalSoon(QWidget*& seen) {
        // A zero-delay timer fires only once an event loop runs, here the modal loop the next
        // click or menu choice starts, so this must be armed before that call; seen is captured by
        // reference and must outlive the loop.
        QTimer::singleShot(0, [&seen] {
            seen = QApplication::activeModalWidget();
            if (seen) seen->close();
        });
    }

    TLogCfgForm logForm{nullptr};
    TConfigSNForm snForm{nullptr};
};

TEST_F(MainWindowDialogs, StartUpReadsTheLogSettingsAndTheCloseWritesTheRunLog) {
    {
        // The log configuration is written before Start so that start-up reads it; its SpcFile
        // entry names the run log that the close is expected to write.
        TOutFile f(folder + "/KezLogX.cfg");
        f.Write("[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=" + folder +
                "/run.log\r\n[EndCfg]\r\n");
        f.Close();
    }
    TQuorinVyrPrg& w = Start();
    // Item 1 of the creation radio group shows that start-up took the settings from the file.
    EXPECT_EQ(logForm.RadioGrpCreat->ItemIndex(), 1);
    w.AddInfoMsg("last line");
    w.Close();
    const std::string log = ReadFileText(folder + "/run.log");
    // rfind at position 0 matches only at the start, so the log must open with a blank line and
    // then the start-up message about the missing file.
    EXPECT_EQ(log.rfind("\r\n> 09:05:07 File of \"ZQ100VYR.FWR\" not Found!\r\n", 0), 0u);
    EXPECT_NE(log.find("> 09:05:07 last line\r\n"), std::string::npos);
}

// With no log configuration, the close writes the run log under VyrLogS with a name built from the
// clock's date and time; five added lines on top of the start-up message get past the six-line
// limit the test name gives.
TEST_F(MainWindowDialogs, SystemModeRunLogNeedsMoreThanSixLines) {
    TQuorinVyrPrg& w = Start();
    for (int i = 0; i < 5; ++i)
        w.AddInfoMsg("line");
    w.Close();
    EXPECT_TRUE(std::filesystem::exists(folder + "/VyrLogS/Vyr_2026_12_15_09_05_07.log"));
}

TEST_F(MainWindowDialogs, FixedDataButtonWantsAChipAndData) {
    TQuorinVyrPrg& w = Start();
    // Start-up messages are cleared so that the count below covers only the click.
    dialogs.Messages.clear();
    QWidget* seen = nullptr;
    ClickWithMouse(w.ButtonCfgSN);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "请先选择芯片并加载数据文件！");
    EXPECT_EQ(dialogs.Messages[0].Type, mtWarning);
    // With both flags set, the same click opens the fixed-data form instead of warning; the timer
    // has to be armed first because the click blocks in the form's modal loop.
    ChipSelected = DataLoaded = 1;
    CloseModalSoon(seen);
    ClickWithMouse(w.ButtonCfgSN);
    EXPECT_EQ(seen, &snForm);
}

TEST_F(MainWindowDialogs, ConfigLogMenuItemShowsTheLogSettings) {
    TQuorinVyrPrg& w = Start();
    EXPECT_EQ(w.ConfigLogFile1->Caption(), "Config Log File");
    QWidget* seen = nullptr;
    CloseModalSoon(seen);
    // By the time ChooseItem returns, the timer has closed the form, and closing it leaves the log
    // configuration file on disk.
    ASSERT_TRUE(ChooseItem(w.ConfigLogFile1));
    EXPECT_EQ(seen, &logForm);
    EXPECT_TRUE(std::filesystem::exists(folder + "/KezLogX.cfg"));
}

TEST_F(MainWindowDialogs, ProjectSettingsShowInTheJobControls) {
    TQuorinVyrPrg& w = Start();
    // The stored values appear scaled: the input and output times by 30 (17 gives 510, 20 gives
    // 600), the VDD, power-down and RTM times by 10 (15 gives 150), and SnAddr as eight hex
    // digits.
    EraseCfgFlags = 0x11;
    PrgCfgFlags = 0x61;
    AutoStartEn = 0x0F;
    InStbTime = 17;
    OutStbTime = 20;
    VddOnTime = 15;
    PwDnTime = 30;
    RtmTime = 50;
    RunCfgFlags = 0x85;
    CountCtrl = 0x0F;
    CountLimit = 250;
    SnEnable = 0x0F;
    SnStep = 2;
    PrjFlags = 0x01;
    SnCfgFlags = 0x20;
    SnStart = 1000;
    SnAddr = 0x7F00;
    w.ShowPrjCfg();
    EXPECT_TRUE(w.ChkBoxBlkEr->Checked());
    EXPECT_EQ(w.RadioGpVolt->ItemIndex(), 1);
    EXPECT_TRUE(w.ChkBoxPrgDF->Checked());
    EXPECT_TRUE(w.ChkBoxErsDF->Checked());
    EXPECT_TRUE(w.ChkBoxAuto->Checked());
    EXPECT_EQ(w.SpinEditIn->Value(), 510);
    EXPECT_EQ(w.SpinEditOut->Value(), 600);
    EXPECT_EQ(w.SpinEditVddTim->Value(), 150);
    EXPECT_EQ(w.SpinEditPwDnTim->Value(), 300);
    EXPECT_EQ(w.SpinEditRTM->Value(), 500);
    EXPECT_EQ(w.RadioGrpRST->ItemIndex(), 1);
    EXPECT_TRUE(w.ChkBoxVDD->Checked());
    EXPECT_TRUE(w.CheckBoxRun->Checked());
    EXPECT_TRUE(w.ChkBoxRunSHT->Checked());
    EXPECT_TRUE(w.ChkBoxChip->Checked());
    EXPECT_TRUE(w.CheckBoxCtrl->Checked());
    EXPECT_EQ(w.SpinEditNum->Value(), 250);
    EXPECT_TRUE(w.CheckBoxSN->Checked());
    EXPECT_EQ(w.GainEdit->Text(), "2");
    EXPECT_TRUE(w.ChkBoxSNDP->Checked());
    EXPECT_TRUE(w.SNOrderChk->Checked());
    EXPECT_EQ(w.SNEdit1->Text(), "1000");
    EXPECT_EQ(w.AddrEdit->Text(), "0x00007F00");

    struct TCase {
        uint8_t Ctrl;
        uint32_t Limit;
        bool Checked;
        int Shown;
    };
    // CountCtrl 0x0F checks the count box, but a limit of 0xFFFFFFFF or 0 is shown as 0; with
    // CountCtrl 0 the box is clear and the limit 7 is shown as it is.
    for (const TCase c : {TCase{0x0F, 0xFFFFFFFF, true, 0}, TCase{0x0F, 0, true, 0}, TCase{0, 7, false, 7}}) {
        CountCtrl = c.Ctrl;
        CountLimit = c.Limit;
        w.ShowPrjCfg();
        EXPECT_EQ(w.CheckBoxCtrl->Checked(), c.Checked) << c.Limit;
        EXPECT_EQ(w.SpinEditNum->Value(), c.Shown) << c.Limit;
    }
    // RunCfgFlags 0x10 alone clears the VDD box that 0x85 had checked.
    RunCfgFlags = 0x10;
    w.ShowPrjCfg();
    EXPECT_FALSE(w.ChkBoxVDD->Checked());
}

} // namespace

namespace {

// Escape closes every dialog of the window, also those with only an OK button, as their close box
// does: the read-address dialog then keeps the last range (none yet: the length message).
TEST_F(MainWindowDialogs, EscapeClosesTheDialogsWithOnlyAnOkButton) {
    TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
    TAboutForm about(&w);
    // AboutForm points at this local form only until the loop ends, and it is reset before the
    // form goes out of scope.
    AboutForm = &about;
    dialogs.Messages.clear();
    for (TMenuItem* item : {w.About1, w.ConfigLogFile1, w.ReadAddress1}) {
        QWidget* open = nullptr;
        bool escaped = false;
        // Runs inside each item's modal loop: Escape goes to the focused control when that control
        // belongs to the dialog, else to the dialog itself, and visibility is read right after the
        // key.
        QTimer::singleShot(0, [&] {
            open = QApplication::activeModalWidget();
            if (!open) return;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == open ? focus : open, Qt::Key_Escape);
            escaped = !open->isVisible();
            if (!escaped) open->close(); // the test fails instead of waiting for a person
        });
        ASSERT_TRUE(ChooseItem(item));
        EXPECT_NE(open, nullptr) << item->Caption();
        EXPECT_TRUE(escaped) << item->Caption();
    }
    AboutForm = nullptr;
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "Error: Read length data is 0!");
}

} // namespace
