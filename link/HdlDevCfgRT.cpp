/*
 * Builds the device search's port list, either from the [Connection] section of ConfigQkt.ini or
 * by detecting ports. FindDevPorts picks the path. ReadConnectionCfg splits the file into lines
 * and hands each later line, upper-cased, to TakeCfgLine, which sets TotDev or one ComPortName
 * slot. DetectComPorts tries the device enumeration first and falls back to the serial device map
 * when that lists nothing or throws. Both detection paths add each kept port to the main window's
 * port box and share PortFree's exclusive-open test.
 */
#include "HdlDevCfgRT.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "ComPortEnum.h"
#include "DefGlobals.h"
#include "IntText.h"
#include "LanguagSX.h"
#include "NoCasePath.h"
#include "PortOpenFault.h"
#include "SerialTty.h"

const TUsbFilter UsbFilter{1, "0403;10C4;1A86", "", ""};

namespace {

void Info(const std::string& text) {
    // Messages are dropped while there is no main window.
    if (MainWnd) MainWnd->AddInfoMsg(text);
}

bool BeginsWith(const std::string& text, const std::string& head) {
    return text.rfind(head, 0) == 0;
}

// Line ends are CR LF, LF or a lone CR; a last line without an end counts.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            cur += c;
            continue;
        }
        // A CR directly followed by LF ends one line, not two: "a\r\nb" gives "a","b", while
        // "a\n\nb" keeps an empty middle line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.push_back(std::move(cur));
        cur.clear();
    }
    // Text that ends in a line end adds no empty last line.
    if (!cur.empty()) lines.push_back(std::move(cur));
    return lines;
}

std::string ReadWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(errno));
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    // errno is taken before fclose, which may overwrite it.
    const int err = errno;
    std::fclose(f);
    if (failed) throw std::runtime_error("Cannot read file \"" + path + "\". " + std::strerror(err));
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// DEV1 .. DEV10 from the 4th and 5th characters; 0 when the 4th is no digit.
int DevUnitNumber(const std::string& line) {
    // Lines arrive upper-cased. "DEV10=COM12" reads '1' then '0' and gives 10, "DEV1=COM3" stops
    // at '=' and gives 1, and "DEVX" gives 0.
    if (line.size() < 4 || !IsDigit(line[3])) return 0;
    const int d1 = line[3] - '0';
    return line.size() > 4 && IsDigit(line[4]) ? d1 * 10 + (line[4] - '0') : d1;
}

void TakeDevLine(const std::string& line) {
    const auto c = line.find('C');
    // The port runs from the first 'C' to the line end: in "DEV1=COM3" that is "COM3". A line
    // without any 'C' adds an empty box item.
    const std::string port = c == std::string::npos ? std::string() : line.substr(c);
    MainWnd->AddPortBoxItem(port);
    const int n = DevUnitNumber(line);
    // A number outside 1..MaxUnits still leaves its box item but sets no slot.
    if (n < 1 || n > MaxUnits) return;
    ComPortName[n - 1] = port;
    // A component that already exists for that unit is renamed at once.
    if (CommArr[n - 1]) CommArr[n - 1]->SetCommName(port);
}

// The unit count of a TOTDEV line; a value that is no integer raises with the file and the key
// named in front of the conversion's own words.
uint8_t TotDevOf(const std::string& line, const std::string& path) {
    try {
        // An integer out of range is held by UnitCountOf, so 0 gives 1.
        return UnitCountOf(platform::StrToInt(ValueAfterEq(line)));
    } catch (const platform::EConvertError& e) {
        throw platform::EConvertError(
            SelLangStr("Cannot read the key TOTDEV of " + path + ": " + e.what() + "!",
                       "无法读取 " + path + " 的键 TOTDEV：" + e.what() + "！"));
    }
}

void TakeCfgLine(const std::string& line, const std::string& path) {
    if (BeginsWith(line, "TOTDEV"))
        TotDev = TotDevOf(line, path);
    else if (BeginsWith(line, "DEV"))
        TakeDevLine(line);
}

// Whether the port is free for the search; one the operator's account may not open is named with
// the fix after what the method itself says of a port it leaves out (a port in use is normal and
// stays unnamed).
bool PortFree(const std::string& port, const std::function<void()>& leftOut = [] {}) {
    int fault = 0;
    // When the test fails, fault receives the error code.
    if (platform::ExclusiveOpenTest(port, fault)) return true;
    leftOut();
    // Only access faults are logged; leftOut runs for every failed test, before that message.
    if (fault == EACCES || fault == EPERM) Info(PortOpenFaultText(port, fault));
    return false;
}

void SetupApiDevice(const platform::TComPortNode& node, int& kept) {
    const platform::TComPortDevice dev = platform::ReadComPortDevice(node);
    std::string vid, pid;
    // Without a hardware ID, vid and pid stay empty.
    if (!dev.HardwareId.empty()) ParseVidPid(dev.HardwareId, vid, pid);
    std::string name = PortNameOfFriendlyName(dev.FriendlyName);
    // The name comes from the friendly name when that holds a port name, else from the device's
    // own port name.
    if (name.empty()) name = dev.PortName;
    if (!BeginsWith(UpperAscii(name), "COM")) return;
    if (IsBluetoothPort(dev.HardwareId, dev.FriendlyName, dev.DeviceDesc)) return;
    // A device whose vendor ID is unknown passes the filter, as does every device while the filter
    // is off.
    if (UsbFilter.UsbFilterOn != 0 && !vid.empty() && !MatchVidPidFilter(vid, pid)) return;
    if (!PortFree(name)) return;
    MainWnd->AddPortBoxItem(name);
    // Only the first MaxUnits kept ports get a slot; later ones are still listed in the box.
    if (kept < MaxUnits) ComPortName[kept] = name;
    ++kept;
}

std::string DriverKindLine(const std::string& port, const std::string& valueName) {
    // RegistryEntry has already checked that valueName begins with "\Device\", eight characters
    // long.
    const std::string kind = valueName.substr(8); // after "\Device\"
    std::string label;
    if (BeginsWith(kind, "VCP"))
        label = "FTDI VCP: ";
    else if (BeginsWith(kind, "Silabser"))
        label = "Silicon Labs: ";
    else if (BeginsWith(kind, "Serial"))
        label = "Standard Serial: ";
    else if (BeginsWith(kind, "USBSER"))
        label = "USB Serial: ";
    // An unrecognised driver kind gives an empty label, leaving just the port and the value name.
    return port + " [" + label + valueName + "]";
}

void RegistryEntry(const platform::TSerialMapEntry& entry) {
    if (!BeginsWith(entry.ValueName, "\\Device\\")) return;
    const std::string& port = entry.Port;
    // Bluetooth modems are recognised case-insensitively in the value name and are never tested or
    // listed.
    if (UpperAscii(entry.ValueName).find("BTHMODEM") != std::string::npos) {
        Info(port + " [Bluetooth: " + entry.ValueName + "] - SKIPPED");
        return;
    }
    Info(DriverKindLine(port, entry.ValueName));
    if (!PortFree(port, [&] { Info("  " + port + " is not available (in use or access denied)"); })) return;
    MainWnd->AddPortBoxItem(port);
    const int count = MainWnd->PortBoxItemCount();
    // The slot is chosen by the box position of the port just added, so the slots follow the box
    // order.
    if (count >= 1 && count <= MaxUnits) ComPortName[count - 1] = port;
    Info("  " + port + " is available");
}

} // namespace

uint8_t UnitCountOf(int64_t count) {
    // 0 or a negative count gives 1, 25 gives MaxUnits, and 4 stays 4.
    return static_cast<uint8_t>(count < 1 ? 1 : count > MaxUnits ? MaxUnits : count);
}

bool MatchVidPidFilter(const std::string& Vid, const std::string& Pid) {
    return ::MatchVidPidFilter(UsbFilter, Vid, Pid);
}

std::string ValueAfterEq(const std::string& line) {
    const auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

bool FindDevPorts() {
    // AppDir ends in a separator. Anything but a regular file (a folder, a pipe) counts as no file.
    const std::string path = platform::FindNoCaseFile(AppDir + "ConfigQkt.ini");
    // With no file the list is detected, and false tells the caller the units were not named.
    if (path.empty()) {
        DetectComPorts();
        return false;
    }
    ReadConnectionCfg(path);
    return true;
}

void ReadConnectionCfg(const std::string& path) {
    MainWnd->ClearPortBoxItems();
    const std::vector<std::string> lines = SplitLines(ReadWholeFile(path));
    size_t i = lines.empty() ? 0 : 1; // line 1 is never examined
    // Without the header, i reaches the end and the loop below takes no line.
    while (i < lines.size() && lines[i] != "[Connection]")
        ++i;
    for (++i; i < lines.size(); ++i)
        TakeCfgLine(UpperAscii(lines[i]), path);
    // The edit text shows unit 1's slot, which keeps its earlier value when the file names no
    // DEV1.
    MainWnd->SetPortBoxText(ComPortName[0]);
}

void DetectComPorts() {
    MainWnd->ClearPortBoxItems();
    bool found = false;
    try {
        EnumPortsSetupApi();
        found = MainWnd->PortBoxItemCount() > 0;
    } catch (const std::exception& e) {
        Info(std::string("SetupAPI failed: ") + e.what());
    }
    // The registry map is tried when the enumeration listed nothing or threw.
    if (!found) {
        try {
            EnumPortsRegistry();
        } catch (const std::exception&) {
            // the fallback ends without a message
        }
    }
    const int count = MainWnd->PortBoxItemCount();
    if (count > 0) {
        // TotDev changes only when ports were found, held to 1..MaxUnits; the last listed port
        // becomes the edit text.
        TotDev = UnitCountOf(count);
        MainWnd->SetPortBoxText(MainWnd->PortBoxItem(count - 1));
    } else {
        MainWnd->SetPortBoxText(SelLangStr("No available COM port", "无可用的串口"));
    }
}

void EnumPortsSetupApi() {
    MainWnd->ClearPortBoxItems();
    const auto nodes = platform::PresentComPorts();
    // A null node list ends the pass with no ports listed.
    if (!nodes) {
        Info("SetupAPI: Failed to get device list");
        return;
    }
    int kept = 0;
    for (const platform::TComPortNode& node : *nodes) {
        // One device's error is logged and the rest are still enumerated.
        try {
            SetupApiDevice(node, kept);
        } catch (const std::exception& e) {
            Info(std::string("Device enumeration error: ") + e.what());
        }
    }
}

void EnumPortsRegistry() {
    Info(SelLangStr("Detecting COM ports using Registry method...", "使用注册表方法检测串口设备..."));
    const auto map = platform::SerialDeviceMap();
    // A missing map ends the fallback silently.
    if (!map) return;
    for (const platform::TSerialMapEntry& entry : *map)
        RegistryEntry(entry);
}
