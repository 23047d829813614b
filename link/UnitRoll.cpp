/*
 * Keeps UnitRoll, a list of entries keyed by port name, where a unit's port is ComPortName[unit].
 * A port joins the list at its first answer and leaves it only when StartUnitRoll replaces the
 * whole roll. RollNewSearch clears the per-search Linked and Counted flags but keeps marks and
 * verdicts. Each entry takes at most one verdict, and the roll separately keeps the first verdict
 * given in the run.
 */
#include "UnitRoll.h"

#include <algorithm>

#include "LanguagSX.h"
#include "StrFmt.h"
#include "UnitLog.h"

namespace {

// Searches by exact, case-sensitive port name. The returned pointer points into the vector, so a
// later push_back can invalidate it.
TRollEntry* FindEntry(const std::string& port) {
    auto& ports = UnitRoll.Ports;
    const auto it =
        std::find_if(ports.begin(), ports.end(), [&](const TRollEntry& e) { return e.Port == port; });
    return it == ports.end() ? nullptr : &*it;
}

// The entry of the unit's port, put on the roll when it is not yet there.
TRollEntry& EntryOf(uint8_t unit, TRollMark mark) {
    // The mark is used only when a new entry is made; an existing entry keeps its mark, and the
    // callers then overwrite it.
    if (TRollEntry* e = FindEntry(ComPortName[unit])) return *e;
    UnitRoll.Ports.push_back(TRollEntry{ComPortName[unit], mark, false, false, false, TRollVerdict::rvNone});
    return UnitRoll.Ports.back();
}

// The unit answered but is not linked: its upgrade runs, or it cannot be upgraded.
void MarkAnsweredUnlinked(uint8_t unit, TRollMark mark) {
    TRollEntry& e = EntryOf(unit, mark);
    e.Mark = mark;
    e.Linked = false;
    e.Lost = false;
}

} // namespace

void StartUnitRoll() {
    UnitRoll = TUnitRoll{};
}

void RollNewSearch() {
    DevCount = 0;
    for (TRollEntry& e : UnitRoll.Ports)
        e.Linked = e.Counted = false;
}

void RollIdentified(uint8_t unit) {
    TRollEntry& e = EntryOf(unit, TRollMark::rmIdentified);
    // Counted keeps DevCount from rising twice when a unit identifies again in the same search.
    if (!e.Counted) ++DevCount;
    e.Counted = true;
    e.Linked = true;
    e.Lost = false;
    e.Mark = TRollMark::rmIdentified;
}

void RollUpgrading(uint8_t unit) {
    MarkAnsweredUnlinked(unit, TRollMark::rmUpgrading);
}

void RollNotUpgradable(uint8_t unit) {
    MarkAnsweredUnlinked(unit, TRollMark::rmNotUpgradable);
}

// FindEntry is used instead of EntryOf so that a hang-up never adds a port to the roll.
void RollHungUp(uint8_t unit) {
    TRollEntry* e = FindEntry(ComPortName[unit]);
    if (!e) return;
    e->Linked = false;
    e->Lost = true;
}

void RollHandOver() {
    UnitRoll.HandedOver = true;
}

bool RollHandedOver() {
    return UnitRoll.HandedOver;
}

// EntryOf may add the port here as identified. The verdict check makes a second late answer log
// nothing.
void RollAnsweredLate(uint8_t unit) {
    const TRollEntry& e = EntryOf(unit, TRollMark::rmIdentified);
    if (e.Verdict != TRollVerdict::rvNone) return;
    LogUnitMsg(
        StrFmt(SelLangStr("The programmer in %s was lost before its download!", "%s 的编程器在下载前断开！")
                   .c_str(),
               e.Port.c_str()),
        unit);
    RollGiveVerdict(e.Port, TRollVerdict::rvLostBeforeDownload);
}

void RollGiveVerdict(const std::string& port, TRollVerdict verdict) {
    TRollEntry* e = FindEntry(port);
    // An unknown port, or a port that already has a verdict, is ignored, so the first verdict
    // stands.
    if (!e || e->Verdict != TRollVerdict::rvNone) return;
    e->Verdict = verdict;
    if (UnitRoll.First == TRollVerdict::rvNone) UnitRoll.First = verdict;
}

const TUnitRoll& TheRoll() {
    return UnitRoll;
}
