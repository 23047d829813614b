#pragma once
// The one program-wide pseudo-random generator. Every random value of the program (block fillers,
// scramble and frame keys, project-file fillers) is drawn from it, each call the next value.
#include <cstdint>

// A value 0..range-1 (0 when range is 0).
uint32_t RandomBelow(uint32_t range);
// Seeds from the time of day (done once at program start).
void Randomize();
// Tests fix the sequence.
void SetRandSeed(uint32_t seed);
