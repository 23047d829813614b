#include "FileIo.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

std::string ErrorText(const char* what, const std::string& fileName, int err) {
    return std::string(what) + " \"" + fileName + "\": " + std::strerror(err) + ".";
}

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TInFile = std::unique_ptr<std::FILE, TFileCloser>;

TInFile OpenForReading(const std::string& fileName) {
    TInFile f(std::fopen(fileName.c_str(), "rb"));
    if (!f) throw EInOutError(ErrorText("Cannot open file", fileName, errno));
    return f;
}

// Reads up to count bytes; a short count is the end of the file unless the stream reports an error.
size_t ReadChunk(std::FILE* f, const std::string& fileName, uint8_t* dest, size_t count) {
    size_t got = std::fread(dest, 1, count, f);
    if (got < count && std::ferror(f)) throw EInOutError(ErrorText("Read error in file", fileName, errno));
    return got;
}

} // namespace

std::string ReadFileText(const std::string& fileName) {
    TInFile f = OpenForReading(fileName);
    std::string text;
    uint8_t chunk[65536];
    for (;;) {
        size_t got = ReadChunk(f.get(), fileName, chunk, sizeof chunk);
        text.append(reinterpret_cast<const char*>(chunk), got);
        if (got < sizeof chunk) return text;
    }
}

uint32_t ReadFileHead(const std::string& fileName, std::span<uint8_t> buf, uint32_t maxCount) {
    constexpr uint32_t ChunkSize = 1024;
    TInFile f = OpenForReading(fileName);
    const uint32_t amount = buf.size() < maxCount ? static_cast<uint32_t>(buf.size()) : maxCount;
    uint32_t taken = 0;
    while (taken < amount) {
        uint32_t want = amount - taken < ChunkSize ? amount - taken : ChunkSize;
        size_t got = ReadChunk(f.get(), fileName, buf.data() + taken, want);
        taken += static_cast<uint32_t>(got);
        if (got < want) break;
    }
    return taken;
}

TOutFile::TOutFile(const std::string& fileName) : Name(fileName), File(std::fopen(fileName.c_str(), "wb")) {
    if (!File) throw EInOutError(ErrorText("Cannot create file", Name, errno));
}

TOutFile::~TOutFile() {
    if (File) std::fclose(File);
}

void TOutFile::Write(const void* data, size_t count) {
    if (count != 0 && std::fwrite(data, 1, count, File) != count) Fail("Write error in file");
}

void TOutFile::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
}

void TOutFile::Close() {
    std::FILE* f = File;
    File = nullptr;
    if (std::fflush(f) != 0) {
        int err = errno;
        std::fclose(f);
        throw EInOutError(ErrorText("Write error in file", Name, err));
    }
    if (std::fclose(f) != 0) throw EInOutError(ErrorText("Write error in file", Name, errno));
}

void TOutFile::Fail(const char* what) {
    int err = errno;
    std::fclose(File);
    File = nullptr;
    throw EInOutError(ErrorText(what, Name, err));
}
