// The window's start-up: shared state, texts by the system language, the missing-firmware notice
// and command-line mode.
#include <QWindow>
#include <algorithm>
#include <tuple>

#include "DefFlags.h"
#include "LanguagSX.h"
#include "MainWindowFixture.h"
#include "SPCOMMA.h"
#include "SimFwrFile.h"

namespace {

// The seven speed buttons that command-line mode hides. The default start expects every one of
// them visible and the argument start expects every one hidden, so a button added here changes
// both expectations. Download and Exit are left out because they stay visible in command-line
// mode.
std::vector<TSpeedButton*> HiddenInCommandLineMode(TQuorinVyrPrg& w) {
    return {w.AutoSpdBtn,   w.SpdBtnBlankChk, w.SpdBtnErase,   w.SpdBtnProg,
            w.SpdBtnVerify, w.SpdBtnOpen,     w.SpdBtnLoadMore};
}

// With no arguments and no language given, the window starts in Chinese. The missing firmware file
// gives one log line and exactly one modal box. A device search is requested and both timers run.
// The log begins with an empty line before the first stamped line, and every stamp reads 09:05:07
// because the fixture's clock is never moved here.
TEST_F(MainWindow, StartsInChineseWithoutArgumentsAndTellsOfTheMissingFirmwareOnce) {
    // The file is created before start-up so that its removal by start-up can be checked further
    // down.
    PutFile("ResDW.Txt");
    TQuorinVyrPrg& w = Start();
    EXPECT_EQ(AppDir, folder + "/");
    EXPECT_EQ(IsEnglish, 0);
    EXPECT_TRUE(w.Chinese1->Checked());
    EXPECT_FALSE(w.English1->Checked());
    EXPECT_EQ(w.MCUNameEdit->Text(), "请选择目标MCU的型号...");
    // A change of the name box unchecks ChkBoxChip, as the chip-name tests show. Its staying
    // checked proves that a Chinese start writes the prompt no more than once.
    EXPECT_TRUE(w.ChkBoxChip->Checked()) << "the chip-name box never changed";
    EXPECT_EQ(w.SpdBtnExit->Caption(), "退出");
    for (TSpeedButton* button : HiddenInCommandLineMode(w))
        EXPECT_TRUE(button->Visible());
    EXPECT_EQ(CmdLinMode, 0);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"", "> 09:05:07 File of \"ZQ100VYR.FWR\" not Found!"}));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "文件\"ZQ100VYR.FWR\"没有找到，请确认！");
    EXPECT_EQ(FmWrValid, 0);
    // Start-up deletes ResDW.Txt when it is present in the program folder.
    EXPECT_FALSE(std::filesystem::exists(folder + "/ResDW.Txt"));
    // FindDevReq at 1 is the pending request that makes the first device search run once the
    // timers tick.
    EXPECT_EQ(FindDevReq, 1);
    EXPECT_TRUE(w.Timer2->Enabled());
    EXPECT_TRUE(w.Timer1->Enabled());
    EXPECT_TRUE(w.Gauge1->Visible());
    EXPECT_FALSE(w.Gauge2->Visible());
    // LogMemo is the global through which code outside the window writes into the window's log.
    EXPECT_EQ(LogMemo, w.InfoMemo);
}

// After start-up the flash and data-flash buffers are filled with 0xFF, and the serial-number
// address is 0xFFFFFF. Every unit has its port and gauge registered, a pending pcInit command and
// a 200 receive timeout.
TEST_F(MainWindow, StartUpLeavesTheSharedStateAtItsStartValues) {
    Start();
    EXPECT_EQ(SnCfgFlags, 0x7C);
    EXPECT_EQ(FlashSizeKB, 0);
    EXPECT_EQ(CfgPageSize, 0);
    EXPECT_EQ(SnAddr, 0xFFFFFFu);
    EXPECT_EQ(PrgModelCode, 0x4A);
    EXPECT_EQ(TotDev, 1);
    EXPECT_EQ(RecalcPrgRange, 0);
    EXPECT_TRUE(std::all_of(std::begin(FlashBuf), std::end(FlashBuf), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(std::begin(EepBuf), std::end(EepBuf), [](uint8_t b) { return b == 0xFF; }));
    for (int unit = 0; unit < MaxUnits; ++unit) {
        // CommArr and GaugeArr are indexed by unit, so entry n must be the component the window
        // owns for unit n.
        EXPECT_EQ(CommArr[unit], window->CommComponent(unit));
        EXPECT_EQ(GaugeArr[unit], window->GaugeComponent(unit));
        EXPECT_EQ(PendCmd[unit], pcInit);
        EXPECT_EQ(RxTimeOut[unit], 200);
    }
    // The fixture's first port is the one the window registered for unit 0, so the fixture's port
    // objects are the window's own.
    EXPECT_EQ(CommArr[0], ports[0]);
    // Index 10 is one past the last of the ten units and must stay null.
    EXPECT_EQ(CommArr[10], nullptr);
    EXPECT_EQ(GaugeArr[10], nullptr);
    EXPECT_EQ(MainWnd, window.get());
}

// With English chosen, the name box still holds the Chinese prompt while captions such as Exit and
// the port box are English. ChkBoxChip ends unchecked because the prompt is written twice and the
// second write runs the name-change handler.
TEST_F(MainWindow, StartsInEnglishWithTheChinesePromptAndWholeChipProgramming) {
    TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
    EXPECT_EQ(IsEnglish, 1);
    EXPECT_TRUE(w.English1->Checked());
    EXPECT_FALSE(w.Chinese1->Checked());
    EXPECT_EQ(w.MCUNameEdit->Text(), "请选择目标MCU的型号...");
    EXPECT_FALSE(w.ChkBoxChip->Checked()) << "the prompt changed twice during start-up";
    EXPECT_EQ(w.SpdBtnExit->Caption(), "&Exit");
    EXPECT_EQ(w.ComboBoxCOM->Text(), "Select Device......");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "File \"ZQ100VYR.FWR\" not found, Please confirm!");
}

// The window is built and shown directly, so the language comes only from LC_ALL. Any zh_ locale,
// simplified or traditional, gives Chinese, and every other locale gives English.
TEST_F(MainWindow, TheLocaleDecidesTheStartLanguage) {
    const struct {
        const char* locale;
        uint8_t english;
    } cases[] = {{"zh_CN.UTF-8", 0}, {"zh_TW.UTF-8", 0}, {"en_US.UTF-8", 1}, {"de_DE.UTF-8", 1}};
    for (const auto& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        window = std::make_unique<TQuorinVyrPrg>(std::vector<std::string>{});
        window->show();
        EXPECT_EQ(IsEnglish, c.english) << c.locale;
        EXPECT_EQ(window->English1->Checked(), c.english == 1) << c.locale;
        // Showing the window leaves the program's ports closed; they open only during a device
        // search.
        EXPECT_EQ(window->SPComm1->Handle(), 0u) << "the program's ports stay closed until a search";
        window.reset();
    }
    // LC_ALL is set back to C.UTF-8 so that later tests in the same process do not start under the
    // last case's German locale.
    setenv("LC_ALL", "C.UTF-8", 1);
}

// The window is only constructed, never shown, so these line settings are set at construction.
// Each unit runs at 1000000 baud, 8 data bits, no parity, 2 stop bits, no CTS flow and COM2. The
// read-interval timeout depends on the unit, for example 5 for unit 3 and 3 for unit 4.
TEST_F(MainWindow, TheProgramsPortsRunAtTheUnitsLineSettings) {
    window = std::make_unique<TQuorinVyrPrg>(std::vector<std::string>{});
    for (int unit = 0; unit < MaxUnits; ++unit) {
        auto* comm = dynamic_cast<TComm*>(window->CommComponent(unit));
        ASSERT_NE(comm, nullptr);
        EXPECT_EQ(comm->BaudRate(), 1000000u);
        EXPECT_EQ(comm->ByteSize(), TByteSize::_8);
        EXPECT_EQ(comm->Parity(), TParity::None);
        EXPECT_EQ(comm->StopBits(), TStopBits::_2);
        EXPECT_FALSE(comm->Outx_CtsFlow());
        EXPECT_EQ(comm->GetCommName(), "COM2");
        EXPECT_EQ(comm->ReadIntervalTimeout(), unit < 4 ? 5u : 3u) << unit;
    }
}

// Any argument, even one such as "nonsense" that is not an option, switches on command-line mode.
// DnldDoneCnt is preset to 3 so that its reset to 0 by start-up can be seen. The missing firmware
// is still logged, but no modal box opens.
TEST_F(MainWindow, AnyArgumentMeansCommandLineModeWithoutAModalNotice) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-CP=FM33LC046N", "-LF=/tmp/a.hex"},
                                                 std::vector<std::string>{"nonsense"}}) {
        // The globals outlive the window, so they are reset before each start; otherwise the first
        // pass's state would carry into the second.
        ResetSharedState();
        dialogs.Messages.clear();
        DnldDoneCnt = 3;
        TQuorinVyrPrg& w = Start(args);
        EXPECT_EQ(CmdLinMode, 1) << args[0];
        EXPECT_EQ(DnldDoneCnt, 0);
        EXPECT_EQ(CmdLinAutoClose, 0);
        for (TSpeedButton* button : HiddenInCommandLineMode(w))
            EXPECT_FALSE(button->Visible()) << args[0];
        EXPECT_TRUE(w.SpdBtnDownLoad->Visible());
        EXPECT_TRUE(w.SpdBtnExit->Visible());
        EXPECT_TRUE(w.AutoProgram1->Visible()) << "the menu items stay";
        EXPECT_TRUE(dialogs.Messages.empty()) << "an unattended run must not wait for a person";
        const auto lines = LogLines();
        // Only the presence of the missing-firmware line is checked, not the whole log.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "> 09:05:07 File of \"ZQ100VYR.FWR\" not Found!"),
                  lines.end());
        window.reset();
    }
}

// A valid firmware file is loaded with no log line beyond the leading empty one. A file that
// start-up rejects is reported by name in the log, in Chinese for a plain Chinese start and in
// English for an English command-line start, and it never opens a box.
TEST_F(MainWindow, AValidFirmwareFileIsLoadedSilentlyAndAnInvalidOneIsNamedInTheLog) {
    zqsim::TFwrFields valid;
    valid.Image = zqsim::MakeFwrImage("V1.03", 3);
    ASSERT_TRUE(zqsim::WriteFwrFile(folder + "/ZQ100VYR.FWR", valid));
    Start();
    EXPECT_EQ(FmWrValid, 1);
    EXPECT_EQ(LogLines(), std::vector<std::string>{""});
    window.reset();
    // The valid file is replaced by PutFile's file under the same name, which start-up rejects.
    PutFile("ZQ100VYR.FWR");
    // Each case gives the arguments, the language and the expected invalid-file line.
    for (const auto& [args, langId, line] :
         {std::tuple{std::vector<std::string>{}, platform::LANGID_ZH_CN, "固件文件 ZQ100VYR.FWR 无效！"},
          {std::vector<std::string>{"-KPAP"}, platform::LANGID_EN_US,
           "Invalid firmware file ZQ100VYR.FWR!"}}) {
        Start(args, langId);
        EXPECT_EQ(FmWrValid, 0);
        EXPECT_EQ(LogLines(), (std::vector<std::string>{"", std::string("> 09:05:07 ") + line}));
        window.reset();
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

// Each hex view has 18 columns: column 0 holds the address, columns 1 to 16 hold the bytes, and
// column 17 holds the text. Column n is headed by the hex digit of n-1, so column 11 shows "  A".
TEST_F(MainWindow, HexViewsGetTheirHeaderRowAndColumnWidths) {
    TQuorinVyrPrg& w = Start();
    for (TStringGrid* view : {w.HexViewer, w.EEPDataView}) {
        EXPECT_EQ(view->ColCount(), 18);
        EXPECT_EQ(view->Cell(1, 0), "  0");
        EXPECT_EQ(view->Cell(11, 0), "  A");
        EXPECT_EQ(view->Cell(16, 0), "  F");
        // The design widths, or what the font needs to show any 16 characters whole.
        EXPECT_GE(view->ColWidth(17), 130);
        EXPECT_GE(view->ColWidth(17), view->CellWidthFor("WWWWWWWWWWWWWWWW"));
    }
    EXPECT_GE(w.HexViewer->ColWidth(0), 70);
    // The address column must also fit a full "0x00000000" in the font in use.
    EXPECT_GE(w.HexViewer->ColWidth(0), w.HexViewer->CellWidthFor("0x00000000"));
    EXPECT_GE(w.EEPDataView->ColWidth(0), 73);
    // Start-up shows the chip-settings view and the serial-number job tab. The data-flash view's
    // tab stays hidden until a part with data flash is chosen.
    EXPECT_EQ(w.ViewPageCtrl->ActivePage(), w.ChipSett);
    EXPECT_EQ(w.PageControlSet->ActivePage(), w.TabSheetSN);
    EXPECT_FALSE(w.TabSheetEEP->TabVisible());
}

// The missing-firmware box opens inside the show event, before the window system has the
// window's size; the box's nested loop must not give the window the platform's default size.
TEST_F(MainWindow, TheShownWindowHasItsClientSizeUnderTheMenuBarInBothLanguages) {
    // The fake answerer spins an event loop while its box is up, the way a real modal box does.
    dialogs.RunNestedLoop = true;
    for (const uint16_t langId : {platform::LANGID_ZH_CN, platform::LANGID_EN_US}) {
        TQuorinVyrPrg& w = Start({}, langId);
        ASSERT_EQ(dialogs.Messages.size(), 1u) << "the box opened during the start-up";
        // The X server confirms a native window's size in an event of its own, later on a busy
        // machine; the menu bar's height follows its captions once the layout has run.
        PumpUntil([&] {
            // The client area is 919 by 596, and the outer height adds the menu bar, for example
            // 596 + 25 = 621 with a 25-pixel bar.
            return w.size() == QSize(919, 596 + w.MainMenu1->height()) &&
                   w.windowHandle()->size() == w.size();
        });
        const int menuBar = w.MainMenu1->height();
        EXPECT_GT(menuBar, 0);
        EXPECT_EQ(w.size(), QSize(919, 596 + menuBar)) << langId;
        EXPECT_EQ(w.windowHandle()->size(), w.size()) << langId;
        // The client area sits directly under the menu bar, starting at y equal to the bar's
        // height.
        EXPECT_EQ(w.Client()->geometry(), QRect(0, menuBar, 919, 596)) << langId;
        window.reset();
        dialogs.Messages.clear();
    }
}

// Checks the designed geometry and start values of the main controls, read after a plain start.
TEST_F(MainWindow, TheWindowHasItsFixedClientSizeAndTheDesignedControls) {
    TQuorinVyrPrg& w = Start();
    EXPECT_EQ(w.Client()->width(), 919);
    EXPECT_EQ(w.Client()->height(), 596);
    EXPECT_EQ(w.InfoMemo->Left(), 360);
    EXPECT_EQ(w.InfoMemo->Top(), 35);
    EXPECT_EQ(w.InfoMemo->Width(), 545);
    EXPECT_EQ(w.InfoPanel->Caption(), "Device = ??????");
    EXPECT_EQ(w.Gauge1->Left(), 359);
    EXPECT_EQ(w.Gauge1->Width(), 549);
    EXPECT_EQ(w.Exit1->ShortCut(), "Ctrl+X");
    EXPECT_EQ(w.About1->ShortCut(), "F1");
    EXPECT_EQ(w.SpdBtnExit->Hint(), "Exit Application");
    EXPECT_EQ(w.MCUNameEdit->MaxLength(), 16);
    EXPECT_TRUE(w.MCUNameEdit->ReadOnly());
    EXPECT_EQ(w.RadioGpVolt->ItemIndex(), 1);
    EXPECT_EQ(w.RadioGrpRST->ItemIndex(), 0);
    EXPECT_EQ(w.SpinEditIn->Value(), 510);
    EXPECT_EQ(w.GainEdit->Text(), "0x01");
    EXPECT_FALSE(w.SpdBtnLdPrj->Visible());
    EXPECT_EQ(w.OpenDialog1.FilterIndex, 5);
}

} // namespace
