// The S-record reader over arbitrary text on each chip layout of FuzzChip.
#include "DefFlags.h"
#include "DefGlobals.h"
#include "FuzzChip.h"
#include "ParseFilVyr.h"
#include "TextReaderContract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzChip chip(data, size);
    uint32_t minAdr = 0, maxAdr = 0, sum = 0;
    CheckTextReader(chip, ParseSRecText(chip.Content(), minAdr, maxAdr, sum), minAdr, maxAdr);
    return 0;
}
