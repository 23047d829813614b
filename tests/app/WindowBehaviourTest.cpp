// The main window while it runs: language switch, log lines, gauge layout, chip-name change,
// the log's pop-up menu, the about box and the shutdown.
#include <QFontMetrics>
#include <QImage>
#include <QTimer>
#include <algorithm>

#include "About.h"
#include "ChipChoice.h"
#include "Clipboard.h"
#include "ConfigLog.h"
#include "DefFlags.h"
#include "LanguagSX.h"
#include "MainWindowFixture.h"

namespace {

// The operator first picks reset item 2. The test then switches to English twice, checking that a
// repeated switch changes nothing, and back to Chinese. Each step checks the captions, the reset
// items, status panel 0, the name prompt, a menu caption and a hint. Item 2 stays selected
// throughout.
TEST_F(MainWindow, LanguageSwitchRewritesTheTextsBothWaysAndKeepsTheResetChoice) {
    TQuorinVyrPrg& w = Start();
    ASSERT_TRUE(ClickTab(*w.PageControlSet, w.TabSheetSG));
    ASSERT_TRUE(ClickRadio(*w.RadioGrpRST, 2));
    const struct {
        TMenuItem* item;
        uint8_t english;
        const char *exit, *reset2, *panel0, *prompt, *menu, *hint;
    } steps[] = {
        {w.English1, 1, "&Exit", "Reset and Shut", "File CheckSum: ", "Please select Chip....",
         "&Other Commands", "Load Object File"},
        {w.English1, 1, "&Exit", "Reset and Shut", "File CheckSum: ", "Please select Chip....",
         "&Other Commands", "Load Object File"},
        {w.Chinese1, 0, "退出", "输出复位后关闭", "文件校验和：", "请选择目标MCU的型号...", "其他命令(&Z)",
         "加载程序文件"},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(ChooseItem(s.item));
        EXPECT_EQ(IsEnglish, s.english);
        EXPECT_EQ(w.English1->Checked(), s.english == 1);
        EXPECT_EQ(w.Chinese1->Checked(), s.english == 0);
        EXPECT_EQ(w.SpdBtnExit->Caption(), s.exit);
        EXPECT_EQ(w.RadioGrpRST->ItemCount(), 3);
        EXPECT_EQ(w.RadioGrpRST->Item(2), s.reset2);
        EXPECT_EQ(w.RadioGrpRST->ItemIndex(), 2) << "the operator's choice stays";
        EXPECT_EQ(w.StatusBar1->PanelText(0), s.panel0);
        EXPECT_EQ(w.MCUNameEdit->Text(), s.prompt);
        EXPECT_EQ(w.N4->Caption(), s.menu);
        EXPECT_EQ(w.SpdBtnOpen->Hint(), s.hint);
    }
    // The Exit hint is English in every pass because the language switch leaves it alone.
    EXPECT_EQ(w.SpdBtnExit->Hint(), "Exit Application") << "not in the table";
    EXPECT_EQ(w.TabSheetFlash->Caption(), "Main Flash");
}

// When no reset item was selected, a language switch selects item 0; the test above shows that an
// existing choice is kept.
TEST_F(MainWindow, LanguageSwitchSelectsTheFirstResetItemOnlyWhenNoneWasSelected) {
    TQuorinVyrPrg& w = Start();
    w.RadioGrpRST->SetItemIndex(-1); // no click empties a radio group
    ASSERT_TRUE(ChooseItem(w.English1));
    EXPECT_EQ(w.RadioGrpRST->ItemIndex(), 0);
}

// Panels 0 and 1 get the new language's fixed labels whatever they held before, while panel 2
// keeps its own text, here a file path.
TEST_F(MainWindow, StatusPanelTwoKeepsItsTextOverALanguageSwitch) {
    TQuorinVyrPrg& w = Start();
    w.StatusBar1->SetPanelText(0, "Chip CheckSum: 0x1234");
    w.StatusBar1->SetPanelText(2, "/tmp/a.hex");
    ASSERT_TRUE(ChooseItem(w.English1));
    EXPECT_EQ(w.StatusBar1->PanelText(0), "File CheckSum: ");
    EXPECT_EQ(w.StatusBar1->PanelText(1), "Chip CheckSum: ");
    EXPECT_EQ(w.StatusBar1->PanelText(2), "/tmp/a.hex");
}

// After a chip is chosen, switching language in either direction keeps the part's name in the box,
// every loaded-work flag, both views' row counts and the three boxes. An unchanged log shows that
// no chip-change line was written, although writing a name into the box with a chip selected logs
// one, as the chip-name tests show.
TEST_F(MainWindow, LanguageSwitchWithAChipSelectedKeepsThePartAndTheLoadedWork) {
    TQuorinVyrPrg& w = Start();
    ChooseChip(w, SeriesFM33FR0); // a part with a data-flash area
    const std::string part = ChipName;
    DataLoaded = 1;
    FlashReadDone = 1;
    w.HexViewer->SetRowCount(100);
    w.EEPDataView->SetRowCount(20);
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
    ASSERT_TRUE(ClickChecked(*w.ChkBoxPrgDF, true));
    ASSERT_TRUE(ClickChecked(*w.ChkBoxErsDF, true));
    const std::vector<std::string> lines = LogLines();
    for (TMenuItem* language : {w.English1, w.Chinese1}) {
        ASSERT_TRUE(ChooseItem(language));
        EXPECT_EQ(w.MCUNameEdit->Text(), part);
        EXPECT_EQ(ChipSelected, 1);
        EXPECT_EQ(ChipName, part);
        EXPECT_EQ(DataLoaded, 1);
        EXPECT_EQ(FlashReadDone, 1);
        EXPECT_EQ(w.HexViewer->RowCount(), 100);
        EXPECT_EQ(w.EEPDataView->RowCount(), 20);
        EXPECT_TRUE(w.ChkBoxChip->Checked());
        EXPECT_TRUE(w.ChkBoxPrgDF->Checked());
        EXPECT_TRUE(w.ChkBoxErsDF->Checked());
        EXPECT_EQ(LogLines(), lines) << "no chip-change line";
    }
}

// The window system shows a restored window again; that is no new start-up.
TEST_F(MainWindow, RestoringTheWindowFromMinimisedKeepsTheWorkAndThePorts) {
    TQuorinVyrPrg& w = Start();
    ASSERT_TRUE(ChooseItem(w.English1));
    ChooseChip(w, SeriesFM33LC0);
    FlashBuf[0x100] = 0x5A;
    DataLoaded = 1;
    // Zeroing FindDevReq stands for the start-up search having run; it must still be 0 after the
    // restore.
    FindDevReq = 0; // the start-up search has run
    ports[0]->OpenComm();
    const std::vector<std::string> lines = LogLines();
    const size_t boxes = dialogs.Messages.size();
    w.showMinimized();
    w.showNormal();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(FlashBuf[0x100], 0x5A);
    EXPECT_EQ(DataLoaded, 1);
    EXPECT_EQ(ChipSelected, 1);
    EXPECT_EQ(w.MCUNameEdit->Text(), ChipName);
    EXPECT_EQ(IsEnglish, 1);
    EXPECT_TRUE(w.English1->Checked());
    EXPECT_EQ(FindDevReq, 0) << "no new device search";
    EXPECT_NE(ports[0]->Handle(), 0u);
    // An empty journal shows that no port was closed during the minimise and restore.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(LogLines(), lines);
    EXPECT_EQ(dialogs.Messages.size(), boxes);
}

// Each line is "> " plus the time as HH:MM:SS, a space and the text. The 500 ms part of the clock
// is dropped, and an empty text still gets its prefix and trailing space.
TEST_F(MainWindow, InfoLinesCarryTheTimeOfDayAndTheTextAsGiven) {
    TQuorinVyrPrg& w = Start();
    ASSERT_TRUE(ClearLog());
    // The clock is set to 23:59:01 and 500 ms.
    clock.Set({2026, 12, 15, 23, 59, 1, 500});
    w.AddInfoMsg("Searching Devices............");
    w.AddInfoMsg("");
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"> 23:59:01 Searching Devices............", "> 23:59:01 "}));
}

TEST_F(MainWindow, LowerLayersReachTheDevicePanel) {
    TQuorinVyrPrg& w = Start();
    // MainWnd is the global through which code outside the window reaches it.
    MainWnd->SetInfoPanelText("Searching Devices............");
    EXPECT_EQ(w.InfoPanel->Caption(), "Searching Devices............");
}

// A count of 0 or 1 shows one gauge; larger counts round up to an even number, capped at ten. The
// gauges sit 20 pixels apart with the last at 466, so the first is at 466 − 20·(shown − 1). The
// memo ends 5 pixels above the first gauge. Example: a count of 5 shows 6 gauges, the first at
// 366, and the memo is 326 high.
TEST_F(MainWindow, GaugeLayoutShowsAnEvenNumberOfGaugesAboveTheBottomOne) {
    TQuorinVyrPrg& w = Start();
    const struct {
        uint8_t count;
        int shown, firstTop, memoHeight;
    } cases[] = {{0, 1, 466, 426}, {1, 1, 466, 426},  {2, 2, 446, 406},   {3, 4, 406, 366},
                 {4, 4, 406, 366}, {5, 6, 366, 326},  {6, 6, 366, 326},   {7, 8, 326, 286},
                 {8, 8, 326, 286}, {9, 10, 286, 246}, {10, 10, 286, 246}, {12, 10, 286, 246}};
    for (const auto& c : cases) {
        w.LayoutGauges(c.count);
        for (int unit = 0; unit < MaxUnits; ++unit) {
            auto* gauge = static_cast<TGauge*>(w.GaugeComponent(unit));
            EXPECT_EQ(gauge->Visible(), unit < c.shown) << int(c.count) << " gauge " << unit + 1;
            if (unit < c.shown) {
                EXPECT_EQ(gauge->Top(), c.firstTop + unit * 20) << int(c.count) << " gauge " << unit + 1;
            }
        }
        EXPECT_EQ(w.InfoMemo->Height(), c.memoHeight) << int(c.count);
        // The memo's bottom edge plus 5 pixels is always the first gauge's top, whatever the
        // count.
        EXPECT_EQ(w.InfoMemo->Top() + w.InfoMemo->Height() + 5, w.Gauge1->Top());
    }
}

// Where a gauge's percentage shows in a picture of it: the text's pixels in the normal text
// colour over the empty part of the bar and in white over the filled part.
struct TGaugeText {
    QRect Box;            // every text pixel
    int DarkPixels = 0;   // over the empty part
    // Starts at 255 so that the first dark pixel always lowers it.
    int DarkestOff = 255; // how far the darkest of them lies from the text colour
    int BrightPixels = 0; // over the filled part
};

// Returns the largest per-channel difference; for example (10,20,30) against (40,20,0) gives 30.
int ColourDistance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// barEnd is one past the rightmost pixel in rows 1 to 3 that lies within 40 of the bar colour. A
// pixel right of barEnd counts as dark when all its channels are under 110; a pixel left of barEnd
// counts as bright when all its channels are over 150. The two outermost columns on each side are
// skipped, and Box grows to cover every pixel counted.
TGaugeText GaugeTextIn(const QImage& img, QColor bar, QColor text) {
    // The filled part ends where the bar colour ends in the rows above the text.
    int barEnd = 0;
    for (int y = 1; y <= 3; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (ColourDistance(img.pixelColor(x, y), bar) < 40) barEnd = std::max(barEnd, x + 1);
    TGaugeText t;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 2; x < img.width() - 2; ++x) {
            const QColor c = img.pixelColor(x, y);
            const bool dark = x >= barEnd && std::max({c.red(), c.green(), c.blue()}) < 110;
            const bool bright = x < barEnd && std::min({c.red(), c.green(), c.blue()}) > 150;
            if (!dark && !bright) continue;
            t.Box |= QRect(x, y, 1, 1);
            if (dark) {
                ++t.DarkPixels;
                t.DarkestOff = std::min(t.DarkestOff, ColourDistance(c, text));
            } else {
                ++t.BrightPixels;
            }
        }
    return t;
}

// Every third gauge, units 2, 5 and 8, is red and the rest are blue. Each gauge has a maximum of
// 3000 and a progress of percent × 30, so 23% sets 690. The test waits until the last gauge
// reports 3000 before it takes any pictures.
TEST_F(MainWindow, TheTenGaugesShowTheirPercentageCentredWholeAndInTheTextColour) {
    TQuorinVyrPrg& w = Start();
    w.LayoutGauges(10);
    const int percents[] = {0, 7, 23, 38, 49, 50, 64, 81, 99, 100};
    for (int unit = 0; unit < MaxUnits; ++unit) {
        IGauge* g = w.GaugeComponent(unit);
        g->SetForeColor(unit % 3 == 2 ? TGaugeColor::gcRed : TGaugeColor::gcBlue);
        g->SetMaxValue(3000);
        g->SetProgress(percents[unit] * 30);
    }
    auto* last = static_cast<TGauge*>(w.GaugeComponent(MaxUnits - 1));
    ASSERT_TRUE(PumpUntil([&] { return last->value() == 3000; }));
    for (int unit = 0; unit < MaxUnits; ++unit) {
        auto* gauge = static_cast<TGauge*>(w.GaugeComponent(unit));
        const std::string which =
            "gauge " + std::to_string(unit + 1) + " at " + std::to_string(percents[unit]) + "%";
        const QImage img = gauge->grab().toImage();
        const QColor text = gauge->palette().color(QPalette::Active, QPalette::WindowText);
        const TGaugeText t = GaugeTextIn(img, TGauge::BarColor(gauge->ForeColor()), text);
        ASSERT_FALSE(t.Box.isEmpty()) << which << ": no text to be seen";
        // The text's centre must lie within 2 pixels of the picture's centre on both axes.
        EXPECT_LE(std::abs(t.Box.center().x() - img.width() / 2), 2) << which << ": not centred";
        EXPECT_LE(std::abs(t.Box.center().y() - img.height() / 2), 2) << which << ": not centred";
        const QRect digits =
            QFontMetrics(gauge->font()).tightBoundingRect(QString::number(percents[unit]) + "%");
        EXPECT_GE(t.Box.height(), digits.height() - 1) << which << ": the text is cut";
        // The lightest edge pixels of a glyph fall under the thresholds above; a cut text loses
        // at least a whole glyph.
        EXPECT_GE(t.Box.width(), digits.width() - 3) << which << ": the text is cut";
        EXPECT_GE(t.Box.top(), 1) << which;
        EXPECT_LE(t.Box.bottom(), img.height() - 2) << which;
        // Below 50% the centred text lies over the empty part, so it must give dark pixels close
        // to the normal text colour. At 100% all of the text lies over the fill, so it must show
        // only in white.
        if (percents[unit] < 50) {
            EXPECT_GT(t.DarkPixels, 10) << which;
            EXPECT_LE(t.DarkestOff, 40) << which << ": the text is not in the normal text colour";
        }
        if (percents[unit] == 100) {
            EXPECT_EQ(t.DarkPixels, 0) << which;
            EXPECT_GT(t.BrightPixels, 10) << which << ": white over the full bar";
        }
    }
}

// With no chip selected, writing a name only unchecks ChkBoxChip. Loaded data, the view rows and
// the log stay as they were.
TEST_F(MainWindow, ChipNameChangeWithoutAChipOnlyUnchecksFileSizeProgramming) {
    TQuorinVyrPrg& w = Start();
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
    DataLoaded = 1;
    w.HexViewer->SetRowCount(50);
    const size_t lines = LogLines().size();
    w.MCUNameEdit->SetText("FM33LC046N"); // read-only: only code writes the name
    EXPECT_FALSE(w.ChkBoxChip->Checked());
    EXPECT_EQ(DataLoaded, 1);
    EXPECT_EQ(w.HexViewer->RowCount(), 50);
    EXPECT_EQ(LogLines().size(), lines);
}

// With a chip selected, a name change clears DataLoaded and FlashReadDone and cuts both views to
// their header row. It shows the data-flash controls only when EepSize is above 0, unchecks all
// three boxes, sets OpbEditable as the table gives it and logs the English selection line. For
// example, FM33LG048 with 16384 shows the data-flash controls.
TEST_F(MainWindow, ChipNameChangeWithAChipEmptiesTheViewsAndFollowsTheDataFlash) {
    TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
    const struct {
        const char* name;
        uint16_t eepSize;
        uint8_t opbEditable;
    } cases[] = {{"FM33LC046N", 0, 1},
                 {"FM33LG048", 16384, 1},
                 {"FM33LR023B-KELMA", 0, 0},
                 {"FM33FH045-KELMA", 2048, 0}};
    for (const auto& c : cases) {
        // The globals are set as a chip choice leaves them before the name is written into the
        // box.
        ChipSelected = 1;
        DataLoaded = 1;
        FlashReadDone = 1;
        ChipName = c.name;
        EepSize = c.eepSize;
        ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
        // Hidden, so beyond a click, whenever the previous part has no data flash (as a project
        // load may leave them); the change must clear them all the same.
        w.ChkBoxPrgDF->SetChecked(true);
        w.ChkBoxErsDF->SetChecked(true);
        w.HexViewer->SetRowCount(200);
        w.EEPDataView->SetRowCount(20);
        w.MCUNameEdit->SetText(c.name);
        EXPECT_EQ(DataLoaded, 0) << c.name;
        EXPECT_EQ(FlashReadDone, 0);
        EXPECT_EQ(w.HexViewer->RowCount(), 1);
        EXPECT_EQ(w.EEPDataView->RowCount(), 1);
        EXPECT_EQ(w.HexViewer->Cell(1, 0), "  0") << "the header row stays";
        const bool eep = c.eepSize > 0;
        EXPECT_EQ(w.ChkBoxPrgDF->Visible(), eep) << c.name;
        EXPECT_EQ(w.ChkBoxErsDF->Visible(), eep);
        EXPECT_EQ(w.TabSheetEEP->TabVisible(), eep);
        EXPECT_EQ(w.ReadChipDataFlash1->Visible(), eep);
        EXPECT_FALSE(w.ChkBoxPrgDF->Checked());
        EXPECT_FALSE(w.ChkBoxErsDF->Checked());
        EXPECT_FALSE(w.ChkBoxChip->Checked());
        EXPECT_EQ(OpbEditable, c.opbEditable) << c.name;
        EXPECT_EQ(LogLines().back(), std::string("> 09:05:07 Chip \"") + c.name + "\" has been selected!");
    }
}

TEST_F(MainWindow, ChipSelectedLineIsChineseInChinese) {
    TQuorinVyrPrg& w = Start();
    ChipSelected = 1;
    w.MCUNameEdit->SetText("FM33A045");
    EXPECT_EQ(LogLines().back(), "> 09:05:07 芯片 \"FM33A045\" 已选择！");
}

// Copying with nothing selected leaves the clipboard as it was. After Ctrl+A the copy is the whole
// log joined by newlines, starting with the empty first line. Clearing the log leaves 0 lines.
TEST_F(MainWindow, LogPopUpMenuClearsAndCopiesTheSelection) {
    TQuorinVyrPrg& w = Start();
    w.AddInfoMsg("one");
    SetClipboardText("untouched");
    ASSERT_TRUE(OpenContextMenu(*w.InfoMemo));
    ASSERT_TRUE(ChooseItem(w.CopytoCli1));
    EXPECT_EQ(ClipboardText(), "untouched") << "nothing selected";
    QTest::keyClick(w.InfoMemo, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(OpenContextMenu(*w.InfoMemo));
    ASSERT_TRUE(ChooseItem(w.CopytoCli1));
    EXPECT_EQ(ClipboardText(), "\n> 09:05:07 File of \"ZQ100VYR.FWR\" not Found!\n> 09:05:07 one");
    ASSERT_TRUE(ClearLog());
    EXPECT_EQ(w.InfoMemo->LineCount(), 0);
}

// Exit closes each open port in unit order, 0 before 3, while the window is still shown. It then
// hides the window and stops both timers.
TEST_F(MainWindow, ExitClosesEveryOpenPortBeforeTheWindowCloses) {
    TQuorinVyrPrg& w = Start();
    ports[0]->OpenComm();
    ports[3]->OpenComm();
    ClickWithMouse(w.SpdBtnExit);
    EXPECT_EQ(journal, (std::vector<std::string>{"close 0 while shown", "close 3 while shown"}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Timer1->Enabled());
    EXPECT_FALSE(w.Timer2->Enabled());
    EXPECT_EQ(ports[0]->Handle(), 0u);
}

TEST_F(MainWindow, AStopFromOutsideEndsTheWindowAsItsExitDoes) {
    // The config lines, separated by CR LF, switch the run log on and send it to run.log in the
    // test folder.
    std::ofstream(folder + "/KezLogX.cfg", std::ios::binary)
        << "[ConfigLog]\r\nEnLog\r\nCustomer\r\nCusDef0\r\nSpcFile=" + folder + "/run.log\r\n[EndCfg]\r\n";
    // The dialog lives on the stack; start-up reads the log settings through the LogCfgForm global
    // that points to it.
    TLogCfgForm logForm{nullptr}; // the program entry's dialog, read at start-up
    LogCfgForm = &logForm;
    TQuorinVyrPrg& w = Start();
    ports[0]->OpenComm();
    ports[3]->OpenComm();
    w.StopFromOutside();
    // The global is cleared before the stack dialog goes out of scope.
    LogCfgForm = nullptr;
    EXPECT_EQ(journal, (std::vector<std::string>{"close 0 while shown", "close 3 while shown"}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Timer1->Enabled());
    EXPECT_FALSE(w.Timer2->Enabled());
    std::ifstream log(folder + "/run.log", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    // A stop from outside also leaves the run log holding the missing-firmware line, removes
    // ResDW.Txt and gives exit status 0.
    EXPECT_NE(text.find("File of \"ZQ100VYR.FWR\" not Found!"), std::string::npos) << "the run log: " << text;
    EXPECT_FALSE(std::filesystem::exists(folder + "/ResDW.Txt"));
    EXPECT_EQ(w.ExitStatus(), 0);
}

// After the first close, a second FormClose and Close do nothing: port 2 stays open, so only port
// 1's close is journaled, and the re-enabled Timer1 keeps running.
TEST_F(MainWindow, TheCloseHandlingRunsOnce) {
    TQuorinVyrPrg& w = Start();
    ports[1]->OpenComm();
    w.Close();
    EXPECT_EQ(journal, std::vector<std::string>{"close 1 while shown"});
    ports[2]->OpenComm();
    w.Timer1->SetEnabled(true);
    w.FormClose();
    w.Close();
    EXPECT_EQ(journal, std::vector<std::string>{"close 1 while shown"}) << "a second close does nothing";
    EXPECT_TRUE(w.Timer1->Enabled());
}

// An exception thrown while ports close during Exit becomes one error box holding the exception's
// text, and the window stays up. After the failure is cleared, the same menu item closes the
// window.
TEST_F(MainWindow, AnExceptionFromAHandlerIsReportedAndTheWindowStaysUp) {
    TQuorinVyrPrg& w = Start();
    dialogs.Messages.clear();
    ports[0]->OpenComm();
    ports[0]->FailClose = true;
    ASSERT_TRUE(ChooseItem(w.Exit1));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "Port close failed");
    EXPECT_EQ(dialogs.Messages[0].Type, mtError);
    EXPECT_TRUE(w.isVisible());
    ports[0]->FailClose = false;
    ASSERT_TRUE(ChooseItem(w.Exit1));
    EXPECT_FALSE(w.isVisible());
}

// AboutForm points the About menu item at this instance. The zero-delay timer fires inside the
// box's modal loop, notes that the box is visible and clicks BitBtn1 to end the loop. The version
// caption and the 392 by 244 client size are checked after the box has closed.
TEST_F(MainWindow, AboutBoxShowsTheTitleAndVersionModally) {
    TQuorinVyrPrg& w = Start();
    TAboutForm about(&w);
    AboutForm = &about;
    about.Label1->SetCaption("ZQ00VYR Flash MCU Programmer");
    bool seen = false;
    QTimer::singleShot(0, &about, [&] { // runs inside the box's modal loop
        seen = about.isVisible();
        QTest::mouseClick(about.BitBtn1, Qt::LeftButton);
    });
    ASSERT_TRUE(ChooseItem(w.About1));
    AboutForm = nullptr;
    EXPECT_TRUE(seen);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.Label2->Caption(), "Version V4.3");
    EXPECT_EQ(about.Client()->width(), 392);
    EXPECT_EQ(about.Client()->height(), 244);
}

} // namespace

namespace {

// What the real Qt box or file dialog that the call opens shows, read inside its modal loop.
struct TQtDialogTexts {
    std::string Title;
    std::vector<std::string> Buttons;
};

// Clears the answerer so that open() shows Qt's real dialog. A zero-delay timer then reads the
// active modal widget's title and its visible buttons that have text, and closes the widget so
// that open() returns. When no modal widget is active, seen stays empty. The answerer is left
// unset, and the test restores it when it ends.
TQtDialogTexts TextsOfQtDialog(const std::function<void()>& open) {
    TQtDialogTexts seen;
    SetDialogAnswerer(nullptr);
    QTimer::singleShot(0, [&seen] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown) return;
        seen.Title = shown->windowTitle().toStdString();
        for (QAbstractButton* button : shown->findChildren<QAbstractButton*>())
            if (button->isVisible() && !button->text().isEmpty())
                seen.Buttons.push_back(button->text().toStdString());
        shown->close();
    });
    open();
    return seen;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// With Chinese chosen, the texts of Qt's own boxes and file dialogs are Chinese too, and they follow
// every switch of the language.
TEST_F(MainWindow, QtsOwnDialogTextsFollowTheLanguage) {
    // The language runs Chinese, English, Chinese, and the menu item is chosen only when the
    // current language differs. Each pass checks the warning box's title and its Yes and Abort
    // buttons, and the Save button of a save dialog.
    TQuorinVyrPrg& w = Start({}, platform::LANGID_ZH_CN);
    const auto box = [] { MessageDlg("?", mtWarning, mbYes | mbAbort); };
    const auto save = [] {
        TFileDialog dialog(TFileDialogKind::fdSave);
        dialog.Filter = "All Binary Files(*.BIN)|*.BIN";
        dialog.Execute();
    };
    for (bool english : {false, true, false}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        if (english != (IsEnglish != 0)) {
            ASSERT_TRUE(ChooseItem(english ? w.English1 : w.Chinese1));
        }
        const TQtDialogTexts shownBox = TextsOfQtDialog(box);
        EXPECT_EQ(shownBox.Title, english ? "Warning" : "警告");
        EXPECT_TRUE(Has(shownBox.Buttons, english ? "&Yes" : "是(&Y)"));
        EXPECT_TRUE(Has(shownBox.Buttons, english ? "Abort" : "中止"));
        EXPECT_TRUE(Has(TextsOfQtDialog(save).Buttons, english ? "&Save" : "保存(&S)"));
    }
    SetDialogAnswerer(&dialogs);
}

} // namespace
