#pragma once
// Whole-file reads and checked writes over the C standard I/O of the C++ library. Every failure
// raises EInOutError, which the windows' default error report shows; nothing here fails quietly.
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

class EInOutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole file as it stands on disk.
std::string ReadFileText(const std::string& fileName);

// Copies the first bytes of the file into buf, at most maxCount and at most buf.size(); returns the
// number copied. A read that fails after some bytes raises EInOutError; the bytes copied so far stay.
uint32_t ReadFileHead(const std::string& fileName, std::span<uint8_t> buf, uint32_t maxCount);

// Makes the bytes the file's content: they are written to a new file beside it, which takes the
// file's place only once complete, with the old file's permission bits. On any failure the new
// file is removed, the old one stays as it was and EInOutError is raised. A file that the user may
// not write (no write access, or no write permission bit at all) is not replaced: EInOutError.
void ReplaceFileContent(const std::string& fileName, std::span<const uint8_t> bytes);

// The name of a file that TOutFile was to create anew is taken.
class EFileExists : public EInOutError {
  public:
    using EInOutError::EInOutError;
};

// How TOutFile takes its name: a file that stands there is truncated, or the name must be free
// (EFileExists when anything stands there; the test and the creation are one step).
enum class TOutMode { omReplace, omNew };

// A file created (or truncated) for writing. Close() reports a full disk that only shows at the
// last flush; a file that was never closed is closed without a check by the destructor.
class TOutFile {
  public:
    explicit TOutFile(const std::string& fileName, TOutMode mode = TOutMode::omReplace);
    ~TOutFile();
    TOutFile(const TOutFile&) = delete;
    TOutFile& operator=(const TOutFile&) = delete;

    void Write(const void* data, size_t count);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Writes the text followed by CR LF.
    void WriteLine(std::string_view text);
    void Close();

  private:
    [[noreturn]] void Fail(const char* what);
    std::string Name;
    std::FILE* File;
};
