#pragma once
// Runs the main window in-process with its program file in a temp folder, a fixed clock, held
// timers, a fixed system language, answered dialogs and stand-in serial ports.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "DefGlobals.h"
#include "KQ2xVyrMain.h"
#include "ProgramPath.h"
#include "SysLang.h"
#include "Timer.h"
#include "UiTestSupport.h"

// A port that opens on request and reports its closes to a shared journal.
class TStandInPort : public ICommPort {
  public:
    TStandInPort(int unit, std::vector<std::string>& journal) : unit_(unit), journal_(journal) {}
    uintptr_t Handle() const override { return open_ ? 100 + unit_ : 0; }
    std::string GetCommName() const override { return name_; }
    void SetCommName(const std::string& name) override { name_ = name; }
    void OpenComm() override { open_ = true; }
    void CloseComm() override {
        if (FailClose) throw std::runtime_error("Port close failed");
        journal_.push_back("close " + std::to_string(unit_) +
                           (QuorinVyrPrg->isVisible() ? " while shown" : ""));
        open_ = false;
    }
    bool SendCommData(const uint8_t*, uint16_t) override { return open_; }
    bool FailClose = false;

  private:
    int unit_;
    std::vector<std::string>& journal_;
    bool open_ = false;
    std::string name_;
};

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        char pattern[] = "/tmp/zqapp-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        platform::SetProgramFilePathOverride(folder + "/ZQ100VYR");
        platform::SetClock(&clock);
        TTimer::HoldTime(true); // the tests call the tick handlers
    }

    void TearDown() override {
        window.reset();
        TTimer::HoldTime(false);
        platform::SetClock(nullptr);
        platform::SetSystemLangIdOverride({});
        platform::SetProgramFilePathOverride({});
        std::filesystem::remove_all(folder);
        ResetSharedState();
    }

    void SetLanguage(uint16_t langId) {
        platform::SetSystemLangIdOverride([langId] { return langId; });
    }

    void PutFile(const std::string& name) { std::ofstream(folder + "/" + name) << "x"; }

    // Creates the main window and shows it, which runs its start-up.
    TQuorinVyrPrg& Start(std::vector<std::string> args = {}, uint16_t langId = platform::LANGID_ZH_CN) {
        SetLanguage(langId);
        window = std::make_unique<TQuorinVyrPrg>(std::move(args), [this](int unit) {
            auto port = std::make_unique<TStandInPort>(unit, journal);
            ports.push_back(port.get());
            return port;
        });
        window->show();
        return *window;
    }

    // As the operator does: the left mouse button pressed and released over the control.
    static void ClickWithMouse(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }

    // Chooses the item as the operator can: from its menu while it is shown, else by its short cut
    // key typed in the window. No operator reaches an item hidden without a short cut: that one
    // runs from code. False when the choice did not reach the item.
    bool ChooseItem(TMenuItem* item) {
        if (item->Visible()) return ChooseMenuItem(*item->Action());
        if (item->ShortCut().empty()) {
            item->Click();
            return true;
        }
        QApplication::processEvents(); // a menu closed just before hands the activation back first
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get())) return false;
        QTest::keySequence(window.get(), item->Action()->shortcut());
        return true;
    }

    // Empties the log with its pop-up menu, as the operator does.
    bool ClearLog() { return OpenContextMenu(*window->InfoMemo) && ChooseItem(window->ClearInformation1); }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < window->InfoMemo->LineCount(); ++i)
            lines.push_back(window->InfoMemo->Line(i));
        return lines;
    }

    std::string folder;
    platform::TFixedClock clock{{2026, 12, 15, 9, 5, 7, 0}};
    TDialogRecorder dialogs;
    std::vector<std::string> journal;
    std::vector<TStandInPort*> ports;
    std::unique_ptr<TQuorinVyrPrg> window;
};
