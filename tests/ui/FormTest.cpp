// Modal forms: the nested loop keeps timers and posted tasks running; results come from buttons,
// Escape and the close box.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <stdexcept>
#include <thread>

#include "Buttons.h"
#include "Form.h"
#include "QtHandOver.h"
#include "Timer.h"
#include "UiTestSupport.h"

namespace {

class ModalForm : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureQtApp();
        // The buttons' modal results are what ShowModal returns when they are clicked.
        ok.SetModalResult(mrOk);
        cancel.SetModalResult(mrCancel);
    }
    // Runs the action from inside the form's nested loop once the loop has started.
    void WhileOpen(std::function<void()> action) {
        // The timer keeps firing until ShowModal has shown the form. It then switches itself off
        // before running the action, so the action runs only once even if the action itself runs
        // events.
        timer.OnTimer = [this, action] {
            if (form.isVisible()) {
                timer.SetEnabled(false);
                action();
            }
        };
        timer.SetEnabled(true);
    }
    TForm form{nullptr, 392, 244};
    TBitBtn ok{form.Client(), "OK"};
    TBitBtn cancel{form.Client(), "Cancel"};
    TTimer timer{nullptr, 1, false};
};

TEST_F(ModalForm, HasTheClientSizeItWasGiven) {
    form.show();
    EXPECT_EQ(form.Client()->width(), 392);
    EXPECT_EQ(form.Client()->height(), 244);
    form.Close();
}

TEST_F(ModalForm, ShowHandlerRunsForEveryShowingButNotWhenTheWindowIsRestored) {
    int shows = 0;
    form.OnShow = [&] { ++shows; };
    form.show();
    // The first show runs OnShow once.
    EXPECT_EQ(shows, 1);
    form.showMinimized();
    // Minimising and restoring the window leaves the count at 1. Only the hide and show that
    // follow count a second showing.
    form.showNormal(); // the window system shows the restored window again
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(shows, 1);
    form.hide();
    form.show();
    EXPECT_EQ(shows, 2);
    form.Close();
}

TEST_F(ModalForm, TimersTickWhileItIsOpenAndTheOkButtonClosesItWithOk) {
    int okClicks = 0;
    ok.OnClick = [&] { ++okClicks; };
    int ticks = 0;
    // A second timer whose third tick clicks OK. It can only tick if the nested loop of ShowModal
    // keeps timers running.
    TTimer other(nullptr, 1, true);
    other.OnTimer = [&] {
        if (++ticks == 3) QTest::mouseClick(&ok, Qt::LeftButton);
    };
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(okClicks, 1);
}

TEST_F(ModalForm, WhileTimeIsHeldNoTimerTicksInItsLoopAndEnabledKeepsItsMeaning) {
    // This timer is created before the hold and the other one during it. Neither may tick while
    // the hold lasts.
    TTimer running(nullptr, 1, true); // started before the hold
    TTimer::HoldTime(true);
    TTimer held(nullptr, 1, true);
    int heldTicks = 0;
    running.OnTimer = held.OnTimer = [&] { ++heldTicks; };
    QTimer passing; // a plain Qt timer: time goes on in the loop
    int ticks = 0;
    QObject::connect(&passing, &QTimer::timeout, [&] {
        // The plain QTimer still ticks in the loop, and its 20th tick closes the form with OK.
        if (++ticks == 20) QTest::mouseClick(&ok, Qt::LeftButton);
    });
    passing.start(1);
    const TModalResult result = form.ShowModal();
    TTimer::HoldTime(false);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(heldTicks, 0);
    // The hold leaves both timers' Enabled flags as they were, and SetEnabled still works
    // afterwards.
    EXPECT_TRUE(held.Enabled());
    EXPECT_TRUE(running.Enabled());
    held.SetEnabled(false);
    EXPECT_FALSE(held.Enabled());
}

TEST_F(ModalForm, ResultsOfTheWaysToCloseIt) {
    const struct {
        const char* way;
        std::function<void()> close;
        TModalResult result;
    } cases[] = {
        {"cancel button", [&] { QTest::mouseClick(&cancel, Qt::LeftButton); }, mrCancel},
        {"close box", [&] { form.Close(); }, mrCancel},
        {"escape presses the cancel button",
         [&] {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&form, &esc);
         },
         mrCancel},
        {"code", [&] { form.SetModalResult(mrOk); }, mrOk},
    };
    for (const auto& c : cases) {
        // The action is armed before ShowModal on each pass, so it runs inside that call's nested
        // loop on the same form.
        WhileOpen(c.close);
        EXPECT_EQ(form.ShowModal(), c.result) << c.way;
    }
}

// A window shown without ShowModal (the main window) is no dialog: Escape leaves it open.
TEST_F(ModalForm, EscapeLeavesAFormShownWithoutShowModalOpen) {
    TForm plain(nullptr, 100, 100);
    plain.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes straight to a form that was shown without ShowModal.
    QApplication::sendEvent(&plain, &esc);
    EXPECT_TRUE(plain.isVisible());
    plain.Close();
}

// A dialog with only an OK button closes on Escape as by its close box: Cancel result, OnClose.
TEST_F(ModalForm, EscapeClosesAModalFormWithoutACancelButtonAsItsCloseBoxDoes) {
    TForm about(nullptr, 200, 100);
    TBitBtn onlyOk(about.Client(), "OK");
    onlyOk.SetModalResult(mrOk);
    int closes = 0;
    about.OnClose = [&] { ++closes; };
    TTimer open(nullptr, 1, false);
    open.OnTimer = [&] {
        if (!about.isVisible()) return;
        open.SetEnabled(false);
        onlyOk.setFocus();
        // Escape goes to the focused OK button, or to the form if no widget has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &about, Qt::Key_Escape);
        // Still open after the key: ended from code, so the test fails instead of waiting.
        QTimer::singleShot(0, &about, [&] { about.SetModalResult(mrAbort); });
    };
    open.SetEnabled(true);
    EXPECT_EQ(about.ShowModal(), mrCancel);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(closes, 1);
}

TEST_F(ModalForm, AThrowingOkHandlerIsReportedAndKeepsTheFormOpen) {
    TDialogRecorder dialogs;
    ok.OnClick = [] { throw std::runtime_error("bad"); };
    WhileOpen([&] {
        // The throwing OK handler is reported and the form stays open. Cancel then ends the
        // dialog.
        QTest::mouseClick(&ok, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(&cancel, Qt::LeftButton);
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "bad");
}

TEST_F(ModalForm, TasksPostedFromOtherThreadsRunInOrderInsideTheNestedLoop) {
    TDialogRecorder dialogs;
    TQtHandOverSink sink;
    // Installs the Qt sink, so PostToGui hands tasks to the GUI thread. It is removed again once
    // the dialog closes.
    platform::SetHandOverSink(&sink);
    std::vector<int> ran;
    WhileOpen([&] {
        std::thread worker([&] {
            for (int i = 0; i < 100; ++i)
                platform::PostToGui([&ran, i] { ran.push_back(i); });
            platform::PostToGui([] { throw std::runtime_error("task failed"); });
            platform::PostToGui([&] { QTest::mouseClick(&ok, Qt::LeftButton); });
        });
        // join waits only until all the tasks are posted. They run afterwards, in posting order,
        // inside the nested loop: the 100 numbered tasks, then the throwing one, then the OK click
        // that ends ShowModal.
        worker.join();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    platform::SetHandOverSink(nullptr);
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ran[i], i);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "task failed");
}

} // namespace
