/*
 * Gives fuzz targets a snapshot of the shared state, marker fills for the buffers and scratch
 * files. Take copies the two global records byte for byte, AllowBytes records the ranges a reader
 * may change, and Unchanged compares every other byte with the copy. The destructor hands both
 * copies to a spare pool, from which the next Take picks a block of the right size. Scratch files
 * share one temporary folder, made on first use and removed at exit.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "DefFlags.h"
#include "DefGlobals.h"

namespace fuzz {

namespace {

// The bulk copies and compares of the state run unchecked: the sanitizers' own versions of them
// would cost more than the reader under test (the record is some 3 MB).
#define ZQ_UNCHECKED __attribute__((no_sanitize("address", "undefined")))

ZQ_UNCHECKED void CopyBytes(uint8_t* to, const uint8_t* from, size_t n) {
    std::memcpy(to, from, n);
}

ZQ_UNCHECKED bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

ZQ_UNCHECKED void FillBytes(void* at, uint8_t value, size_t n) {
    std::memset(at, value, n);
}

// Copies of the record are reused: a fresh 3 MB block for every input would be paged in anew.
std::vector<std::vector<uint8_t>>& SpareCopies() {
    static std::vector<std::vector<uint8_t>> spare;
    return spare;
}

template <typename T> void CopyOf(const T& record, std::vector<uint8_t>& bytes) {
    // A vector that already has the record's size is overwritten in place. Otherwise a spare of
    // that size is moved in, and only when none exists is fresh memory allocated.
    if (bytes.size() != sizeof record) {
        auto& spare = SpareCopies();
        const auto it =
            std::find_if(spare.begin(), spare.end(), [](auto& c) { return c.size() == sizeof record; });
        if (it != spare.end()) {
            bytes = std::move(*it);
            spare.erase(it);
        } else {
            bytes.resize(sizeof record);
        }
    }
    CopyBytes(bytes.data(), reinterpret_cast<const uint8_t*>(&record), sizeof record);
}

// Whether every byte of record outside the allowed ranges is as in was.
template <typename T>
bool SameOutside(const T& record, const std::vector<uint8_t>& was,
                 const std::vector<std::pair<const uint8_t*, size_t>>& allowed) {
    const auto* base = reinterpret_cast<const uint8_t*>(&record);
    std::vector<std::pair<size_t, size_t>> skips; // [from, to) within the record
    for (const auto& [at, size] : allowed)
        if (at >= base && at < base + sizeof record) skips.emplace_back(at - base, at - base + size);
    // Sorted by start so the walk only moves forward. The max below lets overlaps pass, so [10,20)
    // with [15,30) compares bytes 0..9, then continues from 30.
    std::sort(skips.begin(), skips.end());
    size_t from = 0;
    for (const auto& [skipFrom, skipTo] : skips) {
        // Compares the gap before each skipped range, and fails on the first difference found
        // there.
        if (skipFrom > from && !SameBytes(base + from, was.data() + from, skipFrom - from)) return false;
        from = std::max(from, skipTo);
    }
    return from >= sizeof record || SameBytes(base + from, was.data() + from, sizeof record - from);
}

std::filesystem::path ScratchFolder() {
    static const struct TFolder {
        std::filesystem::path path;
        TFolder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "zqfuzz-XXXXXX").string();
            // mkdtemp replaces the XXXXXX in the buffer, which is why pattern is taken as the path
            // afterwards.
            Check(::mkdtemp(pattern.data()) != nullptr);
            path = pattern;
        }
        ~TFolder() {
            std::error_code ec;
            // The error_code form keeps cleanup at exit from throwing.
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

} // namespace

void TStateSnapshot::Take() {
    CopyOf(DefGlobalsData, globals_);
    CopyOf(DefFlagsData, flags_);
    // Each Take starts a new list of allowed ranges.
    allowed_.clear();
}

TStateSnapshot::~TStateSnapshot() {
    for (std::vector<uint8_t>* copy : {&globals_, &flags_})
        if (!copy->empty()) SpareCopies().push_back(std::move(*copy));
}

TStateSnapshot& TStateSnapshot::AllowBytes(const void* at, size_t size) {
    allowed_.emplace_back(static_cast<const uint8_t*>(at), size);
    return *this;
}

bool TStateSnapshot::Unchanged() const {
    return SameOutside(DefGlobalsData, globals_, allowed_) && SameOutside(DefFlagsData, flags_, allowed_);
}

// Every buffer gets its own byte value, so bytes left in or copied from one buffer can be told
// apart from another's.
void ScribbleBuffers() {
    FillBytes(FlashBuf, 0x5A, sizeof FlashBuf);
    FillBytes(EepBuf, 0x5B, sizeof EepBuf);
    FillBytes(CfgBuf, 0x5C, sizeof CfgBuf);
    FillBytes(CmdBuf, 0x5D, sizeof CmdBuf);
    FillBytes(TxBuf, 0x5E, sizeof TxBuf);
    FillBytes(RxFrameBuf, 0x5F, sizeof RxFrameBuf);
    FillBytes(RxBuf, 0x60, sizeof RxBuf);
    FillBytes(FmWrBuf, 0x61, sizeof FmWrBuf);
    FillBytes(PrjCfgBuf, 0x62, sizeof PrjCfgBuf);
}

TScratchFile::TScratchFile(const std::string& name) : path_((ScratchFolder() / name).string()) {}

void TScratchFile::Write(std::string_view content) const {
    // "wb" truncates, so each Write replaces the earlier content of the file.
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    Check(out != nullptr);
    // An empty input's data may be null, which fwrite must not get.
    Check(content.empty() || std::fwrite(content.data(), 1, content.size(), out) == content.size());
    Check(std::fclose(out) == 0);
}

std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzz
