// The operator commands: their preconditions and messages, the units they start, and the keys
// that start the automatic run.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "ChipChoice.h"
#include "DefFlags.h"
#include "MainWindowFixture.h"
#include "SetRdAddr.h"

namespace {

class Commands : public MainWindow {
  protected:
    // English, so the message texts compare in English; messages from start-up are cleared.
    TQuorinVyrPrg& StartEnglish() {
        TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
        dialogs.Messages.clear();
        return w;
    }
    // Chooses the first part of the FM33LC0 series, then counts and links units 0 to units-1;
    // messages left by the choice are cleared.
    TQuorinVyrPrg& StartWithChip(int units = 1) {
        TQuorinVyrPrg& w = StartEnglish();
        ChooseChip(w, SeriesFM33LC0);
        TotDev = static_cast<uint8_t>(units);
        for (int u = 0; u < units; ++u)
            DevLinked[u] = 1;
        dialogs.Messages.clear();
        return w;
    }

    // Only the texts are kept, so the checks do not depend on the message type.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages)
            texts.push_back(m.Text);
        return texts;
    }

    // Counts lines that hold the text anywhere; the tests count "Control Setting" lines to see how
    // often a command collected the settings.
    int CountLines(const std::string& needle) const {
        const auto lines = LogLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(needle) != std::string::npos;
        }));
    }

    // Runs the read-address command; the operator acts on the dialog once it is open.
    void ReadAddress(TQuorinVyrPrg& w, const std::function<void(TSetAddressForm&)>& act) {
        // Same queued pattern as the chip button: the action runs once the dialog exists, and a
        // dialog it left open is closed so the menu choice can return.
        QTimer::singleShot(0, &w, [&w, act] {
            auto* dialog = w.findChild<TSetAddressForm*>();
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
            if (dialog->isVisible()) dialog->close();
        });
        ASSERT_TRUE(ChooseItem(w.ReadAddress1));
    }
};

// A label for traces and a pointer to the window's menu item, so one loop can choose each command
// with w.*item.
struct TCommandItem {
    const char* name;
    TMenuItem* TQuorinVyrPrg::*item;
};

// The eleven commands that need a chosen chip; the address read is not among them.
const TCommandItem ChipCommands[] = {
    {"auto", &TQuorinVyrPrg::AutoProgram1},
    {"download", &TQuorinVyrPrg::Download1},
    {"blank check", &TQuorinVyrPrg::BlankCheck1},
    {"erase", &TQuorinVyrPrg::EraseChip1},
    {"program", &TQuorinVyrPrg::Programming1},
    {"verify", &TQuorinVyrPrg::VeriufyDownload1},
    {"write option bytes", &TQuorinVyrPrg::WriteNVMData1},
    {"read code flash", &TQuorinVyrPrg::ReadChipMemory1},
    {"read data flash", &TQuorinVyrPrg::ReadChipDataFlash1},
    {"read option bytes", &TQuorinVyrPrg::ReadNVmData1},
    {"read chip id", &TQuorinVyrPrg::ReadMG32xxChipID1},
};

TEST_F(Commands, WithoutAChipEveryCommandButTheAddressReadAsksForOne) {
    TQuorinVyrPrg& w = StartEnglish();
    DevLinked[0] = 1;
    // Unit 0 is linked and data marked loaded, so the missing chip is the only reason left to
    // refuse.
    DataLoaded = 1;
    for (const TCommandItem& c : ChipCommands) {
        dialogs.Messages.clear();
        const int collections = CountLines("Control Setting");
        ASSERT_TRUE(ChooseItem(w.*c.item));
        SCOPED_TRACE(c.name);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text, "Please select chip type first!");
        EXPECT_EQ(dialogs.Messages[0].Type, mtInformation);
        // The two flash reads log a settings collection before they refuse; the other commands
        // refuse without one.
        const bool collectsFirst =
            c.item == &TQuorinVyrPrg::ReadChipMemory1 || c.item == &TQuorinVyrPrg::ReadChipDataFlash1;
        EXPECT_EQ(CountLines("Control Setting"), collections + (collectsFirst ? 1 : 0));
        EXPECT_EQ(UnitBusy[0], 0);
    }
    // After the switch to Chinese, the erase button gives the same refusal in that language.
    ASSERT_TRUE(ChooseItem(w.Chinese1));
    dialogs.Messages.clear();
    ClickWithMouse(w.SpdBtnErase);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"请先选择芯片型号！"});
}

// Each command runs from its button and from its menu item, with and without loaded data. Only the
// needsData commands refuse an unloaded image, and a refusal leaves the unit idle at pcInit; the
// auto run begins with a blank check and the download with pcDnldCfg.
TEST_F(Commands, OnlyTheCommandsThatSendTheImageAskForLoadedDataFromTheirButtonOrTheirMenuItem) {
    const struct {
        TSpeedButton* TQuorinVyrPrg::*button;
        TMenuItem* TQuorinVyrPrg::*item;
        bool needsData;
        uint8_t pend;
    } cases[] = {
        {&TQuorinVyrPrg::AutoSpdBtn, &TQuorinVyrPrg::AutoProgram1, true, pcBlankChk},
        {&TQuorinVyrPrg::SpdBtnDownLoad, &TQuorinVyrPrg::Download1, true, pcDnldCfg},
        {&TQuorinVyrPrg::SpdBtnProg, &TQuorinVyrPrg::Programming1, true, pcPrgCode},
        {&TQuorinVyrPrg::SpdBtnVerify, &TQuorinVyrPrg::VeriufyDownload1, true, pcVfyCode},
        {&TQuorinVyrPrg::SpdBtnBlankChk, &TQuorinVyrPrg::BlankCheck1, false, pcBlankChk},
        {&TQuorinVyrPrg::SpdBtnErase, &TQuorinVyrPrg::EraseChip1, false, pcErase},
        {&TQuorinVyrPrg::SpdBtnWrtOPB, &TQuorinVyrPrg::WriteNVMData1, false, pcWtOpb},
    };
    for (const auto& c : cases) {
        for (const bool byButton : {false, true}) {
            for (const uint8_t loaded : {0, 1}) {
                // The old window is destroyed before the shared state is reset and a new window is
                // started.
                window.reset();
                ResetSharedState();
                TQuorinVyrPrg& w = StartWithChip();
                DataLoaded = loaded;
                if (byButton)
                    ClickWithMouse(w.*c.button);
                else
                    ASSERT_TRUE(ChooseItem(w.*c.item));
                SCOPED_TRACE(testing::Message() << (w.*c.item)->Caption() << (byButton ? " button" : " menu")
                                                << " loaded " << int(loaded));
                const bool refused = c.needsData && !loaded;
                EXPECT_EQ(MessageTexts(), refused
                                              ? std::vector<std::string>{"Please load the object file first!"}
                                              : std::vector<std::string>{});
                EXPECT_EQ(PendCmd[0], refused ? uint8_t{pcInit} : c.pend);
                EXPECT_EQ(UnitBusy[0], refused ? 0 : 1);
            }
        }
    }
}

TEST_F(Commands, ASingleStepStartsOnTheLinkedIdleUnitsAndResetsOnlyThem) {
    TQuorinVyrPrg& w = StartWithChip(4);
    // Units 0 and 2 are linked and idle, 1 is busy with a program step and 3 is unlinked; entry 4
    // lies beyond the four units in use.
    DevLinked[3] = 0;
    UnitBusy[1] = 1;
    PendCmd[1] = pcPrgCode;
    for (int u = 0; u < 5; ++u) {
        AutoSeq[u] = 1;
        RxLen[u] = 7;
    }
    // Only units 0 and 2 start, and only their sequence flags and received byte counts are reset.
    ClickWithMouse(w.SpdBtnBlankChk);
    EXPECT_EQ(PendCmd[0], pcBlankChk);
    EXPECT_EQ(PendCmd[1], pcPrgCode) << "busy";
    EXPECT_EQ(PendCmd[2], pcBlankChk);
    EXPECT_EQ(PendCmd[3], pcInit) << "not linked";
    for (int u : {0, 2}) {
        EXPECT_EQ(AutoSeq[u], 0) << u;
        EXPECT_EQ(RxLen[u], 0) << u;
    }
    for (int u : {1, 3}) { // busy, unlinked: not started, so chain and unframed bytes stay
        EXPECT_EQ(AutoSeq[u], 1) << u;
        EXPECT_EQ(RxLen[u], 7) << u;
    }
    EXPECT_EQ(AutoSeq[4], 1) << "not in use";
    EXPECT_EQ(RxLen[4], 7) << "not in use";
}

TEST_F(Commands, TheAutomaticRunAndTheDownloadLeaveTheSequenceFlagOfBusyUnits) {
    TQuorinVyrPrg& w = StartWithChip(2);
    DataLoaded = 1;
    UnitBusy[1] = 1;
    AutoSeq[1] = 1;
    // The auto run sets the sequence flag of unit 0, leaves that of busy unit 1 as it was and logs
    // one collection of settings.
    ClickWithMouse(w.AutoSpdBtn);
    EXPECT_EQ(AutoSeq[0], 1) << "the automatic run starts its sequence";
    EXPECT_EQ(AutoSeq[1], 1);
    EXPECT_EQ(CountLines("Control Setting"), 1);
    // Unit 0 is freed so the download can start on it; the download collects the settings again.
    UnitBusy[0] = 0;
    ClickWithMouse(w.SpdBtnDownLoad);
    EXPECT_EQ(PendCmd[0], pcDnldCfg);
    EXPECT_EQ(AutoSeq[1], 1);
    EXPECT_EQ(CountLines("Control Setting"), 2);
}

TEST_F(Commands, TheProgramCommandSendsTheLastCollectedSettings) {
    TQuorinVyrPrg& w = StartWithChip();
    DataLoaded = 1;
    // The program command sends the settings as last collected and logs no collection.
    ClickWithMouse(w.SpdBtnProg);
    EXPECT_EQ(PendCmd[0], pcPrgCode);
    EXPECT_EQ(CountLines("Control Setting"), 0);
}

TEST_F(Commands, TheChipReadsUseTheFirstUnitLinkedOrNotButNeverWhileItIsBusy) {
    TQuorinVyrPrg& w = StartWithChip(2);
    // With unit 0 unlinked but idle, the code read still starts on it, and linked unit 1 is not
    // used.
    DevLinked[0] = 0;
    ASSERT_TRUE(ChooseItem(w.ReadChipMemory1));
    EXPECT_EQ(PendCmd[0], pcRdCode) << "an unlinked idle unit still starts";
    EXPECT_EQ(UnitBusy[0], 1);
    EXPECT_EQ(PendCmd[1], pcInit);
    // Unit 0 is now busy, so the data-flash read and then the chip ID read leave its pcRdCode in
    // place.
    ASSERT_TRUE(ChooseItem(w.ReadChipDataFlash1));
    EXPECT_EQ(PendCmd[0], pcRdCode) << "busy";
    ASSERT_TRUE(ChooseItem(w.ReadMG32xxChipID1));
    EXPECT_EQ(PendCmd[0], pcRdCode) << "the running read keeps its reply";
    UnitBusy[0] = 0;
    // Once freed, the unit takes the chip ID read, which logs its own line; none of these reads
    // opens a message box.
    ASSERT_TRUE(ChooseItem(w.ReadMG32xxChipID1));
    EXPECT_EQ(PendCmd[0], pcRdChipId);
    EXPECT_EQ(LogLines().back(), "> 09:05:07 Read Chip Information Data......");
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(Commands, TheOptionByteReadNeedsALinkedFirstUnit) {
    TQuorinVyrPrg& w = StartWithChip();
    DevLinked[0] = 0;
    // The received count is set so the checks can show that a refused read leaves it alone and an
    // accepted read clears it.
    RxLen[0] = 9;
    ASSERT_TRUE(ChooseItem(w.ReadNVmData1));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please connect the device!"});
    EXPECT_EQ(CountLines("Control Setting"), 0);
    EXPECT_EQ(RxLen[0], 9);
    DevLinked[0] = 1;
    ASSERT_TRUE(ChooseItem(w.ReadNVmData1));
    EXPECT_EQ(PendCmd[0], pcRdOpb);
    EXPECT_EQ(RxLen[0], 0);
    EXPECT_EQ(CountLines("Control Setting"), 1);
}

TEST_F(Commands, TheAddressReadTakesTheDialogsRangeAndRefusesALengthOfZero) {
    TQuorinVyrPrg& w = StartEnglish();       // no chip, no link: the address read asks for neither
    ReadAddress(w, [](TSetAddressForm&) {}); // closed with its close box before any range
    // Closed before any range, the length is 0, so a plain message box appears and no read is
    // started.
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "Error: Read length data is 0!");
    EXPECT_EQ(dialogs.Messages[0].Type, mtCustom) << "a plain message box";
    EXPECT_EQ(PendCmd[0], pcInit);
    ReadAddress(w, [](TSetAddressForm& f) {
        // The address 0x00001238 is lowered to 0x1230, a multiple of 16, while the length is taken
        // as typed.
        TypeOver(*f.EditAddr, "0x00001238");
        TypeOver(*f.SpinEditRD, "64");
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(RdStartAdr, 0x1230u);
    EXPECT_EQ(RdLength, 64);
    EXPECT_EQ(PendCmd[0], pcRdSpecAdr);
    EXPECT_EQ(w.Gauge1->MaxValue(), 500);
    EXPECT_EQ(w.Gauge1->Progress(), 250);
    UnitBusy[0] = 0;
    // pcNone lets the next read be seen to set pcRdSpecAdr again.
    PendCmd[0] = pcNone;
    ReadAddress(w, [](TSetAddressForm&) {}); // closed again: the last range is read again
    EXPECT_EQ(PendCmd[0], pcRdSpecAdr);
    EXPECT_EQ(RdLength, 64);
    // The unit is still busy from that read, so the next read must leave this awaited reply as it
    // is.
    PendCmd[0] = pcPrgCode;
    ReadAddress(w, [](TSetAddressForm&) {});
    EXPECT_EQ(PendCmd[0], pcPrgCode) << "a busy unit keeps its awaited reply";
}

TEST_F(Commands, SpaceOrEnterTypedIntoAnEditBoxStartsTheAutomaticRun) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        // Each key gets a fresh window and fresh shared state.
        window.reset();
        ResetSharedState();
        TQuorinVyrPrg& w = StartWithChip();
        DataLoaded = 1;
        // The serial-number box is ticked so that its value is collected with the settings.
        ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
        TypeOver(*w.SNEdit1, "5");
        // The window must be active for the click and the key to reach the box through the focus.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.SNEdit1, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), w.SNEdit1);
        QTest::keyClick(w.SNEdit1, key);
        EXPECT_EQ(PendCmd[0], pcBlankChk);
        EXPECT_EQ(AutoSeq[0], 1);
        EXPECT_EQ(SnStart, 5u) << "collected before the key reached the box";
        EXPECT_NE(QApplication::focusWidget(), w.SNEdit1) << "the focus left the box";
        if (key == Qt::Key_Space) {
            EXPECT_EQ(w.SNEdit1->Text(), "5 ") << "the box still gets the blank";
        }
    }
}

// The blank that the Space key left in the box is no part of the number: the next command reads
// the box as the operator sees it.
TEST_F(Commands, TheBlankASpaceLeftInABoxDoesNotFailTheNextCommand) {
    TQuorinVyrPrg& w = StartWithChip();
    DataLoaded = 1;
    ASSERT_TRUE(ClickChecked(*w.CheckBoxSN, true));
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const std::pair<TEdit*, const char*> typed[] = {
        {w.SNEdit1, "5"}, {w.GainEdit, "2"}, {w.AddrEdit, "0x7F00"}};
    // Each box gets its text plus a blank typed at its end. A Space can also start the automatic
    // run, so the messages are cleared and unit 0 freed before the button is pressed.
    for (const auto& [box, text] : typed) {
        TypeOver(*box, text);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Space);
        ASSERT_EQ(box->Text(), text + std::string(" "));
    }
    dialogs.Messages.clear();
    UnitBusy[0] = 0;
    ClickWithMouse(w.AutoSpdBtn);
    // The streamed text is evaluated only if the check fails, when the list holds at least one
    // message.
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
    // The numbers come out as typed, without the trailing blank: start 5, step 2, address 0x7F00.
    EXPECT_EQ(SnStart, 5u);
    EXPECT_EQ(SnStep, 2u);
    EXPECT_EQ(SnAddr, 0x7F00u);
    EXPECT_EQ(PendCmd[0], pcBlankChk);
}

TEST_F(Commands, OtherKeysStartNothing) {
    TQuorinVyrPrg& w = StartWithChip();
    DataLoaded = 1;
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.InfoMemo->viewport(), Qt::LeftButton); // the keys go to the read-only log
    ASSERT_EQ(QApplication::focusWidget(), w.InfoMemo);
    // A letter and a Ctrl+J line feed start nothing; Return does, even in the read-only log.
    QTest::keyClick(w.InfoMemo, Qt::Key_A);
    QTest::sendKeyEvent(QTest::Click, w.InfoMemo, Qt::Key_J, QString("\n"), Qt::ControlModifier); // line feed
    EXPECT_EQ(PendCmd[0], pcInit);
    QTest::keyClick(w.InfoMemo, Qt::Key_Return);
    EXPECT_EQ(PendCmd[0], pcBlankChk);
}

TEST_F(Commands, TheDetectionBoxEnablesTheStableTimes) {
    TQuorinVyrPrg& w = StartEnglish();
    // The detection box is on TabSheet2, which is opened first as the operator would open it.
    ASSERT_TRUE(ClickTab(*w.PageControlSet, w.TabSheet2));
    // Unticked, the box disables both stable-time spin boxes; ticked again, it enables both.
    ASSERT_TRUE(ClickChecked(*w.ChkBoxAuto, false));
    EXPECT_FALSE(w.SpinEditIn->Enabled());
    EXPECT_FALSE(w.SpinEditOut->Enabled());
    ASSERT_TRUE(ClickChecked(*w.ChkBoxAuto, true));
    EXPECT_TRUE(w.SpinEditIn->Enabled());
    EXPECT_TRUE(w.SpinEditOut->Enabled());
}

TEST_F(Commands, EveryCommandShowsTheSettingsPage) {
    TQuorinVyrPrg& w = StartWithChip();
    for (const TCommandItem& c : ChipCommands) {
        if (c.item == &TQuorinVyrPrg::ReadNVmData1) continue; // it stays where it is
        // The unit is freed each time, so no command finds it busy from the one before.
        UnitBusy[0] = 0;
        // The flash tab is shown first, so a switch to ChipSett can be seen.
        ASSERT_TRUE(ClickTab(*w.ViewPageCtrl, w.TabSheetFlash));
        ASSERT_TRUE(ChooseItem(w.*c.item));
        EXPECT_EQ(w.ViewPageCtrl->ActivePage(), w.ChipSett) << c.name;
    }
}

} // namespace
