/*
 * Decodes a 64-byte parameter block at fixed little-endian offsets and finds it in a decoded
 * request after the 8 header bytes. It also makes byte runs dense in delimiters and escapes for
 * line-length tests.
 */
#include "SimParamBlock.h"

namespace zqsim {

TSimParamBlock ParamBlockAt(const uint8_t* p) {
    TSimParamBlock b{};
    b.Model = p[3];
    b.Series = p[4];
    b.Part = p[5];
    b.Random = p[6];
    b.AutoStartEn = p[7];
    b.Arg = GetU16(p + 10);
    b.EepStartAdr = GetU32(p + 16);
    b.FlashPageCnt = GetU16(p + 20);
    b.EepSize = GetU16(p + 22);
    b.CfgPageSize = GetU16(p + 24);
    b.CfgSize = GetU16(p + 26);
    b.EepPageSize = GetU16(p + 28);
    b.CfgStartLow = GetU16(p + 30);
    for (size_t i = 0; i < b.CtrlFlags.size(); ++i)
        b.CtrlFlags[i] = p[32 + i];
    b.FlashStartAdr = GetU32(p + 38);
    b.VddOnTime = p[42];
    b.PwDnTime = p[43];
    b.InStbTime = p[44];
    b.OutStbTime = p[46];
    b.FlashChk16 = GetU16(p + 48);
    b.FlashAcc16 = GetU16(p + 50);
    b.EepChk16 = GetU16(p + 52);
    b.EepAcc16 = GetU16(p + 54);
    b.CfgChk16 = GetU16(p + 56);
    b.CfgAcc16 = GetU16(p + 58);
    b.OpbCountCode = p[60];
    b.RtmTime = GetU16(p + 62);
    // RdStartAdr and RdLength reread offsets 48 and 52, so setting either pair shows in the other.
    b.RdStartAdr = GetU32(p + 48);
    b.RdLength = GetU16(p + 52);
    return b;
}

std::optional<TSimParamBlock> ParamBlockOf(const TBytes& frame) {
    // A frame of at least 72 bytes is enough; anything after the block is ignored.
    if (frame.size() < 8 + 64) return std::nullopt;
    return ParamBlockAt(frame.data() + 8);
}

TBytes DenseInFrameBytes(size_t n) {
    TBytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = i % 3 == 0 ? 0xC0 : i % 3 == 1 ? 0xDB : static_cast<uint8_t>(i);
    return b;
}

} // namespace zqsim
