/*
 * Undoes the scrambling of a download-start request's configuration payload and runs the unit's
 * checks on it. The key in frame bytes 1 and 2 gives two mask bytes, which are XORed alternately
 * over the payload from frame byte 8. The first 512 plain bytes become Block and the next 512
 * become Copy2, and each copy is then checked on its own.
 */
#include "SimCfgBlock.h"

#include <algorithm>
#include <cstring>

#include "link/ProtocolValues.h"

namespace zqsim {

uint8_t CfgMaskLow(uint16_t key) {
    // The OR with 0x80 sets bit 7 in every mask byte, whatever the key.
    return static_cast<uint8_t>((key & 0xFF) ^ CfgScrambleA) | 0x80;
}
uint8_t CfgMaskHigh(uint16_t key) {
    return static_cast<uint8_t>((key >> 8) ^ CfgScrambleB) | 0x80;
}

namespace {

void CheckCopy(const TCfgBlock& b, bool& chkOk, bool& sumOk) {
    // The frame check covers bytes 0 to 507 against the word at 508, and the byte sum covers 0 to
    // 509 against the word at 510.
    chkOk = FrameCheck(b.data(), 508) == GetU16(&b[508]);
    sumOk = ByteSum16(b.data(), 510) == GetU16(&b[510]);
}

} // namespace

TSimCfgDownload UnscrambleCfg(const TBytes& frame) {
    TSimCfgDownload d;
    // A frame under 3 bytes keeps key 0.
    if (frame.size() >= 3) d.Key = GetU16(&frame[1]);
    const uint8_t lo = CfgMaskLow(d.Key), hi = CfgMaskHigh(d.Key);
    uint8_t plain[1024] = {};
    // For example, a 100-byte frame yields 92 payload bytes, and the rest of plain stays zero.
    const size_t avail = frame.size() > 8 ? std::min<size_t>(frame.size() - 8, 1024) : 0;
    for (size_t i = 0; i < avail; ++i)
        plain[i] = frame[8 + i] ^ (i % 2 == 0 ? lo : hi);
    std::memcpy(d.Block.data(), plain, 512);
    std::memcpy(d.Copy2.data(), plain + 512, 512);
    d.MagicOk = std::memcmp(d.Block.data(), "KRVD", 4) == 0;
    d.CopiesEqual = d.Block == d.Copy2;
    CheckCopy(d.Block, d.Chk1Ok, d.Sum1Ok);
    CheckCopy(d.Copy2, d.Chk2Ok, d.Sum2Ok);
    return d;
}

} // namespace zqsim
