/*
 * Parses the fuzz content as S-record text, traps on any status but the four listed, then checks
 * for writes outside buffers.
 */
#include "FuzzChip.h"
#include "ParseFilVyr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzChip chip(data, size);
    uint32_t minAdr = 0, maxAdr = 0, sum = 0;
    const uint8_t status = ParseSRecText(chip.Content(), minAdr, maxAdr, sum);
    if (status != psOk && status != psFormatErr && status != psSumErr && status != psOutOfChip)
        __builtin_trap();
    chip.Check();
    return 0;
}
