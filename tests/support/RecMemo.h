#pragma once
// An information memo that keeps its lines for the test to read.
#include <string>
#include <vector>

#include "WindowLinks.h"

struct TRecMemo : ILogMemo {
    std::vector<std::string> lines;
    void AddLine(const std::string& l) override { lines.push_back(l); }
    int LineCount() const override { return static_cast<int>(lines.size()); }
    std::string Line(int i) const override { return lines.at(i); }
    void Clear() override { lines.clear(); }
};
