#include "ComPortEnum.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>

#include "ComName.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

fs::path RootPath(const char* sub) {
    return fs::path(DeviceRoot()) / sub;
}

// The first line of a small attribute file, "" when it cannot be read.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

std::string UpperHex(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int ComNumber(const std::string& portName) {
    return std::stoi(portName.substr(3));
}

// Device number -> the lowest COM link pointing to it.
std::map<dev_t, std::string> ComLinks() {
    std::map<dev_t, std::string> links;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(RootPath("dev"), ec)) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        if (!IsComName(name) || ::stat(entry.path().c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        auto [it, added] = links.emplace(st.st_rdev, name);
        if (!added && ComNumber(name) < ComNumber(it->second)) it->second = name;
    }
    return links;
}

// "major:minor" of a tty folder's dev file.
std::optional<dev_t> TtyDeviceNumber(const fs::path& ttyDir) {
    const std::string text = ReadAttribute(ttyDir / "dev");
    unsigned major = 0, minor = 0;
    if (std::sscanf(text.c_str(), "%u:%u", &major, &minor) != 2) return std::nullopt;
    return makedev(major, minor);
}

fs::path TtyDir(const TComPortNode& node) {
    return RootPath("sys/class/tty") / node.TtyName;
}

// The device folder of a tty (its `device` link followed), or empty for a virtual tty.
fs::path DeviceDir(const TComPortNode& node) {
    const fs::path link = TtyDir(node) / "device";
    if (!fs::exists(link)) // throws for a link loop
        return {};
    return fs::canonical(link);
}

struct TUsbIds {
    std::string Vid, Pid, Product, Interface;
};

// The tty's device folder and its ancestors, up to the top of sys/ under the root; none for a
// virtual tty.
std::vector<fs::path> DeviceChain(const fs::path& deviceDir) {
    std::vector<fs::path> chain;
    if (deviceDir.empty()) return chain;
    const fs::path sysRoot = fs::weakly_canonical(RootPath("sys"));
    for (fs::path dir = deviceDir; dir != dir.parent_path(); dir = dir.parent_path()) {
        if (std::mismatch(sysRoot.begin(), sysRoot.end(), dir.begin(), dir.end()).first != sysRoot.end())
            break;
        chain.push_back(dir);
    }
    return chain;
}

// The first folder of the chain with idVendor is the USB device.
std::optional<TUsbIds> UsbAncestor(const fs::path& deviceDir) {
    std::string interfaceText;
    for (const fs::path& dir : DeviceChain(deviceDir)) {
        if (interfaceText.empty()) interfaceText = ReadAttribute(dir / "interface");
        const std::string vid = ReadAttribute(dir / "idVendor");
        if (!vid.empty())
            return TUsbIds{UpperHex(vid), UpperHex(ReadAttribute(dir / "idProduct")),
                           ReadAttribute(dir / "product"), interfaceText};
    }
    return std::nullopt;
}

// The driver of the nearest bound folder of the chain. The serial core's own "port" and "ctrl"
// devices (bus serial-base, between a UART's tty and its device on newer kernels) are passed over.
std::string DriverName(const fs::path& deviceDir) {
    for (const fs::path& dir : DeviceChain(deviceDir)) {
        std::error_code ec;
        const fs::path driver = fs::canonical(dir / "driver", ec);
        if (!ec && driver.parent_path().parent_path().filename() != "serial-base")
            return driver.filename().string();
    }
    return {};
}

bool IsBluetoothTty(const std::string& ttyName) {
    return ttyName.rfind("rfcomm", 0) == 0;
}

// Map kind of a port and the width of its number.
std::pair<std::string, int> MapKind(const TComPortNode& node, const std::string& driver) {
    if (IsBluetoothTty(node.TtyName)) return {"BthModem", 1};
    static const std::map<std::string, std::pair<std::string, int>> kinds{
        {"ftdi_sio", {"VCP", 1}},      {"cp210x", {"Silabser", 1}}, {"cdc_acm", {"USBSER", 3}},
        {"serial8250", {"Serial", 1}}, {"serial", {"Serial", 1}},   {"pl2303", {"ProlificSerial", 1}},
    };
    if (auto it = kinds.find(driver); it != kinds.end()) return it->second;
    return {driver.empty() ? node.TtyName : driver, 1};
}

std::string Numbered(const std::string& kind, int number, int width) {
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return "\\Device\\" + kind + digits;
}

} // namespace

std::optional<std::vector<TComPortNode>> PresentComPorts() {
    std::error_code ec;
    fs::directory_iterator it(RootPath("sys/class/tty"), ec);
    if (ec) return std::nullopt;
    const auto links = ComLinks();
    std::vector<TComPortNode> nodes;
    for (const auto& entry : it) {
        const auto number = TtyDeviceNumber(entry.path());
        if (!number) continue;
        if (auto link = links.find(*number); link != links.end())
            nodes.push_back({entry.path().filename().string(), link->second});
    }
    std::sort(nodes.begin(), nodes.end(), [](const TComPortNode& a, const TComPortNode& b) {
        return ComNumber(a.PortName) < ComNumber(b.PortName);
    });
    return nodes;
}

TComPortDevice ReadComPortDevice(const TComPortNode& node) {
    TComPortDevice dev;
    dev.PortName = node.PortName;
    const fs::path deviceDir = DeviceDir(node);
    std::string product;
    if (const auto usb = UsbAncestor(deviceDir)) {
        dev.HardwareId = "USB\\VID_" + usb->Vid + "&PID_" + usb->Pid;
        dev.DeviceDesc = usb->Interface.empty() ? "USB Serial Device" : usb->Interface;
        product = usb->Product;
    } else {
        dev.DeviceDesc = IsBluetoothTty(node.TtyName) ? "Bluetooth Serial Port" : "Serial Port";
    }
    const std::string shown = product.empty() ? dev.DeviceDesc : product;
    dev.FriendlyName = shown + " (" + node.PortName + ")";
    return dev;
}

std::optional<std::vector<TSerialMapEntry>> SerialDeviceMap() {
    const auto nodes = PresentComPorts();
    if (!nodes) return std::nullopt;
    std::vector<TSerialMapEntry> map;
    std::map<std::string, int> used;
    for (const TComPortNode& node : *nodes) {
        std::error_code ec;
        const fs::path deviceDir = fs::canonical(TtyDir(node) / "device", ec);
        const auto [kind, width] = MapKind(node, DriverName(ec ? fs::path() : deviceDir));
        map.push_back({Numbered(kind, used[kind]++, width), node.PortName});
    }
    return map;
}

} // namespace platform
