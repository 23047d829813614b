#include "PortRecords.h"

#include <cstring>
#include <string_view>

#include "UsbId.h"

namespace {

// The text up to its first NUL, cut to at most N - 1 bytes between two UTF-8 characters; the
// zeroed field keeps its terminator and the zero tail.
template <size_t N> void CopyField(char (&field)[N], const std::string& text) {
    const std::string_view upToNul(text.c_str());
    std::memcpy(field, upToNul.data(), Utf8FitLen(upToNul, N - 1));
}

} // namespace

void ZeroRecords(TComPortInfo* items, int32_t count) {
    std::memset(static_cast<void*>(items), 0, sizeof(TComPortInfo) * static_cast<size_t>(count));
}

void FillRecord(TComPortInfo& record, const TPortTexts& texts) {
    CopyField(record.PortName, texts.PortName);
    CopyField(record.FriendlyName, texts.FriendlyName);
    CopyField(record.Vid, texts.Vid);
    CopyField(record.Pid, texts.Pid);
    CopyField(record.Manufacturer, texts.Manufacturer);
    CopyField(record.HardwareId, texts.HardwareId);
    record.Valid = 1;
}
