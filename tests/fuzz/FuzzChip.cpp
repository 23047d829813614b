/*
 * Prepares the chip for one fuzz input: clears the shared state, fills the buffers with marker
 * bytes, takes an area layout chosen by the first input byte and snapshots the state, so that a
 * target can later check that only the fields it allows have changed.
 */
#include "FuzzChip.h"

#include "DefFlags.h"
#include "DefGlobals.h"

namespace {

struct TLayout {
    uint16_t FlashSizeKB;
    uint32_t FlashEndAdr;
    uint32_t EepStartAdr, EepEndAdr;
    uint16_t EepSize;
    uint32_t CfgStartAdr, CfgEndAdr;
};

constexpr TLayout Layouts[] = {
    {384, 0x5FFFF, 0xA0000000, 0xA0001FFF, 8192, 0x1FFFFC00, 0x1FFFFCFF},     // EEP, CFG and code flash
    {256, 0x3FFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x1FFFFC00, 0x1FFFFCFF},        // no EEP area
    {256, 0x3FFFF, 0x1FFFE600, 0x1FFFF9FF, 5120, 0x1FFFE400, 0x1FFFE4FF},     // EEP just below CFG
    {2048, 0x1FFFFF, 0xFFFF0000, 0xFFFFFFFF, 0xFFFF, 0x1FFFF000, 0x1FFFFFFF}, // areas as large as buffers
    {2048, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF},    // code flash to the top
};

// Receives the log through LogMemo while a chip exists.
fuzz::TCountMemo Memo;

} // namespace

TFuzzChip::TFuzzChip(const uint8_t* data, size_t size) {
    ResetSharedState();
    fuzz::ScribbleBuffers();
    // An empty input takes layout 0 and gives empty content.
    const uint8_t pick = size ? data[0] : 0;
    Rest = size ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string_view();
    const TLayout& chosen = Layouts[pick % (sizeof Layouts / sizeof Layouts[0])];
    FlashSizeKB = chosen.FlashSizeKB;
    FlashEndAdr = chosen.FlashEndAdr;
    EepStartAdr = chosen.EepStartAdr;
    EepEndAdr = chosen.EepEndAdr;
    EepSize = chosen.EepSize;
    CfgStartAdr = chosen.CfgStartAdr;
    CfgEndAdr = chosen.CfgEndAdr;
    CfgSize = 512;
    LogMemo = &Memo;
    // Taken last, so the layout just set becomes part of the baseline.
    Snapshot.Take();
}

TFuzzChip::~TFuzzChip() {
    // Detached so that the log no longer reaches a memo outside a run.
    LogMemo = nullptr;
}
