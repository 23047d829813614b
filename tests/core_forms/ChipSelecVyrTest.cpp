#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "ChipSelecVyr.h"
#include "Clock.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "Dialogs.h"
#include "FM33xChipSet.h"
#include "RecMemo.h"
#include "StubMainWindow.h"
#include "UiTestSupport.h"

namespace {

// The tests compare voltResets before and after a choice to tell whether the choice reset the
// voltage selection.
struct TMainWndRecorder : TStubMainWindow {
    int voltResets = 0;
    void ResetVoltageChoice() override { ++voltResets; }
};

// No message box may appear in these cases: any that does fails the test and is answered with OK.
struct TNoBoxes : IDialogAnswerer {
    // Answers OK after recording the failure, so the code under test can go on and the test still
    // finishes.
    TModalResult MessageBox(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
        ADD_FAILURE() << "unexpected message box: " << text;
        return mrOk;
    }
    bool FileDialog(TFileDialog&) override {
        ADD_FAILURE() << "unexpected file dialog";
        return false;
    }
};

using TOperator = std::function<void(TFM3xChipSelFm&)>;

class ChipSelection : public ::testing::Test {
  protected:
    // Parent of the name edit, the checkbox and the dialog, which PressChipButton finds as its
    // child.
    QWidget owner;
    TEdit MCUNameEdit{&owner};
    TCheckBox ChkBoxErsDF{&owner, "擦除Data Flash区"};
    TRecMemo memo;
    TMainWndRecorder win;
    TNoBoxes noBoxes;
    platform::TFixedClock clock{{2026, 12, 15, 11, 22, 33, 0}};
    // Counts runs of the name edit's OnChange, which shows whether a choice counted as a new chip.
    int nameChanges = 0;
    // Set by PressChipButton when the operator left the dialog visible and it had to be closed by
    // its close box.
    bool leftOpen = false;

    void SetUp() override {
        ResetSharedState();
        LogMemo = &memo;
        MainWnd = &win;
        platform::SetClock(&clock);
        SetDialogAnswerer(&noBoxes);
        // Stands in for the main window's chip-name change: a new name unloads the image.
        MCUNameEdit.OnChange = [this] {
            ++nameChanges;
            DataLoaded = 0;
        };
    }
    // The answerer, clock and window pointers are cleared before the fixture members they point at
    // are destroyed.
    void TearDown() override {
        SetDialogAnswerer(nullptr);
        platform::SetClock(nullptr);
        MainWnd = nullptr;
        ResetSharedState();
    }

    // Presses the chip button; the operator acts on the open dialog. A dialog the operator left
    // open is closed by its close box afterwards, and leftOpen tells so.
    void PressChipButton(const TOperator& act) {
        leftOpen = false;
        // A zero-delay timer fires only once an event loop runs, here the modal loop
        // RunChipSelection opens, so the dialog already exists when findChild looks for it.
        QTimer::singleShot(0, &owner, [this, act] {
            auto* dialog = owner.findChild<TFM3xChipSelFm*>();
            // An ASSERT inside the lambda only returns from the lambda. Without a dialog the
            // actions are skipped and the failure is still reported.
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
            // Closing a dialog left open lets RunChipSelection return instead of waiting forever.
            if (dialog->isVisible()) {
                leftOpen = true;
                dialog->close();
            }
        });
        RunChipSelection(&owner, MCUNameEdit, ChkBoxErsDF);
        EXPECT_EQ(owner.findChild<TFM3xChipSelFm*>(), nullptr) << "the dialog is freed after use";
    }

    // Clicks series row and part.
    static void Pick(TFM3xChipSelFm& f, int row, int part) {
        // ClickListRow reports whether the click reached a row. A failure names the row so a bad
        // index is easy to find.
        EXPECT_TRUE(ClickListRow(*f.ListBoxSeries, row)) << "series row " << row;
        EXPECT_TRUE(ClickListRow(*f.ListBoxChips, part)) << "part " << part;
    }

    void Choose(int row, int part) {
        PressChipButton([row, part](TFM3xChipSelFm& f) {
            Pick(f, row, part);
            QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
        });
    }
};

// Formats CfgBuf[0..7] as eight two-digit hex bytes with single spaces, 8 × 3 − 1 = 23 characters
// plus the terminator, which fits in 32.
std::string Opb8() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X %02X %02X %02X %02X", CfgBuf[0], CfgBuf[1], CfgBuf[2],
                  CfgBuf[3], CfgBuf[4], CfgBuf[5], CfgBuf[6], CfgBuf[7]);
    return buf;
}

} // namespace

// With no clicks, the dialog opens on the first series with its first part selected, so a plain OK
// must commit FM33A045 with its flash, config and option-byte values. It must also reset the
// voltage once, run the name change once, check the data-flash box and log the flash size.
TEST_F(ChipSelection, ThePlainOkSelectsTheFirstPartOfTheFirstSeries) {
    TModalResult result = mrNone;
    std::string caption;
    int seriesCount = 0;
    PressChipButton([&](TFM3xChipSelFm& f) {
        caption = f.Caption();
        seriesCount = f.ListBoxSeries->ItemCount();
        EXPECT_EQ(f.ListBoxChips->ItemCount(), 6);
        EXPECT_EQ(f.EditSelChip->Text(), "FM33A045");
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
        result = f.ModalResult();
    });
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(caption, "FM33xx Chip Selection Dialog");
    EXPECT_EQ(seriesCount, 17);
    EXPECT_EQ(ChipName, "FM33A045");
    EXPECT_EQ(ChipSelected, 1);
    EXPECT_EQ(ChipSeriesCode, 0x00);
    EXPECT_EQ(ChipPartIdx, 0);
    EXPECT_EQ(FlashSizeKB, 256);
    EXPECT_EQ(FlashPageCnt, 1024);
    EXPECT_EQ(PrgModelCode, 0x4A);
    EXPECT_EQ(CfgSize, 512);
    EXPECT_EQ(CfgStartAdr, 0x1FFFFA00u);
    EXPECT_EQ(Opb8(), "AA 33 55 CC FF FF 00 00");
    EXPECT_EQ(win.voltResets, 1);
    EXPECT_EQ(MCUNameEdit.Text(), "FM33A045");
    EXPECT_EQ(nameChanges, 1);
    EXPECT_TRUE(ChkBoxErsDF.Checked());
    ASSERT_FALSE(memo.lines.empty());
    EXPECT_EQ(memo.lines.back(), "> 11:22:33 Chip Flash Size=256 KB,No EEP Data.");
}

// ChipPartIdx must equal the clicked part position and ChipSeriesCode the series code of the
// chosen part. The log line reports the EEP size only for parts that have one.
TEST_F(ChipSelection, TheChosenPartSendsItsSeriesCodeAndListPosition) {
    struct TCase {
        int Row, Part;
        const char* Name;
        uint8_t Code;
        const char* Log;
    };
    const TCase cases[] = {
        {14, 11, "FM33LR023B-KELMA", 0x24, "> 11:22:33 Chip Flash Size=128 KB,EEP Size=14848Bytes."},
        {4, 20, "FM33LC043N", 0x10, "> 11:22:33 Chip Flash Size=256 KB,No EEP Data."},
        {13, 0, "FM33FG0614A", 0x80, "> 11:22:33 Chip Flash Size=512 KB,EEP Size=16384Bytes."},
    };
    for (const TCase& c : cases) {
        Choose(c.Row, c.Part);
        EXPECT_EQ(ChipName, c.Name);
        EXPECT_EQ(ChipSeriesCode, c.Code) << c.Name;
        EXPECT_EQ(ChipPartIdx, c.Part) << c.Name;
        EXPECT_EQ(MCUNameEdit.Text(), c.Name);
        EXPECT_EQ(memo.lines.back(), c.Log);
    }
}

// Presses the mouse on one row, drags it over the rows between and releases it on the other.
void Drag(TListBox& list, int fromRow, int toRow) {
    QWidget* view = list.viewport();
    const auto at = [&](int row) { return list.visualItemRect(list.item(row)).center(); };
    QTest::mousePress(view, Qt::LeftButton, {}, at(fromRow));
    const int step = toRow > fromRow ? 1 : -1;
    for (int row = fromRow + step; row != toRow + step; row += step)
        QTest::mouseMove(view, at(row));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(toRow));
}

// After dragging, the parts list shows series row 5, so the choice must be that series' part 3
// with code 0x12.
TEST_F(ChipSelection, DraggingTheSelectionInBothListsChoosesThePartTheListsShow) {
    std::string shown;
    PressChipButton([&](TFM3xChipSelFm& f) {
        Drag(*f.ListBoxSeries, 4, 5); // FM33LC0xx to FM33LG0xx
        Drag(*f.ListBoxChips, 0, 3);
        shown = f.EditSelChip->Text();
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(shown, "FM33LG043");
    EXPECT_EQ(ChipName, "FM33LG043");
    EXPECT_EQ(ChipSeriesCode, 0x12);
    EXPECT_EQ(ChipPartIdx, 3);
    EXPECT_EQ(MCUNameEdit.Text(), "FM33LG043");
}

// A name not chosen from the list is kept as typed and gets a flash size of its own (512 KB).
// Series and part still follow the lists.
TEST_F(ChipSelection, ATypedNameBecomesTheChipNameWithItsOwnFlashSize) {
    PressChipButton([](TFM3xChipSelFm& f) {
        Pick(f, 4, 3);
        TypeOver(*f.EditSelChip, "FM33LG068");
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(ChipName, "FM33LG068");
    EXPECT_EQ(FlashSizeKB, 512);
    EXPECT_EQ(ChipSeriesCode, 0x10); // the lists' selection decides series and part
    EXPECT_EQ(ChipPartIdx, 3);
    EXPECT_EQ(MCUNameEdit.Text(), "FM33LG068");
}

// The double click commits the part but leaves the dialog open. The later Cancel must not undo
// that commit, so the chip's EEP size, option bytes, run flag bit 0x08, name and log line all
// stay.
TEST_F(ChipSelection, ADoubleClickChoosesAndLeavesTheDialogOpenSoCancelKeepsThatChip) {
    bool openAfterDoubleClick = false;
    PressChipButton([&](TFM3xChipSelFm& f) {
        Pick(f, 11, 2);
        DoubleClickListRow(*f.ListBoxChips, 2);
        openAfterDoubleClick = f.isVisible();
        QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(openAfterDoubleClick);
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(ChipName, "FM33FH056");
    EXPECT_EQ(ChipSeriesCode, 0x49);
    EXPECT_EQ(ChipPartIdx, 2);
    EXPECT_EQ(EepSize, 16384);
    EXPECT_EQ(Opb8(), "AA 33 55 CC AF FF 50 00");
    EXPECT_NE(RunCfgFlags & 0x08, 0);
    EXPECT_EQ(MCUNameEdit.Text(), "FM33FH056");
    EXPECT_EQ(memo.lines.back(), "> 11:22:33 Chip Flash Size=384 KB,EEP Size=16384Bytes.");
}

// Each way of ending starts from a committed FM33LC046N followed by state as if an object file had
// loaded. None may change that state, reset the voltage, run the name change or add a log line.
// This holds even when another part was double-clicked before the same part was picked again.
TEST_F(ChipSelection, ClosingWithoutAChoiceOrChoosingTheSameChipKeepsWhatAFileLoaded) {
    const std::vector<std::pair<const char*, TOperator>> operators = {
        {"Cancel",
         [](TFM3xChipSelFm& f) {
             Pick(f, 10, 5); // looked at another part, then gave up
             QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton);
         }},
        {"close box",
         [](TFM3xChipSelFm& f) {
             Pick(f, 10, 5);
             f.close();
         }},
        {"the same part",
         [](TFM3xChipSelFm& f) {
             Pick(f, 4, 17);
             QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
         }},
        {"the same name typed",
         [](TFM3xChipSelFm& f) {
             TypeOver(*f.EditSelChip, "FM33LC046N");
             QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
         }},
        {"another part, then the same",
         [](TFM3xChipSelFm& f) {
             Pick(f, 10, 5);
             DoubleClickListRow(*f.ListBoxChips, 5);
             Pick(f, 4, 17);
             QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
         }},
    };
    for (const auto& [how, op] : operators) {
        SCOPED_TRACE(how);
        const TOperator& act = op; // a lambda cannot capture a structured binding on clang 14
        Choose(4, 17);             // FM33LC046N
        // An object file then brought its own, read-protected option bytes and data flash.
        for (int i = 0; i < 8; ++i)
            CfgBuf[i] = static_cast<uint8_t>(0x11 * (i + 1));
        CfgLoaded = EepLoaded = OpbWriteEn = 1;
        DataLoaded = 1;
        PrgCfgFlags = 0x01;
        EraseCfgFlags = 0x10;
        FlashPageCnt = 16;
        FlashEndAdr = 0xFFF;
        FlashMaxAdr = 0x123;
        ChkBoxErsDF.SetChecked(false);
        // Snapshots of the counters so that only this dialog's effect is compared.
        const int changesBefore = nameChanges;
        const size_t linesBefore = memo.lines.size();
        const int voltBefore = win.voltResets;
        PressChipButton(act);
        EXPECT_FALSE(leftOpen);
        EXPECT_EQ(ChipName, "FM33LC046N");
        EXPECT_EQ(ChipSeriesCode, 0x10);
        EXPECT_EQ(ChipPartIdx, 17);
        EXPECT_EQ(Opb8(), "11 22 33 44 55 66 77 88");
        EXPECT_EQ(CfgLoaded + EepLoaded + OpbWriteEn + DataLoaded, 4);
        EXPECT_EQ(PrgCfgFlags, 0x01);
        EXPECT_EQ(EraseCfgFlags, 0x10);
        EXPECT_EQ(FlashPageCnt, 16);
        EXPECT_EQ(FlashEndAdr, 0xFFFu);
        EXPECT_EQ(FlashMaxAdr, 0x123u);
        EXPECT_FALSE(ChkBoxErsDF.Checked());
        EXPECT_EQ(win.voltResets, voltBefore);
        EXPECT_EQ(nameChanges, changesBefore);
        EXPECT_EQ(memo.lines.size(), linesBefore);
    }
}

// Cancel on the first opening leaves the state as reset: no chip, empty name, CfgBuf[0] still 0,
// no log line and no voltage reset.
TEST_F(ChipSelection, CancelBeforeAnyChipWasChosenLeavesNoChipSelected) {
    PressChipButton([](TFM3xChipSelFm& f) { QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton); });
    EXPECT_EQ(ChipSelected, 0);
    EXPECT_EQ(MCUNameEdit.Text(), "");
    EXPECT_EQ(CfgBuf[0], 0);
    EXPECT_TRUE(memo.lines.empty());
    EXPECT_EQ(win.voltResets, 0);
}

// Both choices type the same name, but the second lies in another series (0x10, then 0x12). The
// name change must therefore run again, and DataLoaded is set to 1 beforehand to see it dropped.
TEST_F(ChipSelection, AnotherChipUnderTheShownNameRunsTheChipNameChange) {
    PressChipButton([](TFM3xChipSelFm& f) {
        Pick(f, 4, 3);
        TypeOver(*f.EditSelChip, "FM33LG068");
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    ASSERT_EQ(ChipSeriesCode, 0x10);
    DataLoaded = 1;
    const int changesBefore = nameChanges;
    PressChipButton([](TFM3xChipSelFm& f) {
        Pick(f, 5, 3);
        TypeOver(*f.EditSelChip, "FM33LG068");
        QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(ChipSeriesCode, 0x12);
    EXPECT_EQ(MCUNameEdit.Text(), "FM33LG068");
    EXPECT_EQ(nameChanges, changesBefore + 1) << "a new chip unloads the image, whatever its name";
    EXPECT_EQ(DataLoaded, 0);
}

// Leading and trailing blanks and tabs are trimmed. A catalogue name matches in any case, takes
// the catalogue spelling and brings its own series and part whatever the lists show: row 0 part 0
// typed as fm33lc043n gives 0x10 and 20. A name outside the catalogue keeps its case, and the
// lists decide.
TEST_F(ChipSelection, ATypedNameIsTrimmedAndACatalogueNameTakesItsOwnSeriesAndPart) {
    const struct {
        const char* typed;
        int row, part;
        const char* name;
        uint8_t code, idx;
        uint16_t flashKB;
    } cases[] = {
        {"  FM33LC043N\t", 0, 0, "FM33LC043N", 0x10, 20, 256},
        {"FM33LR023B-KELMA", 2, 1, "FM33LR023B-KELMA", 0x24, 11, 128},
        {" FM33A0410EV ", 0, 4, "FM33A0410EV", 0x20, 0, 256},
        // A catalogue part in any case is that part, spelt as the catalogue spells it.
        {"fm33lc043n", 0, 0, "FM33LC043N", 0x10, 20, 256},
        {" Fm33lr023b-Kelma ", 2, 1, "FM33LR023B-KELMA", 0x24, 11, 128},
        {" FM33LG068 ", 4, 3, "FM33LG068", 0x10, 3, 512}, // not in the catalogue: the lists decide
        {"fm33lg068", 4, 3, "fm33lg068", 0x10, 3, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PressChipButton([&c](TFM3xChipSelFm& f) {
            Pick(f, c.row, c.part);
            TypeOver(*f.EditSelChip, c.typed);
            QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
        });
        EXPECT_EQ(ChipName, c.name);
        EXPECT_EQ(ChipSeriesCode, c.code);
        EXPECT_EQ(ChipPartIdx, c.idx);
        EXPECT_EQ(FlashSizeKB, c.flashKB);
        EXPECT_EQ(MCUNameEdit.Text(), c.name);
    }
}

// Editing the box by hand does not change ChipName. Choosing the same chip again must still write
// its name back, which runs the name change and unloads the image.
TEST_F(ChipSelection, TheSelectedChipChosenAgainAfterItsBoxWasEditedShowsItsNameAgain) {
    Choose(4, 17); // FM33LC046N
    MCUNameEdit.SetText("FM33LC046");
    DataLoaded = 1;
    const int changesBefore = nameChanges;
    Choose(4, 17);
    EXPECT_EQ(MCUNameEdit.Text(), "FM33LC046N");
    EXPECT_EQ(nameChanges, changesBefore + 1);
    EXPECT_EQ(DataLoaded, 0);
}

// For each spoiled state, OK and the chips list's double-click handler must both leave the dialog
// open and commit nothing: no chip, no config size, no log line.
TEST_F(ChipSelection, OkIsRefusedWhileTheNameIsBlankOrNoPartIsSelected) {
    const std::vector<std::pair<const char*, TOperator>> refusals = {
        {"empty name", [](TFM3xChipSelFm& f) { TypeOver(*f.EditSelChip, ""); }},
        {"blank name", [](TFM3xChipSelFm& f) { TypeOver(*f.EditSelChip, "   "); }},
        {"pasted blanks and a tab",
         [](TFM3xChipSelFm& f) {
             // Ctrl+A selects the edit's text and Ctrl+V replaces it, so the blanks and tab arrive
             // by paste rather than by typing. The check after it confirms they did.
             QApplication::clipboard()->setText("  \t ");
             QTest::keyClick(f.EditSelChip, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(f.EditSelChip, Qt::Key_V, Qt::ControlModifier);
             EXPECT_EQ(f.EditSelChip->Text(), "  \t ");
         }},
        // States no click reaches: the operator cannot empty a list.
        {"no part", [](TFM3xChipSelFm& f) { f.ListBoxChips->SetItemIndex(-1); }},
        {"no series", [](TFM3xChipSelFm& f) { f.ListBoxSeries->SetItemIndex(-1); }},
    };
    for (const auto& [what, spoiler] : refusals) {
        SCOPED_TRACE(what);
        const TOperator& spoil = spoiler; // see above
        // Each case starts from cleared state and an empty memo, so a commit by an earlier case
        // cannot hide a refusal.
        ResetSharedState();
        LogMemo = &memo;
        memo.Clear();
        bool openAfterOk = false, openAfterDoubleClick = false;
        PressChipButton([&](TFM3xChipSelFm& f) {
            // A valid pick comes first, so the refusal is caused only by the spoiled state.
            Pick(f, 7, 1);
            spoil(f);
            QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
            openAfterOk = f.isVisible();
            // The handler itself: a real double click selects its row, which puts a name back.
            f.ListBoxChips->OnDblClick();
            openAfterDoubleClick = f.isVisible();
            // Cancel closes the dialog here, so PressChipButton does not need the close box.
            QTest::mouseClick(f.BitBtnCancel, Qt::LeftButton);
        });
        EXPECT_TRUE(openAfterOk);
        EXPECT_TRUE(openAfterDoubleClick);
        EXPECT_EQ(ChipSelected, 0);
        EXPECT_TRUE(ChipName.empty());
        EXPECT_EQ(CfgSize, 0);
        EXPECT_TRUE(memo.lines.empty());
    }
}
