#pragma once
// The one-byte masks of the project file's text fields and section tags. They must match the
// project files in use: a file written with other masks reads as "Not Valid" or "Corrupted".
#include <cstdint>

constexpr uint8_t PrjTextMask = 0x5C; // model name, chip name, object file name
constexpr uint8_t PrjCfgTagMask = 0x3A;
constexpr uint8_t PrjMfmTagMask = 0x6B;
constexpr uint8_t PrjEepTagMask = 0x27;

// The programmer model this edition writes.
constexpr uint8_t PrjModelCodeZQ100 = 74;
