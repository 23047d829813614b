#pragma once
// Shared by the dialog tests: clean shared state, answered message boxes, and a modal run that
// lets the test act inside the dialog's own event loop.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "Form.h"
#include "LanguagSX.h"
#include "UiTestSupport.h"

class TMemoLines : public ILogMemo {
  public:
    std::vector<std::string> Lines;
    void AddLine(const std::string& line) override { Lines.push_back(line); }
    int LineCount() const override { return static_cast<int>(Lines.size()); }
    std::string Line(int index) const override { return Lines.at(index); }
    void Clear() override { Lines.clear(); }
};

class FormsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        IsEnglish = 1;
    }
    void TearDown() override { ResetSharedState(); }

    // Shows the form modally and runs the action once it is up; the action should close it. A
    // form still open after the action is closed by its close box.
    TModalResult RunModal(TForm& form, const std::function<void()>& action) {
        QTimer::singleShot(0, &form, [&form, action] {
            action();
            if (form.isVisible()) {
                StillOpen = true;
                form.close();
            }
        });
        StillOpen = false;
        return form.ShowModal();
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TShownMessage& m : Boxes.Messages)
            texts.push_back(m.Text);
        return texts;
    }

    TDialogRecorder Boxes;
    static inline bool StillOpen = false;
};
