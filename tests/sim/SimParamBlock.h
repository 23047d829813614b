#pragma once
// The 64-byte parameter block of a request, field by field, for tests that check what the
// program sent (read from the unit's copy of a request, not from the program's builder).
#include <array>
#include <cstdint>
#include <optional>

#include "SimCodec.h"

namespace zqsim {

struct TSimParamBlock {
    uint8_t Model, Series, Part, Random, AutoStartEn;
    uint16_t Arg;
    uint32_t EepStartAdr;
    uint16_t FlashPageCnt, EepSize, CfgPageSize, CfgSize, EepPageSize, CfgStartLow;
    std::array<uint8_t, 6> CtrlFlags; // Sn, Prg, Run, Series, Erase, Chip
    uint32_t FlashStartAdr;
    uint8_t VddOnTime, PwDnTime, InStbTime, OutStbTime;
    uint16_t FlashChk16, FlashAcc16, EepChk16, EepAcc16, CfgChk16, CfgAcc16;
    uint8_t OpbCountCode;
    uint16_t RtmTime;
    uint32_t RdStartAdr; // the same bytes as FlashChk16 and FlashAcc16
    uint16_t RdLength;   // the same bytes as EepChk16

    bool operator==(const TSimParamBlock&) const = default;
};

// The block at p (64 bytes).
TSimParamBlock ParamBlockAt(const uint8_t* p);
// The block of a decoded request (it follows the 8 header bytes); none when the frame is too short.
std::optional<TSimParamBlock> ParamBlockOf(const TBytes& frame);

// n bytes of which two in three are 0xC0 or 0xDB, so that their line form nearly doubles.
TBytes DenseInFrameBytes(size_t n);

} // namespace zqsim
