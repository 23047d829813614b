#pragma once
// Step starters: each begins one step of a unit's operation (awaited reply, log line, progress and
// time-out, first request). None checks whether the unit is linked or idle; the callers do.
#include <cstdint>

void CmdStartDnld(uint8_t unit);
void CmdDnldCodeBlk(uint8_t unit);
void CmdDnldDataBlk(uint8_t unit);
// Starts the automatic sequence (blank check, erase when needed, program, verify, option bytes).
void CmdAutoBlankChk(uint8_t unit);
void CmdBlankChk(uint8_t unit);
void CmdEraseChip(uint8_t unit);
void CmdPrgCode(uint8_t unit);
void CmdPrgData(uint8_t unit);
void CmdVfyCode(uint8_t unit);
void CmdVfyData(uint8_t unit);
void CmdWtOpb(uint8_t unit);
// The reads fill FlashBuf (whole chip), EepBuf and the option-byte log.
void CmdRdCode(uint8_t unit);
void CmdRdData(uint8_t unit);
void CmdRdOpb(uint8_t unit);
// Reads RdLength bytes from RdStartAdr; the reply goes to RdAdr.BIN and the memo.
void CmdRdSpecAdr(uint8_t unit);
// The chip-ID request has no reply handler: the step ends by its time-out.
void CmdRdChipId(uint8_t unit);

// Finishers: a download ends with the reset request that starts stand-alone programming. The
// serial number advances when the whole run has ended (SerialRuns), not per unit.
void CmdDnldDone(uint8_t unit);
void CmdPrgDone(uint8_t unit);
