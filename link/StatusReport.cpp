/*
 * Decodes a report in CmdBuf once its checksum holds: byte 1 picks the phase, byte 2 is a result,
 * and bytes 3-4 and 5-6 are the little-endian values A and B. Each phase moves the unit's gauge in
 * GaugeArr, may recolour it and logs through LogUnitMsg; the end phases also raise OkCnt or NgCnt.
 */
#include "StatusReport.h"

#include <string>

#include "CmdFrames.h"
#include "DefGlobals.h"
#include "StrFmt.h"
#include "UnitLog.h"

namespace {

constexpr uint8_t ReportLen = 8;
constexpr uint8_t ResultSuccess = 0x06;

// Maximum first: a position set under the previous phase's smaller maximum would be cut to it.
void MoveGauge(uint8_t unit, int32_t pos, int32_t max) {
    if (IGauge* g = GaugeArr[unit]) {
        g->SetMaxValue(max);
        g->SetProgress(pos);
    }
}

void Colour(uint8_t unit, TGaugeColor c) {
    if (IGauge* g = GaugeArr[unit]) g->SetForeColor(c);
}

// On success A and B are logged as two checksums; any other result counts as NG and is logged as
// an error code. The gauge is then filled to whatever maximum the last phase set.
void CompleteCycle(uint8_t unit, uint8_t result, uint16_t a, uint16_t b) {
    std::string line = "Progrmming Completed : ";
    if (result == ResultSuccess) {
        line += StrFmt("Successed!, ChckSum=0x%04X/0x%04X.", a, b);
        ++OkCnt[unit];
        Colour(unit, TGaugeColor::gcBlue);
    } else {
        ++NgCnt[unit];
        Colour(unit, TGaugeColor::gcRed);
        line += StrFmt("Failed : Error=0x%02X!", result);
    }
    LogUnitMsg(line, unit);
    LogUnitMsg(StrFmt("OK=%u, NG=%u.", OkCnt[unit], NgCnt[unit]), unit);
    if (IGauge* g = GaugeArr[unit]) g->SetProgress(g->MaxValue());
}

// Phases without positions show a fixed half-full gauge.
void PhaseLine(uint8_t unit, const char* text, bool blue) {
    MoveGauge(unit, 50, 100);
    if (blue) Colour(unit, TGaugeColor::gcBlue);
    LogUnitMsg(text, unit);
}

// The programming phases carry position A of total B; only the first report of a phase logs.
void ProgressPhase(uint8_t unit, const char* text, uint16_t a, uint16_t b, bool blue) {
    // The gauge is offset by 2, so A 10 of B 64 shows 12 of 64.
    MoveGauge(unit, a + 2, b);
    if (blue) Colour(unit, TGaugeColor::gcBlue);
    if (a == 0) LogUnitMsg(text, unit);
}

} // namespace

void HdlStatusReport(uint8_t unit, uint16_t len) {
    if (len < ReportLen) return;
    const uint8_t* r = CmdBuf[unit];
    uint8_t sum = 0;
    // All eight bytes are summed in 8 bits; a valid report wraps to 0, for example bytes totalling
    // 0x300.
    for (uint8_t i = 0; i < ReportLen; ++i)
        sum = static_cast<uint8_t>(sum + r[i]);
    if (sum != 0) return;
    const uint8_t result = r[2];
    const uint16_t a = static_cast<uint16_t>(r[3] | r[4] << 8);
    const uint16_t b = static_cast<uint16_t>(r[5] | r[6] << 8);
    switch (r[1]) {
    case spInit:
        MoveGauge(unit, 5, 100);
        Colour(unit, TGaugeColor::gcBlue);
        // A result below 16 is a channel index shown from 1; larger results log the line without a
        // channel.
        LogUnitMsg(result < 16 ? StrFmt("Initial Programming Interface,Chanel=%u....", result + 1u)
                               : std::string("Initial Programming Interface...."),
                   unit);
        break;
    case spSnEcho:
        // B is the high word, so A 0x1234 with B 0x0001 logs 0x00011234.
        LogUnitMsg(StrFmt("Current SN Data = 0x%04X%04X", b, a), unit);
        break;
    case spBlankChk:
        PhaseLine(unit, "Chip Blank Checking....", false);
        break;
    case spErase:
        PhaseLine(unit, "Do Chip Erasing....", false);
        break;
    case spPrgFlash:
        ProgressPhase(unit, "Start Code Flash Programming....", a, b, true);
        break;
    case spPrgEep:
        ProgressPhase(unit, "Start Data Flash Programming....", a, b, false);
        break;
    case spVfyFlash:
        PhaseLine(unit, "Do Code Flash Verification....", true);
        break;
    case spVfyEep:
        PhaseLine(unit, "Do Data Flash Verification....", false);
        break;
    case spPrgOpb:
        PhaseLine(unit, "Do Chip Option Byte Programming....", false);
        break;
    case spDone:
    case spDoneAlt:
        CompleteCycle(unit, result, a, b);
        break;
    // Unknown phase bytes are ignored.
    default:
        break;
    }
}
