#pragma once
// Status reports that a unit sends on its own while it programs chips stand-alone.
#include <cstdint>

// Phase byte of a status report.
enum TStatusPhase : uint8_t {
    spInit = 0x10,
    spSnEcho = 0x1E,
    spBlankChk = 0x20,
    spErase = 0x30,
    spPrgFlash = 0x40,
    spPrgEep = 0x50,
    spVfyFlash = 0x70,
    spVfyEep = 0x80,
    spPrgOpb = 0xA0,
    spDone = 0xF0,
    spDoneAlt = 0xF1,
};

// Turns the 8-byte report in the unit's CmdBuf (len bytes decoded) into a log line, a gauge move
// and, at the end of a cycle, the unit's OK/NG count. A report shorter than 8 bytes or whose bytes
// do not sum to 0 (mod 256) is ignored. Leaves the unit's operation state (busy flag, awaited
// reply, time-out) alone.
void HdlStatusReport(uint8_t unit, uint16_t len);
