// The port-listing library's connection-file reader. Byte 0 of an input picks how many records
// the caller gives (1..4); the rest is the file. COM3 and COM4 exist (pty slaves), so entries can
// pass the open test. Traps when a result, the count or a record breaks the library's contract.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "TRELVOUSB.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The device root with its COM links and the file the inputs go to; made once per process and
// removed at its exit.
class TFuzzRoot {
  public:
    TFuzzRoot() {
        std::string tmpl = (fs::temp_directory_path() / "zqcfgfuzz-XXXXXX").string();
        Check(::mkdtemp(tmpl.data()) != nullptr);
        root_ = tmpl;
        fs::create_directories(root_ / "dev");
        for (const char* com : {"COM3", "COM4"}) {
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
            Check(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
            fs::create_symlink(::ptsname(master), root_ / "dev" / com);
            masters_.push_back(master);
        }
        ::setenv("ZQ_DEVICE_ROOT", root_.c_str(), 1);
    }
    ~TFuzzRoot() {
        for (int master : masters_)
            ::close(master);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path ConfigFile() const { return root_ / "ConfigQkt.ini"; }

  private:
    fs::path root_;
    std::vector<int> masters_;
};

// NUL-terminated within the field, zero after the terminator.
template <size_t N> void CheckText(const char (&field)[N]) {
    const size_t len = ::strnlen(field, N);
    Check(len < N);
    for (size_t i = len; i < N; ++i)
        Check(field[i] == 0);
}

void CheckRecord(const TComPortInfo& rec) {
    CheckText(rec.PortName);
    CheckText(rec.FriendlyName);
    CheckText(rec.Vid);
    CheckText(rec.Pid);
    CheckText(rec.Manufacturer);
    CheckText(rec.HardwareId);
    Check(rec.Valid == 1);
    Check(std::strcmp(rec.PortName, "COM3") == 0 || std::strcmp(rec.PortName, "COM4") == 0);
    Check(std::strcmp(rec.Manufacturer, "Unknown") == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const TFuzzRoot root;
    const fs::path file = root.ConfigFile();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    Check(out != nullptr);
    std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);

    const int32_t given = 1 + data[0] % 4;
    TComPortInfo recs[5];
    std::memset(static_cast<void*>(recs), 0xAB, sizeof recs);
    int32_t count = -1;
    const int32_t code = LoadComPortsFromConfig(file.c_str(), recs, given, &count);
    Check(code == tlOk ? count >= 1 && count <= given : code == tlCfgNoPort && count == 0);
    for (int32_t i = 0; i < count; ++i)
        CheckRecord(recs[i]);
    const auto* rest = reinterpret_cast<const unsigned char*>(recs + count);
    for (size_t i = 0; i < static_cast<size_t>(given - count) * sizeof(TComPortInfo); ++i)
        Check(rest[i] == 0);
    const auto* guard = reinterpret_cast<const unsigned char*>(recs + given);
    for (size_t i = 0; i < static_cast<size_t>(5 - given) * sizeof(TComPortInfo); ++i)
        Check(guard[i] == 0xAB);
    return 0;
}
