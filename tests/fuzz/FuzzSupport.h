#pragma once
// What the fuzz targets share: the trap that records a broken contract, a memo that only counts,
// a snapshot of the shared program state and a scratch file for readers that take a file name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WindowLinks.h"

namespace fuzz {

// Stops the run when a contract does not hold; libFuzzer keeps the input as a crash.
inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

class TCountMemo : public ILogMemo {
  public:
    void AddLine(const std::string&) override { ++count_; }
    int LineCount() const override { return count_; }
    std::string Line(int) const override { return {}; }
    void Clear() override { count_ = 0; }

  private:
    int count_ = 0;
};

// The bytes of the whole shared program state (DefGlobals and DefFlags) when it was taken. The
// state is one record, so a write that runs out of one buffer lands in the next field, where no
// sanitizer sees it; Unchanged() compares every byte outside the fields that may change.
class TStateSnapshot {
  public:
    TStateSnapshot() { Take(); }
    ~TStateSnapshot();
    TStateSnapshot(const TStateSnapshot&) = delete;
    TStateSnapshot& operator=(const TStateSnapshot&) = delete;
    // Takes the state as it is now; nothing is allowed to change until Allow says so.
    void Take();
    template <typename T> TStateSnapshot& Allow(const T& field) { return AllowBytes(&field, sizeof field); }
    bool Unchanged() const;

  private:
    TStateSnapshot& AllowBytes(const void* at, size_t size);
    std::vector<uint8_t> globals_, flags_;
    std::vector<std::pair<const uint8_t*, size_t>> allowed_;
};

// Gives the buffers of the shared state a pattern, so that a reader writing a byte where it has
// no business shows up even when it writes what the start-up state holds there.
void ScribbleBuffers();

// A file in a folder of this process's own, removed at exit.
class TScratchFile {
  public:
    explicit TScratchFile(const std::string& name);
    const std::string& Path() const { return path_; }
    void Write(std::string_view content) const;

  private:
    std::string path_;
};

std::string_view AsText(const uint8_t* data, size_t size);

} // namespace fuzz
