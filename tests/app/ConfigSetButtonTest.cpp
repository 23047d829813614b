// The "Config Set" button and the "Show Option Byte" menu item: the option-byte editor of the chip.
#include <QTimer>
#include <memory>

#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "MainWindowFixture.h"
#include "OpbFG0AxCfg.h"
#include "OpbFR0xCfg.h"
#include "OptionA0Cfg.h"

namespace {

// The three option-byte editors are built once per test and parented to the window. Tests then
// pick a series directly through the shared chip globals and run a command through RunAndPressOk,
// which closes whichever editor the command shows.
class ConfigSet : public MainWindow {
  protected:
    // The editors are built after Start, with the window as their parent. RunAndPressOk finds the
    // open editor only by searching that window's children.
    void StartWithEditors() {
        Start();
        dialogs.Messages.clear(); // the start-up's missing-firmware box
        opbA0 = std::make_unique<TOpBA0Form>(window.get());
        opbFR0 = std::make_unique<TOpBFR0xForm>(window.get());
        opbFG0A = std::make_unique<TOpBFG0AxForm>(window.get());
    }
    // The editors are released while the window that parents them still exists, and only then does
    // the base fixture tear down.
    void TearDown() override {
        opbA0.reset();
        opbFR0.reset();
        opbFG0A.reset();
        MainWindow::TearDown();
    }

    // Sets the shared chip globals directly, without going through the chip dialog: a 256 KiB
    // flash, option-byte defaults for that series, and editing allowed. A test that needs a
    // read-only editor clears OpbEditable afterwards.
    void Choose(uint8_t series, const std::string& name) {
        ChipName = name;
        ChipSeriesCode = series;
        FlashSizeKB = 256;
        InitOpbDefaults();
        OpbEditable = 1;
    }

    // Runs the command; whichever editor opens is noted and closed with OK.
    void RunAndPressOk(const std::function<void()>& command) {
        // Cleared so that a command that shows no editor leaves it null for the check that
        // follows.
        opened = nullptr;
        // A zero-delay timer fires only once an event loop runs, which here is the modal loop of
        // the editor the command shows. The search therefore happens while that editor is on
        // screen, before command() returns.
        QTimer::singleShot(0, window.get(), [this] {
            // Each visible editor overwrites opened, so if several were visible the last one found
            // would be kept.
            for (TOpbEditorForm* f : window->findChildren<TOpbEditorForm*>())
                if (f->isVisible()) opened = f;
            if (opened) QTest::mouseClick(opened->BitBtnOK, Qt::LeftButton);
        });
        command();
    }

    // The two option-byte summary lines are the log's last lines.
    void ExpectOptionByteLinesLast() {
        const auto lines = LogLines();
        ASSERT_GE(lines.size(), 2u);
        // rfind(prefix, 0) returns 0 only when the line begins with the prefix, and the streamed
        // line is printed when the check fails.
        EXPECT_EQ(lines[lines.size() - 2].rfind("> Option Byte : ", 0), 0u) << lines[lines.size() - 2];
        EXPECT_EQ(lines.back().rfind("> Option Byte Buffer : ", 0), 0u) << lines.back();
    }

    std::unique_ptr<TOpBA0Form> opbA0;
    std::unique_ptr<TOpBFR0xForm> opbFR0;
    std::unique_ptr<TOpBFG0AxForm> opbFG0A;
    TOpbEditorForm* opened = nullptr;
};

TEST_F(ConfigSet, TheButtonOpensTheEditorOfTheSeriesAndThenLogsTheOptionBytes) {
    StartWithEditors();
    // Each series is paired with the editor it must show. The caption must end with the chip name
    // that was chosen.
    const struct {
        uint8_t Series;
        const char* Name;
        TOpbEditorForm* Editor;
    } cases[] = {{serFM33FG0A, "FM33FG0A6T", opbFG0A.get()},
                 {serFM33LR0, "FM33LR025", opbFR0.get()},
                 {serFM33L0, "FM33L026", opbA0.get()}};
    for (const auto& c : cases) {
        Choose(c.Series, c.Name);
        RunAndPressOk([this] { ClickWithMouse(window->ButtonCfg); });
        EXPECT_EQ(opened, c.Editor) << c.Name;
        EXPECT_EQ(c.Editor->Caption(), std::string("Chip Config Setup - ") + c.Name);
        ExpectOptionByteLinesLast();
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(ConfigSet, WithoutAChipTheButtonOpensTheA0EditorOnTheCurrentImage) {
    StartWithEditors();
    RunAndPressOk([this] { ClickWithMouse(window->ButtonCfg); });
    EXPECT_EQ(opened, opbA0.get());
    EXPECT_EQ(opbA0->Caption(), "Chip Config Setup - ");
}

TEST_F(ConfigSet, FM33M0xxHasNoEditorTheButtonSaysSoAndStillLogsTheOptionBytes) {
    StartWithEditors();
    // Both series values must behave alike: no editor opens, exactly one box appears, and the two
    // option-byte lines are still logged.
    for (const uint8_t series : {uint8_t(serFM33M0), uint8_t(0x33)}) {
        dialogs.Messages.clear();
        Choose(series, "FM33M053");
        RunAndPressOk([this] { ClickWithMouse(window->ButtonCfg); });
        EXPECT_EQ(opened, nullptr);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text, "芯片不支持！");
        ExpectOptionByteLinesLast();
    }
}

TEST_F(ConfigSet, ShowOptionByteOpensTheEditorOnlyForTheOneCustomerPart) {
    StartWithEditors();
    // The first name opens the editor, but the second, which differs only in letter case, opens
    // nothing. The part name is therefore compared with case taken into account.
    Choose(serFM33LR0, "FM33LR023B-KELMA");
    // With editing off the editor still opens, but read-only, which shows as its disabled combo
    // box.
    OpbEditable = 0;
    RunAndPressOk([this] { ASSERT_TRUE(ChooseItem(window->ShowOptionByte1)); });
    EXPECT_EQ(opened, opbFR0.get());
    EXPECT_FALSE(opbFR0->ComBoxDBRDP->Enabled());
    ExpectOptionByteLinesLast();

    // The count is taken before the second run, so exactly two new lines, the option-byte summary,
    // can be checked.
    const int lineCount = window->InfoMemo->LineCount();
    Choose(serFM33LR0, "FM33LR023B-kelma");
    RunAndPressOk([this] { ASSERT_TRUE(ChooseItem(window->ShowOptionByte1)); });
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(window->InfoMemo->LineCount(), lineCount + 2);
    ExpectOptionByteLinesLast();
    EXPECT_TRUE(dialogs.Messages.empty());
}

} // namespace
