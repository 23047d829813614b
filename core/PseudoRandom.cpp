#include "PseudoRandom.h"

#include <chrono>

namespace {
// A 32-bit linear congruential generator; the high bits scale the result into the range.
uint32_t g_seed = 0;
} // namespace

uint32_t RandomBelow(uint32_t range) {
    g_seed = g_seed * 0x08088405u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(g_seed) * range) >> 32);
}

void Randomize() {
    g_seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

void SetRandSeed(uint32_t seed) { g_seed = seed; }
