// Status reports as a unit sends them while it programs stand-alone. Byte 0 picks the unit (bit 7:
// unit 9, else unit 0) and whether it has a gauge (bit 0); the rest is a sequence of reports, each
// one length byte (0..15 taken) and that many decoded bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "DefGlobals.h"
#include "FuzzSupport.h"
#include "StatusReport.h"

namespace {

using fuzz::Check;

// Behaves as the window's gauges do: the shown position never exceeds the maximum.
class TClampingGauge : public IGauge {
  public:
    void SetMaxValue(int32_t max) override {
        max_ = max;
        pos_ = std::min(pos_, max_);
    }
    int32_t MaxValue() const override { return max_; }
    void SetProgress(int32_t pos) override { pos_ = std::min(pos, max_); }
    int32_t Progress() const override { return pos_; }
    void SetForeColor(TGaugeColor c) override { color_ = c; }
    TGaugeColor ForeColor() const override { return color_; }

  private:
    int32_t max_ = 100, pos_ = 0;
    TGaugeColor color_ = TGaugeColor::gcBlue;
};

fuzz::TCountMemo Memo;

bool IsCycleEnd(uint8_t phase) {
    return phase == spDone || phase == spDoneAlt;
}

void TakeReport(uint8_t unit, const uint8_t* report, uint16_t len, const TClampingGauge* gauge) {
    std::memcpy(CmdBuf[unit], report, len);
    const uint32_t ok = OkCnt[unit], ng = NgCnt[unit];
    const int lines = Memo.LineCount();
    fuzz::TStateSnapshot before;
    HdlStatusReport(unit, len);
    before.Allow(OkCnt[unit]).Allow(NgCnt[unit]);
    // The unit's operation state, every other unit and the frame buffers stay as they were.
    Check(before.Unchanged());
    uint8_t sum = 0;
    for (uint16_t i = 0; i < std::min<uint16_t>(len, 8); ++i)
        sum = static_cast<uint8_t>(sum + report[i]);
    const bool taken = len >= 8 && sum == 0;
    if (!taken) Check(Memo.LineCount() == lines);
    const bool counted = taken && IsCycleEnd(report[1]);
    Check(OkCnt[unit] + NgCnt[unit] == ok + ng + (counted ? 1u : 0u));
    if (counted) {
        Check(Memo.LineCount() == lines + 2);
        if (gauge) Check(gauge->Progress() == gauge->MaxValue());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ResetSharedState();
    fuzz::ScribbleBuffers();
    LogMemo = &Memo;
    TClampingGauge gauge;
    const uint8_t unit = data[0] & 0x80 ? 9 : 0;
    const bool withGauge = data[0] & 1;
    if (withGauge) GaugeArr[unit] = &gauge;
    UnitBusy[unit] = 1;
    PendCmd[unit] = pcRdCode;
    RxTimeOut[unit] = 777;
    for (size_t at = 1; at < size;) {
        const uint16_t len = static_cast<uint16_t>(std::min<size_t>(data[at] & 0x0F, size - at - 1));
        TakeReport(unit, data + at + 1, len, withGauge ? &gauge : nullptr);
        at += 1 + len;
    }
    LogMemo = nullptr;
    return 0;
}
