#pragma once
// The unit's own frame codec: checks, byte sums, escaping and cutting of frames on the line.
// Written apart from the program's codec on purpose, so that a fault in one shows against the other.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zqsim {

using TBytes = std::vector<uint8_t>;

constexpr uint8_t FrameEnd = 0xC0;
constexpr uint8_t FrameEsc = 0xDB;
constexpr uint8_t EscEnd = 0xDC;
constexpr uint8_t EscEsc = 0xDD;

// The protocol's 16-bit frame check: one right shift per byte, 0x4A12 folded in when the low bit
// falls out, the byte xor-ed into the low eight bits.
uint16_t FrameCheck(const uint8_t* p, size_t n);
inline uint16_t FrameCheck(const TBytes& b) {
    return FrameCheck(b.data(), b.size());
}
uint16_t ByteSum16(const uint8_t* p, size_t n);

uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);

// Appends the frame check of all bytes so far, low byte first.
void AppendCheck(TBytes& frame);
// True when the last two bytes are the frame check of the bytes before them.
bool CheckMatches(const TBytes& frame);

// The line form of a frame: 0xC0, the escaped bytes, 0xC0 (no trailing filler).
TBytes EncodeFrame(const TBytes& frame);

// One frame cut from the line: its unescaped bytes, or a bad-escape mark.
struct TCutFrame {
    TBytes Bytes;
    bool BadEscape = false;
};

// Cuts frames out of a byte stream fed in chunks cut anywhere. Bytes outside delimiters are
// skipped; several 0xC0 in a row count as one delimiter.
class TFrameCutter {
  public:
    void Feed(const uint8_t* p, size_t n);
    std::optional<TCutFrame> Next();
    size_t Pending() const { return buf_.size() - pos_; }
    void Drop() {
        buf_.clear();
        pos_ = 0;
    }

  private:
    TBytes buf_;
    size_t pos_ = 0;
};

} // namespace zqsim
