#pragma once
// Serial numbers by run. A run is what one command starts on its units: each unit's serial-number
// settings and number are fixed when the run starts, so a later collection or a ticked box changes
// nothing for units already started. With insertion and online numbering on, a run holds the
// numbers SnStart + SnReserved + u x SnStep for u up to its highest unit, and SnStart advances by
// them once every unit of the run has ended, whatever the results: no number is given twice.
#include <cstdint>
#include <string>

#include "UnitTypes.h"

// Fixes the serial numbers of the units in `units` (bit u for unit u) as the run of one command.
void OpenSnRun(uint16_t units);
// The starter of a run's first step: keeps the unit's number from the run its command opened, or
// makes it a run of its own.
void TakeRunSn(uint8_t unit);
// A step that starts a run of its own (a single verify, blank check or erase, a download): its
// serial-number window, switches and code range as the settings stand now.
void TakeRunSettings(uint8_t unit);
// The settings as a run's start would fix them, for a block that belongs to no run (a project's).
TUnitSn SettingsNow();
// The unit's operation has ended: a run whose units have all ended advances SnStart.
void LeaveSnRun(uint8_t unit);
// Every idle unit leaves its run (units made idle without an end, by a search or a reset).
void LeaveSnRunsOfIdleUnits();

// Which image bytes hold the unit's serial number: index of its first byte in FlashBuf or EepBuf;
// false when the number is not inserted there. Program blocks and verify compares share them.
bool SnCodeIndex(uint8_t unit, uint32_t& index);
bool SnDataIndex(uint8_t unit, uint32_t& index);

// A download for stand-alone programming of the units in `units`: with serial numbers on, unit u
// numbers its chips from SnStart + u x SnStep on in steps of (highest unit + 1) x SnStep, so the
// units' sequences interleave and never meet. False, and nothing taken, when that step does not fit
// its 16 bits.
bool OpenDnldSn(uint16_t units);
// The download start: keeps the unit's numbers from the download its command opened, or makes it
// a download of its own; false when its step does not fit.
bool TakeDnldSn(uint8_t unit);
// The box and log text of a download whose step does not fit.
std::string SnGainTooLargeText();
