#pragma once
// What the port-listing library promises of the records it hands back: count records written,
// each valid with NUL-terminated texts zero-filled behind their ends, the rest of the caller's
// records zero, and nothing written behind the count it was given (the guard records of 0xAB).
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "TRELVOUSB.h"

namespace fuzz {

constexpr int32_t PortRecordSlots = 5;
constexpr uint8_t PortRecordGuard = 0xAB;

template <size_t N> void CheckRecordText(const char (&field)[N]) {
    const size_t len = ::strnlen(field, N);
    Check(len < N);
    for (size_t i = len; i < N; ++i)
        Check(field[i] == 0);
}

inline void CheckRecordTexts(const TComPortInfo& rec) {
    CheckRecordText(rec.PortName);
    CheckRecordText(rec.FriendlyName);
    CheckRecordText(rec.Vid);
    CheckRecordText(rec.Pid);
    CheckRecordText(rec.Manufacturer);
    CheckRecordText(rec.HardwareId);
    Check(rec.Valid == 1);
}

// recs has PortRecordSlots records, all PortRecordGuard before the call that was given `given`.
inline void CheckUnusedRecords(const TComPortInfo* recs, int32_t count, int32_t given) {
    const auto* rest = reinterpret_cast<const unsigned char*>(recs + count);
    for (size_t i = 0; i < static_cast<size_t>(given - count) * sizeof(TComPortInfo); ++i)
        Check(rest[i] == 0);
    const auto* guard = reinterpret_cast<const unsigned char*>(recs + given);
    for (size_t i = 0; i < static_cast<size_t>(PortRecordSlots - given) * sizeof(TComPortInfo); ++i)
        Check(guard[i] == PortRecordGuard);
}

} // namespace fuzz
