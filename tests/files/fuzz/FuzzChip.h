#pragma once
// The chip a fuzz input runs on: its first byte picks one of a few area layouts (representative
// chips and layouts whose areas end where their buffers or the address space end); the rest is the
// file's content. After the run, Check() aborts when a reader wrote outside its buffers.
#include <cstddef>
#include <cstdint>
#include <string_view>

class TFuzzChip {
  public:
    TFuzzChip(const uint8_t* data, size_t size);
    ~TFuzzChip();
    std::string_view Content() const { return Rest; }
    void Check() const;

  private:
    std::string_view Rest;
};
