#pragma once
// Recorders for the window side of the unit engine: the information memo, the gauges and the main
// window link, with the shared state reset around every case and a fixed clock.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Clock.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "LanguagSX.h"

struct TRecMemo : ILogMemo {
    std::vector<std::string> lines;
    void AddLine(const std::string& l) override { lines.push_back(l); }
    int LineCount() const override { return static_cast<int>(lines.size()); }
    std::string Line(int i) const override { return lines[i]; }
    void Clear() override { lines.clear(); }
};

struct TRecGauge : IGauge {
    int32_t max = 100, pos = 0;
    TGaugeColor color = TGaugeColor::gcBlue;
    void SetMaxValue(int32_t m) override {
        max = m;
        if (pos > max) pos = max;
    }
    int32_t MaxValue() const override { return max; }
    void SetProgress(int32_t p) override { pos = p > max ? max : p; }
    int32_t Progress() const override { return pos; }
    void SetForeColor(TGaugeColor c) override { color = c; }
    TGaugeColor ForeColor() const override { return color; }
};

struct TRecWindow : IMainWindowLink {
    std::vector<std::string> boxes; // texts of the Yes/Abort boxes shown
    std::deque<TMsgAnswer> answers; // answers given in turn; Abort when none is left
    int advanceSn = 0, rdCodeChk = 0, eepView = 0;
    std::vector<int> rdCfgChk;
    void AddInfoMsg(const std::string& text) override {
        if (LogMemo) LogMemo->AddLine("> " + platform::TimeOfDayText() + " " + text);
    }
    ICommPort* CommComponent(int) override { return nullptr; }
    IGauge* GaugeComponent(int) override { return nullptr; }
    TMsgAnswer ErrorBoxYesAbort(const std::string& text) override {
        boxes.push_back(text);
        if (answers.empty()) return TMsgAnswer::maAbort;
        const TMsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void AdvanceSn() override {
        ++advanceSn;
        SnStart += SnStep;
    }
    void ShowRdCodeChk() override { ++rdCodeChk; }
    void FillEepView() override { ++eepView; }
    void LogRdCfgChk(uint8_t unit) override { rdCfgChk.push_back(unit); }
};

class LinkTest : public ::testing::Test {
  protected:
    TRecMemo memo;
    TRecGauge gauges[MaxUnits];
    TRecWindow window;
    platform::TFixedClock clock{{2026, 12, 15, 9, 30, 0, 0}};

    void SetUp() override {
        ResetSharedState();
        IsEnglish = 1;
        LogMemo = &memo;
        MainWnd = &window;
        for (int u = 0; u < MaxUnits; ++u) {
            GaugeArr[u] = &gauges[u];
            PendCmd[u] = pcNone;
        }
        platform::SetClock(&clock);
    }
    void TearDown() override {
        platform::SetClock(nullptr);
        ResetSharedState();
    }
    // The memo lines without "> hh:nn:ss ", so "C1 : text" for a unit line.
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& l : memo.lines)
            t.push_back(l.size() > 11 && l.rfind("> ", 0) == 0 ? l.substr(11) : l);
        return t;
    }
    std::string LastText() const {
        auto t = Texts();
        return t.empty() ? std::string() : t.back();
    }
};
