#pragma once
// A unit's gauge for tests without widgets: it keeps its position within 0..maximum by the rules
// of the window's gauge (the GUI tests hold the two to the same cases).
#include <algorithm>

#include "WindowLinks.h"

struct TRecGauge : IGauge {
    int32_t max = 100, pos = 0;
    TGaugeColor color = TGaugeColor::gcBlue;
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
