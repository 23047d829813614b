#pragma once
// The process-wide VID filter of the port enumeration: on, accepting "0403;10C4;1A86", from the
// library's load on.
#include <cstdint>
#include <string>

// Enable 0 or an empty filter lets every VID pass; a null filter is the empty one.
void SetVidFilter(uint8_t enable, const char* filter);

// True when the filter is off or empty, or one of its items equals the upper-cased VID. Items are
// compared with the VID alone, so a VID:PID item never matches.
bool MatchVidFilter(const std::string& Vid);
