#include "ImageCopy.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; an older kernel refuses it and the copy faults the pages in
#endif

namespace {

constexpr size_t HugePage = size_t{2} << 20;
constexpr size_t MappedFrom = 256 * 1024; // smaller copies come from the heap

// length bytes, present and writable, or nullptr; mapped gets the span. An image of a huge page or
// more starts on a huge-page boundary, so that the system can give it huge pages; a smaller one
// would waste most of one.
uint8_t* MapPresent(size_t length, size_t& mapped) {
    const bool huge = length >= HugePage;
    const size_t unit = huge ? HugePage : static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t span = (length + unit - 1) / unit * unit;
    const size_t room = huge ? span + HugePage : span; // room to find the boundary in
    void* p = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* first = static_cast<uint8_t*>(p);
    uint8_t* start = first;
    if (huge) {
        start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(first) + HugePage - 1) &
                                           ~static_cast<uintptr_t>(HugePage - 1));
        if (start > first) ::munmap(first, static_cast<size_t>(start - first));
        uint8_t* const end = first + room;
        if (end > start + span) ::munmap(start + span, static_cast<size_t>(end - (start + span)));
        ::madvise(start, span, MADV_HUGEPAGE); // a hint: refused or not granted, small pages serve
    }
    ::madvise(start, length, MADV_POPULATE_WRITE);
    mapped = span;
    return start;
}

} // namespace

TImageCopy::TImageCopy(const uint8_t* bytes, size_t length) : size_(length) {
    if (length == 0) return;
    if (length >= MappedFrom) data_ = MapPresent(length, mapped_);
    if (!data_) {
        mapped_ = 0;
        data_ = new uint8_t[length];
    }
    std::memcpy(data_, bytes, length);
}

TImageCopy::~TImageCopy() {
    if (mapped_ != 0)
        ::munmap(data_, mapped_);
    else
        delete[] data_;
}
