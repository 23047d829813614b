// The four exports. Nothing may leave them as an exception: every failure becomes a result code.
#include "TRELVOUSB.h"

#include <filesystem>

#include "CfgPortList.h"
#include "PortRecords.h"
#include "UsbPortList.h"
#include "VidFilter.h"

namespace {

constexpr char DllVersionText[] = "TRELVOUSB v1.0.4";

// Only a regular file counts: a folder of that name is no file, and a pipe would never end.
bool FileExists(const char* path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

extern "C" {

// A null Count is refused like the other bad arguments instead of being written through.
TRELVOUSB_API int32_t LoadComPortsFromConfig(const char* ConfigFile, TComPortInfo* Items, int32_t MaxCount,
                                             int32_t* Count) {
    if (Count) *Count = 0;
    if (!ConfigFile || !Items || MaxCount <= 0 || !Count) return tlCfgBadArgs;
    try {
        if (!FileExists(ConfigFile)) return tlCfgMissing;
        return ReadConfigPorts(ConfigFile, Items, MaxCount, *Count);
    } catch (...) {
        *Count = 0;
        return tlCfgNoPort;
    }
}

TRELVOUSB_API const char* GetDLLVersion(void) {
    return DllVersionText;
}

TRELVOUSB_API int32_t SetVIDPIDFilter(uint8_t Enable, const char* Filter) {
    try {
        SetVidFilter(Enable, Filter);
    } catch (...) {
        // out of memory: the filter keeps its text
    }
    return tlOk;
}

// A null Count is refused like the other bad arguments instead of being written through.
TRELVOUSB_API int32_t EnumComPorts(TComPortInfo* Items, int32_t MaxCount, int32_t* Count) {
    if (!Items || MaxCount <= 0 || !Count) return tlEnumFailed;
    ZeroRecords(Items, MaxCount);
    try {
        const auto n = ListUsbPorts(Items, MaxCount);
        if (!n) return tlEnumFailed;
        *Count = *n;
        return tlOk;
    } catch (...) {
        ZeroRecords(Items, MaxCount);
        return tlEnumFailed;
    }
}

} // extern "C"
