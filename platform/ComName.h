#pragma once
// COM names ("COM3") and the device root they resolve under.
//
// A COM name is "COM" and 1 to 3 decimal digits, nothing else. It resolves only to the link
// <root>/dev/COMn, where the device root is "/" unless the environment variable ZQ_DEVICE_ROOT
// names another folder (read at every call, so tests can build a root in a temp folder). Any
// other text resolves to nothing, so a name read from a file can never open another file or device.
#include <string>

namespace platform {

std::string DeviceRoot();

bool IsComName(const std::string& name);

// "<root>/dev/COMn", or "" when the name is no COM name.
std::string ResolveComName(const std::string& name);

} // namespace platform
