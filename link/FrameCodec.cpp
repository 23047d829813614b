/*
 * Computes the frame check and byte sums over inclusive index ranges, and converts frames between
 * raw bytes and their line form, where 0xC0 delimits and 0xDB escapes. Decoding takes the first
 * frame out of a receive buffer, and ChkRxFrame then checks the decoded reply.
 */
#include "FrameCodec.h"

#include <cstring>

namespace {
constexpr uint8_t FrameEsc = 0xDB;
constexpr uint8_t EscEnd = 0xDC;
constexpr uint8_t EscEsc = 0xDD;
constexpr uint32_t MaxSumIndex = 0xFFFFFF;
constexpr uint16_t FrameHeaderLen = 8;

bool SumRangeValid(uint32_t first, uint32_t last) {
    return first <= MaxSumIndex && last <= MaxSumIndex && last >= first;
}

// Drops rx[0 .. count-1]; the rest moves to the front.
void DropFront(uint8_t* rx, uint16_t& rxLen, uint16_t count) {
    if (count < rxLen) std::memmove(rx, rx + count, rxLen - count);
    rxLen = count < rxLen ? rxLen - count : 0;
}
} // namespace

uint16_t CalcFrmChk16(const uint8_t* buf, uint32_t first, uint32_t last) {
    if (!SumRangeValid(first, last)) return 0;
    uint16_t c = 0;
    for (uint32_t i = first; i <= last; ++i) {
        const uint16_t odd = c & 1;
        // Shifts right, folds in the byte and, when the low bit fell out, 0x4A12: byte 0x01 gives
        // 0x0001, then byte 0x00 gives 0x4A12.
        c = static_cast<uint16_t>((c >> 1) ^ buf[i] ^ (odd ? 0x4A12 : 0));
    }
    return c;
}

uint32_t CalcAcc32(const uint8_t* buf, uint32_t first, uint32_t last) {
    if (last < first) return 0;
    uint32_t sum = 0;
    // Breaking at last instead of testing i <= last lets a range ending at 0xFFFFFFFF terminate.
    for (uint32_t i = first;; ++i) {
        sum += buf[i];
        if (i == last) break;
    }
    return sum;
}

uint16_t CalcSum16(const uint8_t* buf, uint32_t first, uint32_t last) {
    if (!SumRangeValid(first, last)) return 0;
    // Keeps the low 16 bits of the sum: 300 bytes of 0xFF sum to 76500 (0x12AD4), giving 0x2AD4.
    return static_cast<uint16_t>(CalcAcc32(buf, first, last));
}

uint16_t SlipEncFrame(const uint8_t* src, uint8_t* dst, uint16_t count) {
    uint16_t p = 0;
    dst[p++] = FrameEnd;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t b = src[i];
        if (b == FrameEnd) {
            dst[p++] = FrameEsc;
            dst[p++] = EscEnd;
        } else if (b == FrameEsc) {
            dst[p++] = FrameEsc;
            dst[p++] = EscEsc;
        } else {
            dst[p++] = b;
        }
    }
    dst[p++] = FrameEnd;
    // Worst case: every byte escaped into two, plus two delimiters and five filler bytes, 2 *
    // count + 7.
    for (int i = 0; i < 5; ++i)
        dst[p++] = 0xFF;
    return p;
}

uint8_t SlipDecFrame(uint8_t* rx, uint8_t* dst, uint16_t& decLen, uint16_t& rxLen) {
    const uint16_t capacity = decLen;
    decLen = 0;
    uint16_t p = 0;
    while (p < rxLen && rx[p] != FrameEnd)
        ++p;
    // With no delimiter at all, rx is left untouched.
    if (p >= rxLen) return drPacketErr;
    ++p;
    // A single extra delimiter, as when one frame's end is directly followed by the next frame's
    // start, is skipped.
    if (p < rxLen && rx[p] == FrameEnd) ++p;
    uint16_t written = 0;
    bool escaped = false;
    for (; p < rxLen; ++p) {
        uint8_t b = rx[p];
        if (b == FrameEnd) {
            DropFront(rx, rxLen, static_cast<uint16_t>(p + 1));
            decLen = written;
            return written < FrameHeaderLen ? drPacketErr : drOk;
        }
        if (escaped) {
            escaped = false;
            // An escape must be followed by EscEnd or EscEsc; anything else ends the frame as bad.
            if (b != EscEnd && b != EscEsc) break;
            b = b == EscEnd ? FrameEnd : FrameEsc;
        } else if (b == FrameEsc) {
            escaped = true;
            continue;
        }
        if (written >= capacity) break;
        dst[written++] = b;
    }
    if (p >= rxLen) return drPacketErr; // no closing delimiter yet
    // Bad escape or no room: the frame is lost; what follows it may still be a frame.
    if (p + 1 < rxLen) DropFront(rx, rxLen, static_cast<uint16_t>(p + 1));
    return drPacketErr;
}

uint8_t ChkRxFrame(const uint8_t* frame, uint16_t len) {
    if (len < FrameHeaderLen) return drPacketErr;
    const uint16_t payloadLen = static_cast<uint16_t>(frame[6] | frame[7] << 8);
    const uint16_t stored = static_cast<uint16_t>(frame[len - 2] | frame[len - 1] << 8);
    // len is at least 8 here, so len - 3 cannot wrap.
    if (CalcFrmChk16(frame, 0, len - 3u) != stored) return drFrameChkErr;
    if (payloadLen != 1) return drOk;
    // The result byte must lie in front of the check word.
    return len >= FrameHeaderLen + 3 ? frame[FrameHeaderLen] : static_cast<uint8_t>(drPacketErr);
}
