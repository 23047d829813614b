#pragma once
// The start and the end of a unit's operation as the operator sees it: busy flag, reply time-out,
// gauge range and colour, awaited reply, and the result code's text in the log.
#include <cstdint>
#include <string>

// Arms the unit for a step: BlkCnt 0, time-out ticks (10 ms each), busy, BlkTotal count. byBlocks:
// the reply handlers move the gauge (4 of count); otherwise the 10 ms timer does (ticks/100 + 10 of
// ticks). Writes no PendCmd and sends nothing.
void StartUnitProgress(uint16_t ticks, uint16_t count, bool byBlocks, uint8_t unit);
// Idle, gauge full (red when failed, else blue), PendCmd pcNone. Writes no log line. A failed end
// of a download step counts in DnldFailCnt.
void EndUnitProgress(bool failed, uint8_t unit);
// Ends the unit's operation by a result code (0x00 and 0x06 succeed) and logs the code's text.
void ShowCmdResult(uint8_t code, uint8_t unit);
// The text of a result code in the current language.
std::string CmdResultText(uint8_t code);
