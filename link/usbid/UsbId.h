#pragma once
// USB vendor and product IDs of a hardware ID, the vendor-name table, the USB filter test and the
// text rules they share. Shared with the port-listing library, so it depends on nothing.
//
// Text rules: upper-casing changes only the letters a..z; trimming removes every byte up to and
// including the space (blanks and control characters) from both ends; comparisons are bytewise.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

std::string UpperAscii(std::string text);
std::string TrimText(const std::string& text);

// How many leading bytes of the UTF-8 text fit into width bytes without splitting a character:
// a cut never leaves the lead bytes of a sequence without their continuation bytes.
size_t Utf8FitLen(std::string_view text, size_t width);

// Splits an upper-cased list setting into items at each ';' and at each run of blanks or control
// characters; an item in double quotes may hold such characters (the quotes are dropped). Items
// come back trimmed; empty ones are left out.
std::vector<std::string> SplitListSetting(const std::string& list);

// Vid and Pid are the (up to) 4 characters, as written, after "VID_" and "PID_" of the hardware ID
// (found case-insensitively); empty when absent. True when both were found.
bool ParseVidPid(const std::string& HardwareId, std::string& Vid, std::string& Pid);

// "FTDI", "Silicon Labs", ... or "Unknown"; the VID is compared upper-cased.
void VendorNameOfVid(const std::string& Vid, std::string& Name);

// Which USB ports pass. Lists hold items separated by ';' (see SplitListSetting); pairs are
// "VID:PID".
struct TUsbFilter {
    unsigned char UsbFilterOn; // 0: every port passes
    std::string UsbVidFilter;
    std::string UsbPidFilter;
    std::string UsbVidPidFilter; // when not empty it alone decides
};

bool MatchVidPidFilter(const TUsbFilter& filter, const std::string& Vid, const std::string& Pid);

// A port of a Bluetooth link: hardware ID with BTHMODEM or BTSAMPLESPP, or a friendly name or
// description naming Bluetooth (in English or in Chinese, as UTF-8).
bool IsBluetoothPort(const std::string& HardwareId, const std::string& FriendlyName,
                     const std::string& DeviceDesc);

// The port name that a friendly name carries: behind its last "(COM" (upper-cased search) at most
// 20 characters, of which the three letters and the decimal digits right behind them are kept,
// trimmed. "USB Serial Port (COM7)" and "ZQ Programmer Comm Port (COM7)" give "COM7"; a name
// without "(COM" gives "".
std::string PortNameOfFriendlyName(const std::string& FriendlyName);
