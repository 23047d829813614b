#pragma once
// The present COM ports, found in sys/class/tty under the device root (see ComName.h): every tty
// that a dev/COMn link under the root points to (matched by device number) is one COM port.
// Tests give a fake tree: sys/class/tty/<tty>/dev holding "major:minor", a `device` link into a
// device folder, USB devices as the first folder above it with idVendor and idProduct.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One COM port of the set: its tty and its COM link name (the lowest when several links point to
// the same tty).
struct TComPortNode {
    std::string TtyName;
    std::string PortName;
};

// Ordered by the COM number; nullopt when sys/class/tty cannot be read.
std::optional<std::vector<TComPortNode>> PresentComPorts();

struct TComPortDevice {
    // The USB `product` text, else the description, and " (COMn)".
    std::string FriendlyName;
    // USB: the interface's `interface` text, else "USB Serial Device"; Bluetooth (rfcomm):
    // "Bluetooth Serial Port"; others: "Serial Port".
    std::string DeviceDesc;
    // USB: "USB\VID_XXXX&PID_YYYY" in upper-case hex; others "".
    std::string HardwareId;
    std::string PortName;
};

// The properties of one port. A device tree that cannot be followed (a link loop, an unreadable
// folder) raises std::filesystem::filesystem_error.
TComPortDevice ReadComPortDevice(const TComPortNode& node);

// The serial device map: one entry per COM port, named after its tty driver ("\Device\VCP0" for
// ftdi_sio, "\Device\Silabser0" for cp210x, "\Device\USBSER000" for cdc_acm, "\Device\Serial0" for
// the 8250 drivers, "\Device\ProlificSerial0" for pl2303, "\Device\BthModem0" for rfcomm, else
// "\Device\<driver or tty><n>"), numbered per kind in COM-number order. nullopt when
// sys/class/tty cannot be read.
struct TSerialMapEntry {
    std::string ValueName;
    std::string Port;
};
std::optional<std::vector<TSerialMapEntry>> SerialDeviceMap();

} // namespace platform
