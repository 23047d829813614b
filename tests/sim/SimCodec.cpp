/*
 * Implements the unit's side of the wire format: a shifting 16-bit check, a plain byte sum,
 * little-endian field access, and escaping into a 0xC0-delimited line form. Replies are built with
 * AppendCheck and then EncodeFrame. Received chunks go to TFrameCutter::Feed, then Next is called
 * until it returns nothing, and CheckMatches tests each unescaped frame.
 */
#include "SimCodec.h"

namespace zqsim {

// Each byte shifts the check right once, and the constant is xor-ed in only when the bit shifted
// out was set. An empty range yields 0.
uint16_t FrameCheck(const uint8_t* p, size_t n) {
    uint16_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool odd = (c & 1) != 0;
        c = static_cast<uint16_t>((c >> 1) ^ p[i] ^ (odd ? 0x4A12 : 0));
    }
    return c;
}

// Wraps modulo 65536: 258 bytes of 0xFF sum to 254, which is 65790 minus 65536.
uint16_t ByteSum16(const uint8_t* p, size_t n) {
    uint16_t s = 0;
    for (size_t i = 0; i < n; ++i)
        s = static_cast<uint16_t>(s + p[i]);
    return s;
}

uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t GetU32(const uint8_t* p) {
    return GetU16(p) | (static_cast<uint32_t>(GetU16(p + 2)) << 16);
}

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
    PutU16(p, static_cast<uint16_t>(v));
    PutU16(p + 2, static_cast<uint16_t>(v >> 16));
}

void AppendCheck(TBytes& frame) {
    const uint16_t c = FrameCheck(frame);
    frame.push_back(static_cast<uint8_t>(c));
    frame.push_back(static_cast<uint8_t>(c >> 8));
}

bool CheckMatches(const TBytes& frame) {
    // Fewer than two bytes cannot hold a check. Exactly two bytes match only when both are zero,
    // the check of an empty range.
    if (frame.size() < 2) return false;
    const size_t n = frame.size() - 2;
    return FrameCheck(frame.data(), n) == GetU16(frame.data() + n);
}

TBytes EncodeFrame(const TBytes& frame) {
    TBytes out;
    out.reserve(frame.size() * 2 + 2);
    out.push_back(FrameEnd);
    for (uint8_t b : frame) {
        if (b == FrameEnd || b == FrameEsc) {
            out.push_back(FrameEsc);
            out.push_back(b == FrameEnd ? EscEnd : EscEsc);
        } else {
            out.push_back(b);
        }
    }
    out.push_back(FrameEnd);
    return out;
}

void TFrameCutter::Feed(const uint8_t* p, size_t n) {
    // Bytes before pos_ are already consumed, so they are dropped before appending. This keeps the
    // buffer from growing with every chunk and resets pos_ to the start.
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
    buf_.insert(buf_.end(), p, p + n);
}

std::optional<TCutFrame> TFrameCutter::Next() {
    for (;;) {
        size_t open = pos_;
        while (open < buf_.size() && buf_[open] != FrameEnd)
            ++open;
        if (open >= buf_.size()) {
            pos_ = buf_.size(); // nothing but filler: drop it
            return std::nullopt;
        }
        size_t close = open + 1;
        while (close < buf_.size() && buf_[close] != FrameEnd)
            ++close;
        if (close >= buf_.size()) {
            pos_ = open; // an unfinished frame waits for more bytes
            return std::nullopt;
        }
        if (close == open + 1) {
            pos_ = close; // a doubled delimiter: the second may open the frame
            continue;
        }
        TCutFrame f;
        bool esc = false;
        // Unescaping stops at the first bad escape; the frame is still returned, marked, with the
        // bytes unescaped so far.
        for (size_t i = open + 1; i < close && !f.BadEscape; ++i) {
            const uint8_t b = buf_[i];
            if (esc) {
                esc = false;
                if (b == EscEnd || b == EscEsc)
                    f.Bytes.push_back(b == EscEnd ? FrameEnd : FrameEsc);
                else
                    f.BadEscape = true;
            } else if (b == FrameEsc) {
                esc = true;
            } else {
                f.Bytes.push_back(b);
            }
        }
        // A frame whose last byte is an escape has nothing to unescape, so it is marked bad too.
        if (esc) f.BadEscape = true;
        // The closing 0xC0 is consumed. With C0 a C0 b C0, b is skipped as filler, while C0 a C0
        // C0 b C0 yields both frames.
        pos_ = close + 1;
        return f;
    }
}

} // namespace zqsim
