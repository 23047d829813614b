#include "UsbPortList.h"

#include <exception>

#include "ComPortEnum.h"
#include "PortRecords.h"
#include "SerialTty.h"
#include "UsbId.h"
#include "VidFilter.h"

namespace {

bool BeginsWithCom(const std::string& name) {
    return UpperAscii(name).rfind("COM", 0) == 0;
}

// The record texts of a port that is listed: a USB device with both IDs, no Bluetooth link, a
// VID the filter accepts, and a port free to open.
std::optional<TPortTexts> ListedPort(const platform::TComPortNode& node) {
    const platform::TComPortDevice dev = platform::ReadComPortDevice(node);
    TPortTexts port;
    port.PortName = PortNameOfFriendlyName(dev.FriendlyName);
    if (port.PortName.empty()) port.PortName = dev.PortName;
    if (!BeginsWithCom(port.PortName)) return std::nullopt;
    if (IsBluetoothPort(dev.HardwareId, dev.FriendlyName, dev.DeviceDesc)) return std::nullopt;
    if (!ParseVidPid(dev.HardwareId, port.Vid, port.Pid) || !MatchVidFilter(port.Vid)) return std::nullopt;
    if (!platform::ExclusiveOpenTest(port.PortName)) return std::nullopt;
    port.FriendlyName = dev.FriendlyName;
    port.HardwareId = dev.HardwareId;
    VendorNameOfVid(port.Vid, port.Manufacturer);
    return port;
}

} // namespace

std::optional<int32_t> ListUsbPorts(TComPortInfo* items, int32_t maxCount) {
    const auto nodes = platform::PresentComPorts();
    if (!nodes) return std::nullopt;
    int32_t n = 0;
    for (const platform::TComPortNode& node : *nodes) {
        if (n >= maxCount) break;
        std::optional<TPortTexts> port;
        try {
            port = ListedPort(node);
        } catch (const std::exception&) {
            continue; // a device tree that cannot be followed hides only that port
        }
        if (port) FillRecord(items[n++], *port);
    }
    return n;
}
