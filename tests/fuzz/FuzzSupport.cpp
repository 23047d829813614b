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

template <typename T> std::vector<uint8_t> BytesOf(const T& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(p, p + sizeof record);
}

// Whether every byte of record outside the allowed ranges is as in was.
template <typename T>
bool SameOutside(const T& record, const std::vector<uint8_t>& was,
                 const std::vector<std::pair<const uint8_t*, size_t>>& allowed) {
    const auto* base = reinterpret_cast<const uint8_t*>(&record);
    std::vector<std::pair<size_t, size_t>> skips; // [from, to) within the record
    for (const auto& [at, size] : allowed)
        if (at >= base && at < base + sizeof record) skips.emplace_back(at - base, at - base + size);
    std::sort(skips.begin(), skips.end());
    size_t from = 0;
    for (const auto& [skipFrom, skipTo] : skips) {
        if (skipFrom > from && std::memcmp(base + from, was.data() + from, skipFrom - from) != 0)
            return false;
        from = std::max(from, skipTo);
    }
    return from >= sizeof record || std::memcmp(base + from, was.data() + from, sizeof record - from) == 0;
}

std::filesystem::path ScratchFolder() {
    static const struct TFolder {
        std::filesystem::path path;
        TFolder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "zqfuzz-XXXXXX").string();
            Check(::mkdtemp(pattern.data()) != nullptr);
            path = pattern;
        }
        ~TFolder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

} // namespace

TStateSnapshot::TStateSnapshot() : globals_(BytesOf(DefGlobalsData)), flags_(BytesOf(DefFlagsData)) {}

TStateSnapshot& TStateSnapshot::AllowBytes(const void* at, size_t size) {
    allowed_.emplace_back(static_cast<const uint8_t*>(at), size);
    return *this;
}

bool TStateSnapshot::Unchanged() const {
    return SameOutside(DefGlobalsData, globals_, allowed_) && SameOutside(DefFlagsData, flags_, allowed_);
}

void ScribbleBuffers() {
    std::memset(FlashBuf, 0x5A, sizeof FlashBuf);
    std::memset(EepBuf, 0x5B, sizeof EepBuf);
    std::memset(CfgBuf, 0x5C, sizeof CfgBuf);
    std::memset(CmdBuf, 0x5D, sizeof CmdBuf);
    std::memset(TxBuf, 0x5E, sizeof TxBuf);
    std::memset(RxFrameBuf, 0x5F, sizeof RxFrameBuf);
    std::memset(RxBuf, 0x60, sizeof RxBuf);
    std::memset(FmWrBuf, 0x61, sizeof FmWrBuf);
    std::memset(PrjCfgBuf, 0x62, sizeof PrjCfgBuf);
}

TScratchFile::TScratchFile(const std::string& name) : path_((ScratchFolder() / name).string()) {}

void TScratchFile::Write(std::string_view content) const {
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    Check(out != nullptr);
    Check(std::fwrite(content.data(), 1, content.size(), out) == content.size());
    Check(std::fclose(out) == 0);
}

std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzz
