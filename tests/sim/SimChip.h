#pragma once
// The target chip behind a simulated unit: code flash, data flash and option bytes.
// Flash semantics: erase sets every byte to 0xFF; programming can only clear bits (new = old AND
// data), so programming over a byte that is not blank leaves a difference that verification shows.
#include <cstdint>
#include <vector>

#include "SimCodec.h"

namespace zqsim {

constexpr uint32_t SimDataFlashBytes = 0x10000;
constexpr uint32_t SimOptionBytes = 0x1000;

enum class TSimArea : uint8_t { Code, Data, Option };

class TSimChip {
  public:
    explicit TSimChip(uint32_t codeFlashBytes);

    // Blank when the code flash and the first dataBytes of the data flash read 0xFF.
    bool IsBlank(uint32_t dataBytes) const;
    // Erases both flash areas and lifts the read-out protection; option bytes stay.
    void Erase();
    // Programs bytes at an offset of an area; bytes beyond the area are dropped.
    void Program(TSimArea area, uint32_t offset, const uint8_t* p, size_t n);
    // Overwrites bytes (tests set a chip's contents with it; no AND).
    void Set(TSimArea area, uint32_t offset, const TBytes& bytes);
    // n bytes from an offset; bytes beyond the area read 0xFF.
    TBytes Read(TSimArea area, uint32_t offset, size_t n) const;

    bool ReadProtected = false;

  private:
    std::vector<uint8_t>& AreaOf(TSimArea a);
    const std::vector<uint8_t>& AreaOf(TSimArea a) const;

    std::vector<uint8_t> code_, data_, option_;
};

} // namespace zqsim
