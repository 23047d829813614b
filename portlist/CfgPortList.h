#pragma once
// The ports a connection configuration file names in its "[Connection]" section.
//
// Line 1 is never examined. Lines are trimmed; blank, ";" and "#" lines are skipped; the section
// ends at the next line that begins with "["; TOTDEV and the numbers after DEV are not used:
// DEV entries are taken in file order.
#include <cstdint>
#include <string>

#include "TRELVOUSB.h"

// Reads the file at `path` (which exists) into the caller's `maxCount` records: zeroes them, then
// fills one per entry that names a COM port free to open. tlOk with `count` set when some port
// was listed; tlCfgNoPort when none was, the section is missing or the file cannot be read
// (`count` stays 0, records filled before a read failure stay).
int32_t ReadConfigPorts(const std::string& path, TComPortInfo* items, int32_t maxCount, int32_t& count);
