/*
 * Keeps each unit's serial-number snapshot in RunSn and the open runs in SnRuns, with SnReserved
 * as the sum of their spans. OpenSnRun fixes settings and numbers and, under online numbering,
 * reserves a run. LeaveSnRun clears a unit's bit, and when a run empties, CloseRun takes its span
 * back from SnReserved and passes it to MainWnd's AdvanceSn. Fresh and DnldFresh mark numbers a
 * command already fixed.
 */
#include "SerialRuns.h"

#include <bit>
#include <cstring>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "LanguagSX.h"

namespace {

bool Numbered() {
    return SnEnable != 0 && SnOnline == 1;
}

uint16_t UnitBit(uint8_t unit) {
    return static_cast<uint16_t>(1u << unit);
}

void TakeSettings(TUnitSn& sn) {
    sn.Enable = SnEnable;
    sn.Online = SnOnline;
    sn.BigEndian = SnBigEndian;
    sn.Addr = SnAddr;
    sn.EepPrgEn = EepPrgEn;
    sn.OpbWriteEn = OpbWriteEn;
    sn.FlashPageCnt = FlashPageCnt;
    sn.FlashEndAdr = FlashEndAdr;
    const uint8_t flags[] = {SnCfgFlags,     PrgCfgFlags,   RunCfgFlags,
                             SeriesCfgFlags, EraseCfgFlags, ChipCfgFlags};
    static_assert(sizeof flags == sizeof sn.CtrlFlags);
    std::memcpy(sn.CtrlFlags, flags, sizeof flags);
    sn.AutoStartEn = AutoStartEn;
    sn.VddOnTime = VddOnTime;
    sn.PwDnTime = PwDnTime;
    sn.InStbTime = InStbTime;
    sn.OutStbTime = OutStbTime;
    sn.RtmTime = RtmTime;
    sn.FlashChk16 = FlashChk16;
    sn.FlashAcc16 = FlashAcc16;
    sn.EepChk16 = EepChk16;
    sn.EepAcc16 = EepAcc16;
    sn.CfgChk16 = CfgChk16;
    sn.CfgAcc16 = CfgAcc16;
}

// The span is copied first because run = {} zeroes it before the MainWnd call.
void CloseRun(TSnRun& run) {
    SnReserved -= run.Span;
    const uint32_t span = run.Span;
    run = {};
    if (MainWnd) MainWnd->AdvanceSn(span);
}

} // namespace

void OpenSnRun(uint16_t units) {
    // Bits for units at or beyond MaxUnits are dropped; an empty set changes nothing.
    units &= (1u << MaxUnits) - 1;
    if (!units) return;
    // A unit starts a new run only once its old one has ended.
    for (uint8_t u = 0; u < MaxUnits; ++u)
        if (units & UnitBit(u)) LeaveSnRun(u);
    // Example: SnStart 1000, SnReserved 6 and SnStep 2 give unit 0 the number 1006 and unit 2 the
    // number 1010.
    const uint32_t first = SnStart + SnReserved;
    for (uint8_t u = 0; u < MaxUnits; ++u) {
        if (!(units & UnitBit(u))) continue;
        TUnitSn& sn = RunSn[u];
        TakeSettings(sn);
        sn.Value = first + u * uint32_t{SnStep};
        sn.Fresh = 1;
    }
    if (!Numbered()) return;
    // The span reaches from unit 0 to the highest set bit even when lower units are absent: units
    // 0b0100 give bit_width 3, a span of 3 x SnStep. When every slot in SnRuns is taken, nothing
    // is reserved.
    const auto highest = static_cast<uint32_t>(std::bit_width(units));
    for (TSnRun& run : SnRuns) {
        if (run.Units) continue;
        run = {units, highest * uint32_t{SnStep}};
        SnReserved += run.Span;
        return;
    }
}

bool OpenDnldSn(uint16_t units) {
    units &= (1u << MaxUnits) - 1;
    const bool on = SnEnable != 0;
    // Example: units 0b0011 with SnStep 5 give step 10, and unit 1 starts at SnStart + 5. With
    // numbers off, every unit starts at SnStart in steps of SnStep.
    const uint32_t step = on ? static_cast<uint32_t>(std::bit_width(units)) * SnStep : SnStep;
    if (step > 0xFFFF) return false;
    for (uint8_t u = 0; u < MaxUnits; ++u) {
        if (!(units & UnitBit(u))) continue;
        TUnitSn& sn = RunSn[u];
        sn.DnldStart = on ? SnStart + u * uint32_t{SnStep} : SnStart;
        sn.DnldStep = static_cast<uint16_t>(step);
        sn.DnldFresh = 1;
    }
    return true;
}

bool TakeDnldSn(uint8_t unit) {
    if (!RunSn[unit].DnldFresh && !OpenDnldSn(UnitBit(unit))) return false;
    RunSn[unit].DnldFresh = 0;
    return true;
}

std::string SnGainTooLargeText() {
    return SelLangStr("The S/N Gain is too large for this number of programmers!",
                      "序列号增量对编程器数量过大！");
}

void TakeRunSn(uint8_t unit) {
    if (!RunSn[unit].Fresh) OpenSnRun(UnitBit(unit));
    RunSn[unit].Fresh = 0;
}

void TakeRunSettings(uint8_t unit) {
    TakeSettings(RunSn[unit]);
}

TUnitSn SettingsNow() {
    TUnitSn sn{};
    TakeSettings(sn);
    return sn;
}

void LeaveSnRun(uint8_t unit) {
    for (TSnRun& run : SnRuns) {
        if (!(run.Units & UnitBit(unit))) continue;
        run.Units = static_cast<uint16_t>(run.Units & ~UnitBit(unit));
        if (!run.Units) CloseRun(run);
    }
}

void LeaveSnRunsOfIdleUnits() {
    for (uint8_t u = 0; u < MaxUnits; ++u)
        if (!UnitBusy[u]) LeaveSnRun(u);
}

bool SnCodeIndex(uint8_t unit, uint32_t& index) {
    const TUnitSn& sn = RunSn[unit];
    // The range check uses the run's own FlashEndAdr snapshot; the index counts from
    // FlashStartAdr.
    if (sn.Enable == 0 || sn.Addr < FlashStartAdr || sn.Addr >= sn.FlashEndAdr) return false;
    index = sn.Addr - FlashStartAdr;
    return true;
}

bool SnDataIndex(uint8_t unit, uint32_t& index) {
    const TUnitSn& sn = RunSn[unit];
    if (sn.Online != 1 || sn.Addr < EepStartAdr) return false;
    index = sn.Addr - EepStartAdr;
    return true;
}
