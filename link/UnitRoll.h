#pragma once
// The roll call of an unattended run's search (UnitRoll): every port on which a programmer
// answered, with what became of it. The identification, the firmware upgrade and the hang-up of a
// port write it; the main window reads it through TheRoll (the hand-over, the search's deadline,
// the run's end, all in CallTheRoll) and lists its ports again at a search after upgrades.
#include <cstdint>

#include "DefGlobals.h"

// The roll of a new run: the operator's own search starts one.
void StartUnitRoll();
// A new search: no port is linked or counted in it yet; DevCount 0.
void RollNewSearch();
// The unit identified itself: linked, and counted in DevCount once per search.
void RollIdentified(uint8_t unit);
// Its firmware upgrade starts.
void RollUpgrading(uint8_t unit);
// It answered but cannot be upgraded.
void RollNotUpgradable(uint8_t unit);
// The unit's line hung up: a programmer on the roll is lost until it answers again; a port that
// never answered stays off the roll.
void RollHungUp(uint8_t unit);
// The run goes on to its downloads; an identification after it starts nothing.
void RollHandOver();
bool RollHandedOver();
// A programmer answered after the hand-over: it is lost before its download (logged once).
void RollAnsweredLate(uint8_t unit);
// A verdict on the port's programmer; the first verdict of the run stays its code.
void RollGiveVerdict(const std::string& port, TRollVerdict verdict);
const TUnitRoll& TheRoll();
