#include "VidFilter.h"

#include "UsbId.h"

namespace {

// Only UsbFilterOn and UsbVidFilter are ever set; the product lists stay empty.
TUsbFilter UsbFilter{1, "0403;10C4;1A86", "", ""};

} // namespace

void SetVidFilter(uint8_t enable, const char* filter) {
    UsbFilter.UsbFilterOn = enable;
    UsbFilter.UsbVidFilter = filter ? filter : "";
}

bool MatchVidFilter(const std::string& Vid) {
    return MatchVidPidFilter(UsbFilter, Vid, "");
}
