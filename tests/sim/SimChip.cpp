/*
 * Simulates a chip's memory as three areas (code flash, data flash and option bytes), each filled
 * with 0xFF at the start. Program behaves like flash, where writes can only clear bits, while Set
 * overwrites bytes directly. Program, Set and Read all stop at the end of the area. Erase restores
 * 0xFF to the code and data areas but leaves the option bytes as they are.
 */
#include "SimChip.h"

#include <algorithm>

namespace zqsim {

TSimChip::TSimChip(uint32_t codeFlashBytes)
    : code_(codeFlashBytes, 0xFF), data_(SimDataFlashBytes, 0xFF), option_(SimOptionBytes, 0xFF) {}

std::vector<uint8_t>& TSimChip::AreaOf(TSimArea a) {
    // Any value other than Code or Data selects the option bytes.
    return a == TSimArea::Code ? code_ : a == TSimArea::Data ? data_ : option_;
}

const std::vector<uint8_t>& TSimChip::AreaOf(TSimArea a) const {
    return a == TSimArea::Code ? code_ : a == TSimArea::Data ? data_ : option_;
}

// Only the code area and the first dataBytes of the data area are checked; dataBytes is clamped to
// the area size, and option bytes are ignored.
bool TSimChip::IsBlank(uint32_t dataBytes) const {
    const auto ff = [](uint8_t b) { return b == 0xFF; };
    const size_t d = std::min<size_t>(dataBytes, data_.size());
    return std::all_of(code_.begin(), code_.end(), ff) &&
           std::all_of(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(d), ff);
}

void TSimChip::Erase() {
    std::fill(code_.begin(), code_.end(), 0xFF);
    std::fill(data_.begin(), data_.end(), 0xFF);
    // Erasing also lifts read protection.
    ReadProtected = false;
}

void TSimChip::Program(TSimArea area, uint32_t offset, const uint8_t* p, size_t n) {
    auto& m = AreaOf(area);
    // The AND means, for example, that programming 0x0F over 0xF0 leaves 0x00, and only Erase can
    // set bits back to 1.
    for (size_t i = 0; i < n && offset + i < m.size(); ++i)
        m[offset + i] &= p[i];
}

void TSimChip::Set(TSimArea area, uint32_t offset, const TBytes& bytes) {
    auto& m = AreaOf(area);
    for (size_t i = 0; i < bytes.size() && offset + i < m.size(); ++i)
        m[offset + i] = bytes[i];
}

TBytes TSimChip::Read(TSimArea area, uint32_t offset, size_t n) const {
    const auto& m = AreaOf(area);
    // Bytes past the end of the area read as 0xFF. For example, 4 bytes read at two below the end
    // give 2 stored bytes, then 0xFF, 0xFF.
    TBytes out(n, 0xFF);
    for (size_t i = 0; i < n && offset + i < m.size(); ++i)
        out[i] = m[offset + i];
    return out;
}

} // namespace zqsim
