// The system tree walk of port detection, over a device tree that the input builds under the
// device root. The input is lines of commands (paths are taken under sys/, with "." and ".."
// dropped, so the tree stays inside the root; link targets are paths under sys/ too):
//   d <path>             a folder
//   f <path> <text>      a file holding text; "@<n>" in it stands for pty n's "major:minor"
//   l <path> <target>    a symbolic link to sys/<target>
//   c <name> <n>         dev/<name> linked to pty n
// Then the application's walk (present ports, each port's properties, the serial device map) and
// the library's EnumComPorts run over it and are held to their contracts.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ComName.h"
#include "ComPortEnum.h"
#include "FuzzSupport.h"
#include "PortRecordCheck.h"
#include "PtyRoot.h"
#include "TRELVOUSB.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Check;

constexpr int Ptys = 3;
constexpr int MaxCommands = 64;

const fuzz::TPtyRoot& DevRoot() {
    static const fuzz::TPtyRoot root(Ptys);
    return root;
}

// The path under sys/: its components without "", "." and "..".
fs::path SysPath(const std::string& text) {
    fs::path path = DevRoot().Root() / "sys";
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, '/');)
        if (!part.empty() && part != "." && part != "..") path /= part;
    return path;
}

int PtyOf(const std::string& text) {
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]) % Ptys;
}

std::string WithDeviceNumbers(std::string text) {
    for (size_t at = text.find('@'); at != std::string::npos && at + 1 < text.size();
         at = text.find('@', at + 1))
        text.replace(at, 2, DevRoot().DeviceNumberText(PtyOf(text.substr(at + 1, 1))));
    return text;
}

void RunCommand(const std::string& line) {
    std::istringstream in(line);
    std::string op, first, rest;
    in >> op >> first;
    std::getline(in >> std::ws, rest);
    std::error_code ec;
    if (op == "d") {
        fs::create_directories(SysPath(first), ec);
    } else if (op == "f") {
        fs::create_directories(SysPath(first).parent_path(), ec);
        std::ofstream(SysPath(first), std::ios::binary) << WithDeviceNumbers(rest);
    } else if (op == "l") {
        fs::create_directories(SysPath(first).parent_path(), ec);
        fs::create_symlink(SysPath(rest), SysPath(first), ec);
    } else if (op == "c" && !first.empty() && first.find('/') == std::string::npos && first != "." &&
               first != "..") {
        DevRoot().LinkCom(first, PtyOf(rest));
    }
}

void BuildTree(std::string_view input) {
    std::error_code ec;
    const fs::path root = DevRoot().Root();
    fs::remove_all(root / "sys", ec);
    fs::remove_all(root / "dev", ec);
    fs::create_directories(root / "dev");
    fs::create_directories(root / "sys/class/tty");
    std::istringstream lines{std::string(input)};
    int n = 0;
    for (std::string line; n < MaxCommands && std::getline(lines, line); ++n)
        RunCommand(line);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void CheckDevice(const platform::TComPortNode& node) {
    platform::TComPortDevice dev;
    try {
        dev = platform::ReadComPortDevice(node);
    } catch (const fs::filesystem_error&) {
        return; // a tree that cannot be followed
    }
    Check(dev.PortName == node.PortName);
    Check(EndsWith(dev.FriendlyName, " (" + node.PortName + ")"));
    Check(!dev.DeviceDesc.empty());
    Check(dev.HardwareId.empty() ||
          (dev.HardwareId.rfind("USB\\VID_", 0) == 0 && dev.HardwareId.find("&PID_") != std::string::npos));
}

void CheckWalk() {
    const auto nodes = platform::PresentComPorts();
    Check(nodes.has_value());
    int lastNumber = -1;
    for (const platform::TComPortNode& node : *nodes) {
        Check(platform::IsComName(node.PortName) && !node.TtyName.empty());
        const int number = std::stoi(node.PortName.substr(3));
        Check(number >= lastNumber);
        lastNumber = number;
        CheckDevice(node);
    }
    const auto map = platform::SerialDeviceMap();
    Check(map.has_value() && map->size() == nodes->size());
    for (size_t i = 0; i < map->size(); ++i) {
        Check((*map)[i].Port == (*nodes)[i].PortName);
        Check((*map)[i].ValueName.rfind("\\Device\\", 0) == 0 && (*map)[i].ValueName.size() > 8);
    }
}

void CheckLibrary(int32_t given) {
    TComPortInfo recs[fuzz::PortRecordSlots];
    std::memset(static_cast<void*>(recs), fuzz::PortRecordGuard, sizeof recs);
    int32_t count = -1;
    const int32_t code = EnumComPorts(recs, given, &count);
    Check(code == tlOk || code == tlEnumFailed);
    if (code != tlOk) count = 0;
    Check(count >= 0 && count <= given);
    for (int32_t i = 0; i < count; ++i) {
        fuzz::CheckRecordTexts(recs[i]);
        Check(platform::IsComName(recs[i].PortName));
    }
    fuzz::CheckUnusedRecords(recs, count, given);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    BuildTree(fuzz::AsText(data + 1, size - 1));
    CheckWalk();
    CheckLibrary(1 + data[0] % 4);
    return 0;
}
