#include "AddressDump.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "DefFlags.h"
#include "DefGlobals.h"

namespace {

constexpr uint16_t BytesPerLine = 16;

void SaveDumpFile(const uint8_t* data, uint16_t len) {
    std::ofstream f(AppDir + "RdAdr.BIN", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), len);
}

std::string DumpLine(uint32_t adr, const uint8_t* bytes, uint16_t n) {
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

void DumpRdSpecAdr(const uint8_t* data, uint16_t len) {
    SaveDumpFile(data, len);
    if (!LogMemo) return;
    LogMemo->AddLine("");
    LogMemo->AddLine("> Read Specific Address data as below: ");
    for (uint32_t r = 0; r * BytesPerLine < len; ++r) {
        const uint32_t at = r * BytesPerLine;
        const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(BytesPerLine, len - at));
        LogMemo->AddLine(DumpLine(RdStartAdr + at, data + at, n));
    }
}
