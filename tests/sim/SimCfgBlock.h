#pragma once
// The configuration block of a download as the unit takes it: the key from the header, the two
// scrambled copies undone, and the checks a unit makes before it accepts the block.
#include <array>
#include <cstdint>

#include "SimCodec.h"

namespace zqsim {

using TCfgBlock = std::array<uint8_t, 512>;

struct TSimCfgDownload {
    uint16_t Key = 0;
    TCfgBlock Block{}; // first copy, unscrambled
    TCfgBlock Copy2{}; // second copy, unscrambled
    bool MagicOk = false, CopiesEqual = false;
    bool Chk1Ok = false, Sum1Ok = false, Chk2Ok = false, Sum2Ok = false;
    // Accepted by the unit: magic "KRVD", both check words right in both copies, copies equal.
    bool Good() const { return MagicOk && CopiesEqual && Chk1Ok && Sum1Ok && Chk2Ok && Sum2Ok; }
};

// The two mask bytes of a key (low byte for even payload offsets, high byte for odd ones).
uint8_t CfgMaskLow(uint16_t key);
uint8_t CfgMaskHigh(uint16_t key);

// frame: a decoded download-start request with its 1024-byte payload (shorter payloads leave the
// rest of the copies zero and fail the checks).
TSimCfgDownload UnscrambleCfg(const TBytes& frame);

// Block fields the unit uses for stand-alone programming (offsets within the block).
inline bool CfgSnEnabled(const TCfgBlock& b) {
    return b[68] == 0x0F;
}
inline uint16_t CfgSnStep(const TCfgBlock& b) {
    return GetU16(&b[70]);
}
inline uint32_t CfgSnAddr(const TCfgBlock& b) {
    return GetU32(&b[72]);
}
inline bool CfgSnBigEndian(const TCfgBlock& b) {
    return (b[4 + 32] & 0x20) != 0; // SnCfgFlags bit 5
}
inline uint32_t CfgSnStart(const TCfgBlock& b) {
    return GetU32(&b[76]);
}
inline uint16_t CfgFlashPages(const TCfgBlock& b) {
    return GetU16(&b[4 + 20]);
}
inline uint16_t CfgEepSize(const TCfgBlock& b) {
    return GetU16(&b[4 + 22]);
}
inline uint16_t CfgSumWordA(const TCfgBlock& b) {
    return GetU16(&b[80]);
}
inline uint16_t CfgSumWordB(const TCfgBlock& b) {
    return GetU16(&b[82]);
}

} // namespace zqsim
