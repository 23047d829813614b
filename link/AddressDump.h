#pragma once
// The bytes of a read of a chosen address range: the file RdAdr.BIN in AppDir and hex lines in the
// information memo.
#include <cstdint>

// Writes `len` bytes to AppDir + "RdAdr.BIN" (created anew) and shows them, 16 to a line from
// RdStartAdr on, the last line shorter when len is not a multiple of 16. False when the file could
// not be written: the error is logged for the unit, and the bytes are shown all the same.
bool DumpRdSpecAdr(const uint8_t* data, uint16_t len, uint8_t unit);
