/*
 * Builds a 256-entry CRC-16 table at compile time, then folds each input byte into the running CRC
 * with one table lookup.
 */
#include "Crc16.h"

#include <array>

namespace {
constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> t{};
    for (unsigned n = 0; n < 256; ++n) {
        uint16_t v = static_cast<uint16_t>(n << 8);
        for (int i = 0; i < 8; ++i)
            v = static_cast<uint16_t>((v & 0x8000) ? (v << 1) ^ 0x1021 : (v << 1));
        t[n] = v;
    }
    return t;
}
constexpr std::array<uint16_t, 256> Crc16Table = MakeTable();
static_assert(Crc16Table[1] == 0x1021);
} // namespace

uint16_t CalcCrc16Ccitt(const uint8_t* buf, uint16_t init, uint32_t len) {
    uint16_t crc = init;
    for (uint32_t i = 0; i < len; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ Crc16Table[((crc >> 8) ^ buf[i]) & 0xFF]);
    return crc;
}
