#pragma once
// A read-only copy of an image, for a view that must keep showing the bytes it was filled with.
// A large copy gets pages of its own, mapped and made present in one step (as one huge page where
// the system grants one): copying 2 MiB into fresh memory page by page costs 512 page faults, which
// take longer than the copy itself.
#include <cstddef>
#include <cstdint>

class TImageCopy {
  public:
    TImageCopy(const uint8_t* bytes, size_t length);
    ~TImageCopy();
    TImageCopy(const TImageCopy&) = delete;
    TImageCopy& operator=(const TImageCopy&) = delete;

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    uint8_t operator[](size_t i) const { return data_[i]; }

  private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0; // bytes mapped for the copy; 0 when it lives on the heap
};
