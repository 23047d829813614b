#include "PortRecords.h"

#include <algorithm>
#include <cstring>

namespace {

// The text up to its first NUL, cut to N - 1 bytes; the zeroed field keeps its terminator and the
// zero tail.
template <size_t N> void CopyField(char (&field)[N], const std::string& text) {
    const size_t len = std::min(text.find('\0'), N - 1);
    std::memcpy(field, text.data(), std::min(len, text.size()));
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
