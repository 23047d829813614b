#include "FileIo.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

void WriteWhole(const std::string& fileName, std::span<const uint8_t> bytes) {
    TOutFile out(fileName);
    out.Write(bytes.data(), bytes.size());
    out.Close();
}

// The file a write of fileName changes: a link's target, so that the link stays a link.
std::string WriteTarget(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(fileName, ec)) return fileName;
    const std::filesystem::path target = std::filesystem::canonical(fileName, ec);
    return ec ? fileName : target.string();
}

// The file's size as it stands now; 0 when the stream cannot tell (a pipe).
size_t FileSize(std::FILE* f) {
    struct stat st {};
    return ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
}

// Whether the user may not write the file: the system says so, or its permission bits let nobody
// write it. The rename that replaces a file asks only for the folder, and a user whom the system
// lets write anything (root) would replace a file marked read-only for everyone.
bool WriteProtected(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return false;
    return ::access(fileName.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The new file that replaces an old one gets the old one's permission bits; a file made anew
// keeps the default mode.
void KeepPermissions(const std::string& oldName, const std::string& newName) {
    struct stat st {};
    if (::stat(oldName.c_str(), &st) != 0) return;
    if (::chmod(newName.c_str(), st.st_mode & 07777) != 0)
        throw EInOutError(ErrorText("Cannot set the permissions of file", newName, errno));
}

} // namespace

std::string ReadFileText(const std::string& fileName) {
    TInFile f = OpenForReading(fileName);
    // One allocation of the file's size; a file that grows meanwhile is read on to its end.
    std::string text(FileSize(f.get()) + 1, '\0');
    size_t length = 0;
    for (;;) {
        length += ReadChunk(f.get(), fileName, reinterpret_cast<uint8_t*>(text.data()) + length,
                            text.size() - length);
        if (length < text.size()) break;
        text.resize(text.size() * 2);
    }
    text.resize(length);
    return text;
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

void ReplaceFileContent(const std::string& fileName, std::span<const uint8_t> bytes) {
    const std::string target = WriteTarget(fileName);
    std::error_code ec;
    // Only a regular file is replaced; anything else that stands there (a device) is written to.
    if (std::filesystem::exists(target, ec) && !std::filesystem::is_regular_file(target, ec))
        return WriteWhole(target, bytes);
    if (WriteProtected(target)) throw EInOutError(ErrorText("Cannot create file", target, EACCES));
    // Beside the file, so that the rename stays inside one file system; a leftover of an earlier
    // failed write is overwritten.
    const std::string newName = target + ".~new";
    try {
        WriteWhole(newName, bytes);
        KeepPermissions(target, newName);
    } catch (const EInOutError&) {
        std::remove(newName.c_str());
        throw;
    }
    if (std::rename(newName.c_str(), target.c_str()) != 0) {
        const int err = errno;
        std::remove(newName.c_str());
        throw EInOutError(ErrorText("Cannot replace file", target, err));
    }
}

TOutFile::TOutFile(const std::string& fileName, TOutMode mode)
    : Name(fileName), File(std::fopen(fileName.c_str(), mode == TOutMode::omNew ? "wbx" : "wb")) {
    if (File) return;
    const int err = errno;
    if (mode == TOutMode::omNew && err == EEXIST)
        throw EFileExists(ErrorText("Cannot create file", Name, err));
    throw EInOutError(ErrorText("Cannot create file", Name, err));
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
