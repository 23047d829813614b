/*
 * Checks CalcCrc16Ccitt, which takes bytes, a start value and a count. It must give the known
 * check value for the ASCII digits 1 to 9, return the start value unchanged for zero bytes, and
 * give the same result when one call's output seeds the next call as when the bytes are run in a
 * single pass.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Crc16.h"

namespace {
// Views the characters of a C string as the unsigned bytes the CRC function takes, without copying
// them.
const uint8_t* Bytes(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}
} // namespace

TEST(Crc16Ccitt, MatchesThePublishedCheckValueAndReturnsInitForNoData) {
    EXPECT_EQ(CalcCrc16Ccitt(Bytes("123456789"), 0xFFFF, 9), 0x29B1);
    EXPECT_EQ(CalcCrc16Ccitt(nullptr, 0xFFFF, 0), 0xFFFF);
    EXPECT_EQ(CalcCrc16Ccitt(nullptr, 0x1234, 0), 0x1234);
}

TEST(Crc16Ccitt, AContinuedCrcEqualsTheCrcOfTheConcatenation) {
    const char* whole = "The quick brown fox jumps over the lazy dog";
    const uint32_t len = static_cast<uint32_t>(std::strlen(whole));
    // The cuts at 0 and at len leave one of the two calls with zero bytes, so the empty-input path
    // is exercised inside the chaining as well.
    for (uint32_t cut : {0u, 1u, 7u, 20u, len}) {
        uint16_t first = CalcCrc16Ccitt(Bytes(whole), 0xFFFF, cut);
        EXPECT_EQ(CalcCrc16Ccitt(Bytes(whole) + cut, first, len - cut),
                  CalcCrc16Ccitt(Bytes(whole), 0xFFFF, len))
            << cut;
    }
}
