#pragma once
// What the two text readers promise, whatever the file: one of their status codes, an address
// range that is empty or ordered, and writes only into the image buffers and the fields the
// reading sets.
#include <cstdint>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FuzzChip.h"
#include "ParseFilVyr.h"

inline void CheckTextReader(TFuzzChip& chip, uint8_t status, uint32_t minAdr, uint32_t maxAdr) {
    fuzz::Check(status == psOk || status == psNoColon || status == psFormatErr || status == psSumErr ||
                status == psOutOfChip);
    fuzz::Check(minAdr <= maxAdr);
    chip.State()
        .Allow(FlashBuf)
        .Allow(EepBuf)
        .Allow(CfgBuf)
        .Allow(FlashMaxAdr)
        .Allow(EepLoaded)
        .Allow(CfgLoaded);
    chip.Check();
}
