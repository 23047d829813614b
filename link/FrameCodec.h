#pragma once
// The byte routines under the programmer protocol: the frame check, two plain byte sums and the
// line framing (0xC0 delimiters, 0xDB escapes). No state, no allocation.
#include <cstdint>

#include "DevResult.h"

constexpr uint8_t FrameEnd = 0xC0; // opens and closes every frame on the line

// Index ranges are inclusive. CalcFrmChk16 and CalcSum16 give 0 when last < first or either index
// is above 0xFFFFFF; CalcAcc32 only when last < first.
uint16_t CalcFrmChk16(const uint8_t* buf, uint32_t first, uint32_t last);
uint32_t CalcAcc32(const uint8_t* buf, uint32_t first, uint32_t last);
uint16_t CalcSum16(const uint8_t* buf, uint32_t first, uint32_t last);

// Writes the line form of count (>= 1) bytes: C0, escaped bytes, C0, then five FF filler bytes.
// The destination must hold 2 * count + 7 bytes. Returns the number of bytes written.
uint16_t SlipEncFrame(const uint8_t* src, uint8_t* dst, uint16_t count);

// Takes the first frame out of rx[0 .. rxLen-1]. On entry decLen is the capacity of dst; on return
// it is the decoded length (0 on failure). A complete frame, a badly escaped one and one that does
// not fit into dst are removed from rx (the rest moves to the front, rxLen shrinks); a frame still
// waiting for its closing delimiter stays. Returns drOk, or drPacketErr for an incomplete, badly
// escaped, oversized or shorter-than-header frame.
uint8_t SlipDecFrame(uint8_t* rx, uint8_t* dst, uint16_t& decLen, uint16_t& rxLen);

// Checks a decoded reply of len bytes: drFrameChkErr when its last two bytes are not the frame
// check of the rest; otherwise the unit's result byte when the payload length field says 1, else
// drOk. A frame too short to hold its header (or, for a one-byte reply, its result byte) gives
// drPacketErr.
uint8_t ChkRxFrame(const uint8_t* frame, uint16_t len);
