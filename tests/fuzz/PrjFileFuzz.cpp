// Feeds arbitrary bytes to the project reader as a project file's contents; a file it takes is
// applied as the opener would.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "DefGlobals.h"
#include "HdlPrjRdWtRT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetSharedState();
    CmdLinMode = 1;
    if (LoadPrjData(std::span<const uint8_t>(data, size), nullptr) != prOk) return 0;
    ApplyPrjCfgBlk();
    // The reader's bounds must hold for whatever the file claimed.
    if (FlashPageCnt * 256u > FlashBufSize) std::abort();
    return 0;
}
