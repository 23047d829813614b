#pragma once
// Fixed values of the programmer protocol and the firmware file that the design leaves to us.
// They must match the programmer units and the firmware files in use: change them only together
// with the units' firmware. Header only, so the simulated unit can share the values (not the code).
#include <cstdint>

// Configuration-block scramble: mask-low = (key low byte XOR A) | 0x80, mask-high = (key high byte
// XOR B) | 0x80.
constexpr uint8_t CfgScrambleA = 0x5A;
constexpr uint8_t CfgScrambleB = 0xC3;

// Every non-zero byte of the firmware file's magic is stored XOR this mask.
constexpr uint8_t FmWrMagicMask = 0x6B;
