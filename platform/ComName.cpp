/*
 * Checks COM names and maps them to device paths under a root that the environment can change.
 */
#include "ComName.h"

#include <cstdlib>

namespace platform {

std::string DeviceRoot() {
    const char* env = std::getenv("ZQ_DEVICE_ROOT");
    // An unset or empty variable falls back to /.
    return env && *env ? env : "/";
}

bool IsComName(const std::string& name) {
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return false;
    for (size_t i = 3; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

std::string ResolveComName(const std::string& name) {
    if (!IsComName(name)) return {};
    std::string root = DeviceRoot();
    // Root / gives /dev/COM3, and root /tmp/r gives /tmp/r/dev/COM3; DeviceRoot never returns
    // empty, so back() is valid.
    if (root.back() != '/') root += '/';
    return root + "dev/" + name;
}

} // namespace platform
