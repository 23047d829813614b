/*
 * Saves the bytes of a specific-address read to a file first, then, when the memo exists, lists
 * them as hex lines labelled with their addresses; the save result is returned either way.
 */
#include "AddressDump.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FileIo.h"
#include "UnitLog.h"

namespace {

constexpr uint16_t BytesPerLine = 16;

bool SaveDumpFile(const uint8_t* data, uint16_t len, uint8_t unit) {
    try {
        TOutFile f(AppDir + "RdAdr.BIN");
        f.Write(data, len);
        f.Close();
        return true;
    } catch (const EInOutError& e) {
        LogUnitMsg(e.what(), unit);
        return false;
    }
}

std::string DumpLine(uint32_t adr, const uint8_t* bytes, uint16_t n) {
    // Holds the 13 characters of the address prefix plus its terminating zero; a byte needs only
    // four.
    char s[16];
    std::snprintf(s, sizeof s, "0x%08X : ", adr);
    std::string line = s;
    for (uint16_t i = 0; i < n; ++i) {
        std::snprintf(s, sizeof s, "%02X ", bytes[i]);
        line += s;
    }
    return line;
}

} // namespace

bool DumpRdSpecAdr(const uint8_t* data, uint16_t len, uint8_t unit) {
    const bool saved = SaveDumpFile(data, len, unit);
    if (!LogMemo) return saved;
    LogMemo->AddLine("");
    LogMemo->AddLine("> Read Specific Address data as below: ");
    // For len 40 the rows start at 0, 16 and 32, and the last holds 8 bytes; len 0 gives only the
    // heading.
    for (uint32_t r = 0; r * BytesPerLine < len; ++r) {
        const uint32_t at = r * BytesPerLine;
        const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(BytesPerLine, len - at));
        LogMemo->AddLine(DumpLine(RdStartAdr + at, data + at, n));
    }
    return saved;
}
