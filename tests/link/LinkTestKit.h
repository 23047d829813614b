#pragma once
// Recorders standing in for the main window, its gauges, its memo and the port components, and a
// fixture that binds them to units 0..9 over a fresh shared state.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Clock.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "FrameCodec.h"
#include "LanguagSX.h"
#include "RecMemo.h"
#include "StubMainWindow.h"

using TBytes = std::vector<uint8_t>;

struct TRecPort : ICommPort {
    std::vector<TBytes> sent;
    uintptr_t Handle() const override { return 1; }
    std::string GetCommName() const override { return "COM1"; }
    void SetCommName(const std::string&) override {}
    void OpenComm() override {}
    void CloseComm() override {}
    bool SendCommData(const uint8_t* b, uint16_t n) override {
        sent.emplace_back(b, b + n);
        return true;
    }
};

struct TRecGauge : IGauge {
    int32_t max = 100, pos = 0;
    TGaugeColor color = TGaugeColor::gcBlue;
    // As every gauge: the position never exceeds the maximum.
    void SetMaxValue(int32_t m) override {
        max = std::max(m, 0);
        pos = std::min(pos, max);
    }
    int32_t MaxValue() const override { return max; }
    void SetProgress(int32_t p) override { pos = std::clamp(p, 0, max); }
    int32_t Progress() const override { return pos; }
    void SetForeColor(TGaugeColor c) override { color = c; }
    TGaugeColor ForeColor() const override { return color; }
};

struct TRecWindow : TStubMainWindow {
    TRecPort ports[MaxUnits];
    TRecGauge gauges[MaxUnits];
    std::vector<std::string> panel;
    ICommPort* CommComponent(int n) override { return &ports[n]; }
    IGauge* GaugeComponent(int n) override { return &gauges[n]; }
    void SetInfoPanelText(const std::string& t) override { panel.push_back(t); }
    // The Yes/Abort boxes shown, answered in turn from `answers` (Abort when none is left).
    std::vector<std::string> boxes;
    std::deque<TMsgAnswer> answers;
    std::function<void()> whileBoxOpen; // runs inside the next box, as events do in a modal loop
    TMsgAnswer ErrorBoxYesAbort(const std::string& text) override {
        boxes.push_back(text);
        if (auto f = std::exchange(whileBoxOpen, nullptr)) f();
        if (answers.empty()) return TMsgAnswer::maAbort;
        const TMsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    int advanceSn = 0, rdCodeChk = 0, eepView = 0;
    std::vector<int> rdCfgChk;
    // As the main window with both serial-number boxes checked.
    void AdvanceSn() override {
        ++advanceSn;
        SnStart += SnStep;
    }
    void ShowRdCodeChk() override { ++rdCodeChk; }
    void FillEepView() override { ++eepView; }
    void LogRdCfgChk(uint8_t unit) override { rdCfgChk.push_back(unit); }
};

// The decoded frame of one line form.
inline TBytes DecodeLine(TBytes line) {
    TBytes out(line.size());
    uint16_t decLen = static_cast<uint16_t>(out.size());
    uint16_t rxLen = static_cast<uint16_t>(line.size());
    EXPECT_EQ(SlipDecFrame(line.data(), out.data(), decLen, rxLen), drOk);
    out.resize(decLen);
    return out;
}
// The line form of a frame.
inline TBytes Encode(const TBytes& frame) {
    TBytes out(2 * frame.size() + 7);
    out.resize(SlipEncFrame(frame.data(), out.data(), static_cast<uint16_t>(frame.size())));
    return out;
}
// The frame with its frame check appended.
inline TBytes Sealed(TBytes frame) {
    const uint16_t c = CalcFrmChk16(frame.data(), 0, static_cast<uint32_t>(frame.size() - 1));
    frame.push_back(static_cast<uint8_t>(c));
    frame.push_back(static_cast<uint8_t>(c >> 8));
    return frame;
}
// A sealed reply frame: header, payload, frame check.
inline TBytes Reply(uint8_t cmd, const TBytes& payload) {
    TBytes f{cmd,
             0,
             0,
             0x4A,
             0,
             0,
             static_cast<uint8_t>(payload.size()),
             static_cast<uint8_t>(payload.size() >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    return Sealed(f);
}

class LinkTest : public ::testing::Test {
  protected:
    TRecWindow win;
    TRecMemo memo;
    platform::TFixedClock clock{{2026, 12, 15, 9, 30, 0, 0}};

    void SetUp() override {
        ResetSharedState();
        MainWnd = &win;
        LogMemo = &memo;
        platform::SetClock(&clock);
        for (int n = 0; n < MaxUnits; ++n) {
            CommArr[n] = &win.ports[n];
            GaugeArr[n] = &win.gauges[n];
        }
        PrgModelCode = 0x4A;
        SetLangFlag(1);
    }
    void TearDown() override {
        platform::SetClock(nullptr);
        MainWnd = nullptr;
        ResetSharedState();
    }
    // The log lines without their "> time " prefix.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> out;
        for (const std::string& l : memo.lines)
            out.push_back(l.substr(l.find(' ', 2) + 1));
        return out;
    }
    // The frame of the last bytes the unit sent, decoded.
    TBytes LastSentFrame(uint8_t unit) const {
        EXPECT_FALSE(win.ports[unit].sent.empty());
        if (win.ports[unit].sent.empty()) return {};
        return DecodeLine(win.ports[unit].sent.back());
    }
};
