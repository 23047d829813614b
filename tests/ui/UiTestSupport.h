#pragma once
// Shared by the GUI tests: one application object for the process, a recorder that answers every
// message box and file dialog, and an event pump with a real-time guard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "Application.h"
#include "Dialogs.h"

inline void EnsureQtApp() {
    static int argc = 1;
    static char name[] = "zq-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new TApplication(argc, argv);
    (void)app;
}

// The application object exists before the first fixture (whose members may be widgets).
class TQtAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { EnsureQtApp(); }
};
inline ::testing::Environment* const QtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);

// Runs the event loop until the condition holds or the guard (ms of real time) runs out.
inline bool PumpUntil(const std::function<bool()>& done, int guardMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > guardMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Types the text over what the box shows, key by key, as the operator does.
inline void TypeOver(QWidget& box, const QString& text) {
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, text);
}

struct TShownMessage {
    std::string Text;
    TMsgDlgType Type;
};

// Installs itself for its lifetime.
class TDialogRecorder : public IDialogAnswerer {
  public:
    TDialogRecorder() { SetDialogAnswerer(this); }
    ~TDialogRecorder() override { SetDialogAnswerer(nullptr); }

    TModalResult MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons) override {
        Messages.push_back({text, type});
        if (RunNestedLoop) QApplication::processEvents();
        return Answer;
    }
    bool FileDialog(TFileDialog& dialog) override {
        Files.push_back(dialog.Title);
        if (ChosenFile.empty()) return false;
        dialog.FileName = ChosenFile;
        return true;
    }

    std::vector<TShownMessage> Messages;
    std::vector<std::string> Files;
    TModalResult Answer = mrOk;
    std::string ChosenFile;
    // A real box runs a nested event loop before it is answered: the events pending when it opens
    // are handled inside it.
    bool RunNestedLoop = false;
};
