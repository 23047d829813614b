#pragma once
// The port list of the device search: the ports named by ConfigQkt.ini in the program folder when
// that regular file exists (its name found ignoring case), else the present COM ports (device enumeration
// with the USB filter, Bluetooth ports skipped and an exclusive-open test; when that finds nothing, the
// serial device map). Results: the port box items of the main window (MainWnd), its edit text, TotDev (1..10
// once set) and the ComPortName slots; the file reader also names the components in CommArr. GUI thread only;
// progress and diagnostics go to the information log (MainWnd->AddInfoMsg).
//
// ConfigQkt.ini, as read here: line 1 is never examined; lines are skipped up to the first one,
// from line 2 on, that is exactly "[Connection]"; every later line to the end of the file is
// upper-cased and taken by its beginning: "TOTDEV" gives the unit count (the text after the first
// '=', untrimmed, through platform::StrToInt), "DEV" one unit's port (unit number from the 4th and
// 5th characters, port name from the line's first 'C' to its end, untrimmed); other lines are
// ignored and no later header ends the section.
#include <cstdint>
#include <string>

#include "UsbId.h"

// Build-time filter of the device enumeration: FTDI, Silicon Labs and WCH adapters pass; a port
// that is no USB device is never filtered.
extern const TUsbFilter UsbFilter;

// The port list from ConfigQkt.ini when it exists, else detected. True when it is the file's: the
// operator named the units.
bool FindDevPorts();
// A file that cannot be opened or read, or a TOTDEV value that is no integer, raises (the port
// list keeps the lines taken before); the error of a TOTDEV value names the file and the key.
void ReadConnectionCfg(const std::string& path);
// The text after the first '=' of the line, "" when it has none.
std::string ValueAfterEq(const std::string& line);
void DetectComPorts();
void EnumPortsSetupApi();
void EnumPortsRegistry();
bool MatchVidPidFilter(const std::string& Vid, const std::string& Pid);

// A unit count held to 1..10 (the system has ten units).
uint8_t UnitCountOf(int64_t count);
