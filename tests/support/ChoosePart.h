#pragma once
// A part chosen as the chip dialog and the command line choose it: its series, flash size,
// whole-chip page count, default option bytes and chip settings in the shared record.
#include <cstdint>
#include <string>

#include "DefGlobals.h"
#include "FM33xChipSet.h"

inline void ChoosePart(const std::string& part) {
    ChipName = part;
    ChipSelected = 1;
    SetChipSeries(part);
    FlashSizeKB = GetFlashSizeKB(part);
    FlashPageCnt = static_cast<uint16_t>(FlashSizeKB * 4);
    InitOpbDefaults();
    SetChipDefaults();
}
