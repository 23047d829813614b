#pragma once
// The chip an object-file input runs on: its first byte picks one of a few area layouts
// (representative chips and layouts whose areas end where their buffers or the address space end);
// the rest is the file's content. The shared state is snapshot once the chip is set up; a target
// allows the fields its reader may change, and Check() traps when anything else changed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"

class TFuzzChip {
  public:
    TFuzzChip(const uint8_t* data, size_t size);
    ~TFuzzChip();
    std::string_view Content() const { return Rest; }
    fuzz::TStateSnapshot& State() { return Snapshot; }
    void Check() const { fuzz::Check(Snapshot.Unchanged()); }

  private:
    std::string_view Rest;
    fuzz::TStateSnapshot Snapshot;
};
