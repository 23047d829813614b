// The behaviours the windows rely on where the components differ from plain Qt widgets.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <stdexcept>

#include "Buttons.h"
#include "ChoiceControls.h"
#include "Clipboard.h"
#include "Containers.h"
#include "Form.h"
#include "Gauge.h"
#include "Menus.h"
#include "RecGauge.h"
#include "SpinEdit.h"
#include "StringGrid.h"
#include "TextControls.h"
#include "UiTestSupport.h"

namespace {

// Sends a single key press with no release straight to the target through QApplication::sendEvent,
// so it arrives at once, without the widget needing the focus or an active window. An edit inserts
// the text argument, so the key code can stay Qt::Key_unknown when only the text matters.
void Type(QWidget& target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
}

class Components : public ::testing::Test {
  protected:
    void SetUp() override { EnsureQtApp(); }
    TForm form{nullptr, 400, 300};
    // Declared after form, so it is set from a form that is already built; every control in these
    // tests is a child of this client area.
    QWidget* client = form.Client();
};

TEST_F(Components, CheckBoxClickRunsForUserClicksAndForEveryChangeByCode) {
    TCheckBox box(client, "x");
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    // The steps run in order and their state carries over, so clicksAfter is a running total. For
    // example, the second SetChecked(true) leaves the count at 1 because the box is already
    // checked.
    struct {
        std::function<void()> act;
        int clicksAfter;
        bool checkedAfter;
    } steps[] = {
        {[&] { box.SetChecked(true); }, 1, true},                 // code changes the state
        {[&] { box.SetChecked(true); }, 1, true},                 // no change, no click
        {[&] { ClickIndicator(box); }, 2, false},                 // the operator's mouse
        {[&] { QTest::keyClick(&box, Qt::Key_Space); }, 3, true}, // and keyboard
        {[&] { box.SetChecked(false); }, 4, false},
        {[&] { box.SetChecked(false); }, 4, false}, // already unchecked
        {[&] { box.SetChecked(true); }, 5, true},
    };
    // Both values are checked after every step, so a step that runs the handler without changing
    // the state would show up here.
    for (auto& s : steps) {
        s.act();
        EXPECT_EQ(clicks, s.clicksAfter);
        EXPECT_EQ(box.Checked(), s.checkedAfter);
    }
}

TEST_F(Components, ComboBoxIsSilentWhenCodeSetsItsIndexItemsOrText) {
    TComboBox combo(client, true);
    int changes = 0;
    combo.OnChange = [&] { ++changes; };
    // The text is set before any item exists and is expected to survive the AddItem calls, because
    // adding items leaves the index at -1.
    combo.SetText("Select Device......");
    combo.AddItem("COM3");
    combo.AddItem("COM4");
    EXPECT_EQ(combo.ItemIndex(), -1) << "adding items selects nothing";
    EXPECT_EQ(combo.Text(), "Select Device......");
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.ItemIndex(), 1);
    // An index past the end (7 with two items) clears the selection instead of keeping the old
    // index 1.
    combo.SetItemIndex(7);
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.DeleteItem(0);
    combo.ClearItems();
    // None of the index, item or text changes made by code above ran OnChange.
    EXPECT_EQ(changes, 0);
    combo.AddItem("COM5");
    combo.AddItem("COM6");
    combo.SetItemIndex(0);
    // The one counted change is the operator's move from COM5 at index 0 to the next item, which
    // is why Text becomes COM6.
    EXPECT_TRUE(ChooseByKeys(combo, 1)) << "the operator's arrow key";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.Text(), "COM6");
}

TEST_F(Components, EditChangeRunsForCodeAndMaxLengthLimitsTypingOnly) {
    TEdit edit(client);
    edit.SetMaxLength(4);
    std::vector<std::string> seen;
    edit.OnChange = [&] { seen.push_back(edit.Text()); };
    // Code may set a text longer than the limit of 4 and keep it whole; this runs OnChange once.
    edit.SetText("0x0000FFF0");
    EXPECT_EQ(edit.Text(), "0x0000FFF0") << "text from code is never cut";
    // The same text again adds no entry to seen, so setting an unchanged text runs no handler.
    edit.SetText("0x0000FFF0");
    // QLineEdit::clear runs the handler with an empty text, which is the second entry of the
    // expected list.
    edit.clear();
    // Each of the first four keys grows the text and adds one entry. The '7' finds four characters
    // already there, so it is dropped and adds nothing.
    for (char c : std::string("0x017")) // the fifth key is beyond the limit
        Type(edit, Qt::Key_unknown, QString(c));
    EXPECT_EQ(edit.Text(), "0x01");
    edit.SetText("123456");
    // Puts the cursor after the last character without selecting, so the Backspace below removes
    // the final 6.
    edit.end(false);
    Type(edit, Qt::Key_Backspace, {}); // shortening an over-long text stays possible
    EXPECT_EQ(edit.Text(), "12345");
    // One entry per real change in order: the code text, the clear, the four accepted keys, the
    // second code text, and the Backspace.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"0x0000FFF0", "", "0", "0x", "0x0", "0x01", "123456", "12345"}));
}

TEST_F(Components, RadioGroupIndexFollowsItsItemsAndOnlyTheOperatorsClicksRunItsHandler) {
    TRadioGroup group(client, "Set Reset");
    int clicks = 0;
    group.OnClick = [&] { ++clicks; };
    EXPECT_EQ(group.ItemIndex(), -1);
    for (const char* item : {"Output Low", "Shut Reset (HiZ)", "Reset and Shut"})
        group.AddItem(item);
    EXPECT_EQ(group.ItemIndex(), -1);
    // Selecting by code runs no OnClick, which is why clicks stays 0.
    group.SetItemIndex(2);
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(clicks, 0);
    // The form must be shown so that ClickRadio can click a visible button.
    form.show();
    EXPECT_TRUE(ClickRadio(group, 0));
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_EQ(clicks, 1);
    group.SetItemIndex(2);
    // -1 clears the selection.
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(1);
    // Clearing after index 1 resets both the index and the count.
    group.ClearItems();
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.ItemCount(), 0);
    group.AddItem("a");
    EXPECT_EQ(group.ItemIndex(), -1) << "new items bring no selection back";
    // Of all the changes above, only the mouse click through ClickRadio ran the handler.
    EXPECT_EQ(clicks, 1);
    form.Close();
}

TEST_F(Components, ListBoxCodeIsSilentAndTheOperatorCannotEmptyIt) {
    TListBox list(client);
    // Gives the rows room, so visualItemRect yields a real on-screen point to click.
    list.SetBounds(0, 0, 200, 200);
    int clicks = 0;
    list.OnClick = [&] { ++clicks; };
    for (const char* item : {"FM33A0xx", "FM33G0xx", "FM33M0xx"})
        list.AddItem(item);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetItemIndex(0);
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(clicks, 0);
    // A Ctrl+click on the selected item would deselect it in a plain Qt list.
    form.show();
    // The click goes to the viewport, because item views take mouse events there, at the centre of
    // row 0 in viewport coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list.visualItemRect(list.item(0)).center());
    EXPECT_EQ(list.ItemIndex(), 0);
    // The click re-selects the already selected row and still runs the handler once.
    EXPECT_EQ(clicks, 1) << "a click on the selected item";
    list.ClearItems();
    EXPECT_EQ(list.ItemIndex(), -1);
}

// The chip dialog combines the selections of two lists, so no change the operator makes may pass
// unreported, and none may be reported twice.
TEST_F(Components, ListBoxReportsEveryChangeTheOperatorMakesOnce) {
    TListBox list(client);
    list.SetBounds(0, 0, 200, 200);
    for (const char* item : {"FM33A0xx", "FM33G0xx", "FM33M0xx", "FM33L0xx", "FM33LC0xx"})
        list.AddItem(item);
    form.show();
    QWidget* view = list.viewport();
    // Gives the centre of a row in viewport coordinates, the coordinates the mouse events below
    // expect.
    const auto at = [&](int row) { return list.visualItemRect(list.item(row)).center(); };
    const struct {
        const char* action;
        std::function<void()> act;
        // An empty list means the handler must not run at all.
        std::vector<int> reported; // the selection the handler saw, once per run
    } cases[] = {
        {"click on another row", [&] { QTest::mouseClick(view, Qt::LeftButton, {}, at(2)); }, {2}},
        {"press on one row, drag, release on another",
         [&] {
             // Only the release reports, once, with the row under the pointer at that moment. The
             // rows passed over on the way (1 and 2) are not reported.
             QTest::mousePress(view, Qt::LeftButton, {}, at(1));
             QTest::mouseMove(view, at(2));
             QTest::mouseMove(view, at(3));
             QTest::mouseRelease(view, Qt::LeftButton, {}, at(3));
         },
         {3}},
        {"drag away and back to the pressed row",
         [&] {
             // Ends on the pressed row, which differs from row 0 selected before the case, so a
             // single report of 1 is expected.
             QTest::mousePress(view, Qt::LeftButton, {}, at(1));
             QTest::mouseMove(view, at(4));
             QTest::mouseMove(view, at(1));
             QTest::mouseRelease(view, Qt::LeftButton, {}, at(1));
         },
         {1}},
        {"drag out of the list",
         [&] {
             QTest::mousePress(view, Qt::LeftButton, {}, at(1));
             QTest::mouseMove(view, at(2));
             // Releases at a point outside the five rows. The expected report is row 2, the last
             // row the drag crossed.
             QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(150, 190));
         },
         {2}},
        {"click on the selected row", [&] { QTest::mouseClick(view, Qt::LeftButton, {}, at(0)); }, {0}},
        {"two arrow keys",
         [&] {
             // Each arrow key is a separate change and reports once, giving 1 and then 2.
             QTest::keyClick(&list, Qt::Key_Down);
             QTest::keyClick(&list, Qt::Key_Down);
         },
         {1, 2}},
        {"End key", [&] { QTest::keyClick(&list, Qt::Key_End); }, {4}},
        {"wheel only scrolls",
         [&] {
             // A downward wheel step over row 1 is expected to scroll the view without selecting
             // anything or running the handler.
             QWheelEvent wheel(QPointF(at(1)), QPointF(view->mapToGlobal(at(1))), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view, &wheel);
         },
         {}},
        {"code sets the index", [&] { list.SetItemIndex(3); }, {}},
    };
    for (const auto& c : cases) {
        // Each case starts from row 0 set by code, which reports nothing, as the last case shows.
        list.SetItemIndex(0);
        std::vector<int> reported;
        // The handler is bound anew for each case to that case's own vector, so reports cannot
        // carry from one case into the next.
        list.OnClick = [&] { reported.push_back(list.ItemIndex()); };
        c.act();
        EXPECT_EQ(reported, c.reported) << c.action;
    }
}

// Any number may be typed; it is brought into the range when the operator leaves the box, and the
// value read before that is already the number brought into the range.
TEST_F(Components, SpinEditTakesTypedNumbersAndBringsThemIntoItsRange) {
    // The cases below show a range of 16 to 4096 and a step of 16 for the arrow keys.
    TSpinEdit spin(client, 16, 4096, 16, 16);
    const struct {
        const char* typed;
        const char* shown; // while the box has the focus
        int value;
    } cases[] = {
        {"5000", "5000", 4096}, {"7", "7", 16},
        {"100", "100", 100},    {"0", "0", 16},
        {"", "", 16},           {"-5", "-5", 16},
        {"12a3", "123", 123},   {"99999999999999999999", "99999999999999999999", 4096},
    };
    for (const auto& c : cases) {
        // While the box has the focus, the text keeps what was typed, minus the letter in 12a3.
        // Value already returns the clamped number: for example 5000 gives 4096, 0 and -5 give 16,
        // and twenty nines give 4096 rather than an overflow.
        TypeOver(spin, c.typed);
        EXPECT_EQ(spin.text(), c.shown) << c.typed;
        EXPECT_EQ(spin.Value(), c.value) << c.typed;
        // Sending the focus-out event directly stands in for the operator leaving the box. After
        // it, the text is rewritten to the clamped number.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&spin, &leave);
        EXPECT_EQ(spin.text(), QString::number(c.value)) << c.typed << " after leaving";
        EXPECT_EQ(spin.Value(), c.value) << c.typed << " after leaving";
    }
    spin.SetValue(100);
    // 100 plus one step of 16 gives 116.
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.Value(), 116) << "the arrows step by the increment";
}

TEST_F(Components, GaugeNeverShowsMoreThanItsMaximumAndTheRecorderOfTheEngineTestsAgrees) {
    TGauge gauge(client);
    TRecGauge recorder;
    const struct {
        int max, pos, shown;
    } cases[] = {{100, 50, 50}, {100, 150, 100}, {500, -3, 0}, {0, 10, 0}, {16, 16, 16}, {-5, 3, 0}};
    // The same table runs against the widget and against the recorder through IGauge. The
    // EXPECT_LE line always reads the widget, even while the recorder is under test.
    for (IGauge* g : std::initializer_list<IGauge*>{&gauge, &recorder}) {
        const char* which = g == &gauge ? "gauge" : "recorder";
        for (const auto& c : cases) {
            g->SetMaxValue(c.max);
            g->SetProgress(c.pos);
            // A position above the maximum shows the maximum (150 of 100 gives 100). A negative
            // position or a maximum of 0 or below shows 0.
            EXPECT_EQ(g->Progress(), c.shown) << which << " " << c.max << "/" << c.pos;
            EXPECT_LE(gauge.value(), gauge.maximum());
        }
        g->SetMaxValue(100);
        g->SetProgress(80);
        g->SetMaxValue(40);
        // Lowering the maximum from 100 to 40 under a position of 80 leaves Progress at 40.
        EXPECT_EQ(g->Progress(), 40) << which << ": a lower maximum pulls the position down";
        g->SetForeColor(TGaugeColor::gcRed);
        EXPECT_EQ(g->ForeColor(), TGaugeColor::gcRed) << which;
    }
}

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
  public:
    explicit TPaintCounter(QWidget* w) { w->installEventFilter(this); }
    // Returning false only counts the event, so the widget still paints.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
    int Paints = 0;
};

TEST_F(Components, GaugeMovesPaintLaterOnceAndTheBarEndsAtTheLastPosition) {
    TGauge gauge(client);
    form.show();
    ASSERT_TRUE(PumpUntil([&] { return gauge.isVisible(); }));
    // Lets the paints from showing the form finish before the counter is installed, so they are
    // not counted.
    QApplication::processEvents();
    TPaintCounter counter(&gauge);
    gauge.SetMaxValue(64);
    gauge.SetProgress(4);
    for (int blocks = 1; blocks <= 4; ++blocks)
        gauge.SetProgress(blocks * 16 + 2); // the last one above the maximum
    // No paint happens inside these calls, because painting waits for the event loop.
    EXPECT_EQ(counter.Paints, 0) << "a move paints nothing while its handler runs";
    EXPECT_EQ(gauge.Progress(), 64);
    ASSERT_TRUE(PumpUntil([&] { return counter.Paints > 0; }));
    // Five SetProgress calls are expected to produce exactly one paint once events are pumped.
    EXPECT_EQ(counter.Paints, 1) << "the moves of one handler paint once";
    EXPECT_EQ(gauge.maximum(), 64);
    EXPECT_EQ(gauge.value(), 64);
    gauge.SetMaxValue(3000);
    gauge.SetProgress(40);
    // The widget's own value reaches 40 only after events run, so it is polled rather than read at
    // once.
    ASSERT_TRUE(PumpUntil([&] { return gauge.value() == 40; }));
    EXPECT_EQ(gauge.maximum(), 3000);
    form.Close();
}

TEST_F(Components, MemoCountsWrittenLinesAndCopiesOnlyASelection) {
    TMemo memo(client);
    EXPECT_EQ(memo.LineCount(), 0);
    // An empty line still counts as a line.
    memo.AddLine("");
    memo.AddLine("> 10:00:00 one");
    memo.AddLine("two");
    EXPECT_EQ(memo.LineCount(), 3);
    EXPECT_EQ(memo.Line(0), "");
    EXPECT_EQ(memo.Line(2), "two");
    // Puts a known text on the clipboard, so a copy that did nothing can be told apart from one
    // that copied.
    SetClipboardText("before");
    memo.CopyToClipboard();
    EXPECT_EQ(ClipboardText(), "before") << "nothing selected, nothing copied";
    memo.SelectAll();
    memo.CopyToClipboard();
    // Lines are joined by newlines with none at the end. The empty first line therefore gives the
    // leading newline.
    EXPECT_EQ(ClipboardText(), "\n> 10:00:00 one\ntwo");
    memo.Clear();
    EXPECT_EQ(memo.LineCount(), 0);
}

TEST_F(Components, MenuCheckMarkChangesOnlyFromCode) {
    TPopupMenu menu(client);
    TMenuItem* item = menu.Add("&English", "Ctrl+E");
    int clicks = 0;
    item->OnClick = [&] { ++clicks; };
    item->SetChecked(false);
    // Click runs the handler but leaves the check mark, both TMenuItem's flag and the QAction's,
    // unchanged.
    item->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(item->Checked());
    EXPECT_FALSE(item->Action()->isChecked());
    item->SetChecked(true);
    // With the mark set by code, a click still leaves it set.
    item->Click();
    EXPECT_TRUE(item->Action()->isChecked());
    EXPECT_EQ(item->ShortCut(), "Ctrl+E");
}

// A right click pops the control's menu up at the pointer, also on a scrolling control whose
// click lands on its viewport below a header and inside a frame.
TEST_F(Components, APopupMenuOpensAtThePointer) {
    TStringGrid grid(client, 3, 4);
    grid.SetBounds(10, 10, 200, 120);
    grid.SetDefaultRowHeight(20);
    TMemo memo(client);
    memo.SetBounds(220, 10, 150, 120);
    TPopupMenu menu(client);
    menu.Add("Load File");
    grid.SetPopupMenu(&menu);
    memo.SetPopupMenu(&menu);
    form.show();
    for (QAbstractScrollArea* control : std::initializer_list<QAbstractScrollArea*>{&grid, &memo}) {
        SCOPED_TRACE(control == &grid ? "grid" : "memo");
        // The point is in viewport coordinates, below the grid's header and inside its frame.
        const QPoint at(12, 9);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, control->viewport()->mapToGlobal(at));
        // The event goes to the viewport, where a scroll area receives the operator's clicks.
        QApplication::sendEvent(control->viewport(), &click);
        ASSERT_TRUE(PumpUntil([&] { return menu.isVisible(); }));
        // The menu's top-left corner lands on the global point of the click, for the grid and the
        // memo alike.
        EXPECT_EQ(menu.pos(), control->viewport()->mapToGlobal(at));
        menu.hide();
    }
}

TEST_F(Components, TabsCanBeHiddenAndStatusPanelsHoldTheirTexts) {
    TPageControl pages(client);
    TTabSheet* a = pages.AddSheet("Chip Setting");
    TTabSheet* b = pages.AddSheet("EEP Data");
    b->SetTabVisible(false);
    EXPECT_FALSE(b->TabVisible());
    EXPECT_TRUE(a->TabVisible());
    b->SetCaption("NVM");
    EXPECT_EQ(b->Caption(), "NVM");
    // Three panels with the given widths; the 0 goes to the last panel, which holds the text set
    // next.
    TStatusBar bar(client, {200, 200, 0});
    bar.SetPanelText(2, "a.hex");
    EXPECT_EQ(bar.PanelCount(), 3);
    EXPECT_EQ(bar.PanelText(2), "a.hex");
    // The bar's bottom edge meets the 300-pixel client height, so it sits at the bottom of the
    // form.
    EXPECT_EQ(bar.Top() + bar.Height(), 300);
}

TEST_F(Components, VisibleIsTheControlsOwnFlagEvenBeforeItsWindowShows) {
    TSpeedButton button(client, "&Load");
    // Reads true although the form has never been shown, whereas QWidget::isVisible would return
    // false here.
    EXPECT_TRUE(button.Visible());
    button.SetVisible(false);
    EXPECT_FALSE(button.Visible());
    button.SetEnabled(false);
    EXPECT_FALSE(button.Enabled());
    button.SetHint("Load Object File");
    EXPECT_EQ(button.toolTip().toStdString(), "Load Object File");
}

TEST_F(Components, AnExceptionInAHandlerBecomesAnErrorBoxAndTheProgramGoesOn) {
    TDialogRecorder dialogs;
    TBitBtn button(client, "Go");
    button.OnClick = [] { throw std::runtime_error("'0xZZ' is not a valid integer value"); };
    button.click();
    // The second click still runs after the first one threw, and each throw yields its own error
    // box carrying the exception's message.
    button.click();
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[0].Text, "'0xZZ' is not a valid integer value");
    EXPECT_EQ(dialogs.Messages[0].Type, mtError);
}

TEST_F(Components, AnExceptionEscapingAnyEventHandlerIsReportedByTheApplication) {
    TDialogRecorder dialogs;
    class TThrowing : public QWidget {
      protected:
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw std::runtime_error("from an event");
            return QWidget::event(e);
        }
    } widget;
    QEvent user(QEvent::User);
    // The exception thrown while the event is handled leads sendEvent to return false, and it
    // produces the first recorded message.
    EXPECT_FALSE(QApplication::sendEvent(&widget, &user));
    // The posted event goes through the event loop, which must report the throw too; the test
    // waits up to 5000 ms for this second message.
    QApplication::postEvent(&widget, new QEvent(QEvent::User));
    PumpUntil([&] { return dialogs.Messages.size() == 2; }, 5000);
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Messages[1].Text, "from an event");
}

TEST_F(Components, KeyPreviewSeesKeysTypedIntoAnEditAndTheEditStillGetsThem) {
    TEdit edit(client);
    form.show();
    edit.setFocus();
    // Activates the window so the edit can really take the focus. The wait below gives up after
    // 2000 ms.
    QApplication::setActiveWindow(&form);
    PumpUntil([&] { return QApplication::focusWidget() == &edit; }, 2000);
    std::string keys;
    form.SetKeyPreview(true);
    form.OnKeyPress = [&](char key) { keys += key; };
    for (char c : {' ', 'a'}) {
        QKeyEvent press(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
        // Keys go to whatever holds the focus, so they follow the same path as the operator's
        // typing.
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    EXPECT_EQ(keys, " a");
    // The form saw both keys and the edit still received them.
    EXPECT_EQ(edit.Text(), " a");
    // Switches the preview back off before the test ends.
    form.SetKeyPreview(false);
}

} // namespace
