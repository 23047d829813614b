// Loading and writing a 2 MiB image as Intel HEX and as S-records, against srec_cat converting
// the same file.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "BenchStats.h"
#include "BenchSuites.h"
#include "DefGlobals.h"
#include "ParseFilVyr.h"

namespace {

// FlashBuf must hold at least this many bytes, since SelectWholeFlash and Image index it up to
// ImageBytes - 1.
constexpr uint32_t ImageBytes = 2 * 1024 * 1024;

// A chip whose code flash takes the whole 2 MiB image; no EEP and no option-byte area.
void SelectWholeFlash() {
    // Cleared first so that state left by an earlier suite does not carry over; the flash window
    // is then set to addresses 0 through ImageBytes - 1.
    ResetSharedState();
    FlashStartAdr = 0;
    FlashEndAdr = ImageBytes - 1;
    FlashSizeKB = ImageBytes / 1024;
    EepSize = 0;
    CfgSize = 0;
    // The pattern (i*7 + i/2048) mod 256 shifts by one every 2 KiB, e.g. byte 0 is 0x00 and byte
    // 2048 is 0x01, so the image is not one block repeated.
    for (uint32_t i = 0; i < ImageBytes; ++i)
        FlashBuf[i] = static_cast<uint8_t>((i * 7 + (i >> 11)) & 0xFF);
}

std::span<const uint8_t> Image() {
    return {FlashBuf, ImageBytes};
}

// Wall time of f on the steady clock; an exception from f passes through, so a failed run returns
// no time.
double TimedS(const std::function<void()>& f) {
    const double t0 = NowS();
    f();
    return NowS() - t0;
}

// Runs srec_cat through the shell with its output discarded; a nonzero status throws, and main's
// catch then ends the whole bench run with status 1.
double SrecCatS(const std::string& args) {
    const std::string cmd = "srec_cat " + args + " >/dev/null 2>&1";
    return TimedS([&] {
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("srec_cat failed: " + cmd);
    });
}

using TReader = uint8_t (*)(const std::string&, uint32_t&, uint32_t&, uint32_t&, IMessageSink*, uint32_t*);
using TWriter = void (*)(const std::string&, std::span<const uint8_t>, uint32_t, uint32_t, uint32_t);

// One file format: the program's own reader and writer, paired with srec_cat's option for the same
// format.
struct TFormat {
    const char* Name;
    const char* Ext;
    const char* SrecName; // srec_cat's name of the format
    TReader Read;
    TWriter Write;
};

void BenchFormat(const TFormat& f, int runs) {
    TTempDir dir;
    const std::string bin = dir.Path() + "/image.bin", file = dir.Path() + "/image" + f.Ext,
                      out = dir.Path() + "/copy" + f.Ext;
    SelectWholeFlash();
    // Written once before the timed runs: the binary is srec_cat's input for the write reference,
    // and every load run reads this same format file.
    SaveBinFile(bin, Image(), 0, ImageBytes - 1);
    f.Write(file, Image(), 0, 0, ImageBytes - 1);
    Measure(std::string("load 2 MiB ") + f.Name + " against srec_cat to binary", "s", runs, [&] {
        uint32_t minAdr = 0, maxAdr = 0, sum = 0;
        const double ours = TimedS([&] {
            // A nonzero return from the reader counts as a failed load and throws.
            if (f.Read(file, minAdr, maxAdr, sum, nullptr, nullptr) != 0)
                throw std::runtime_error("the file did not load");
        });
        // Both sides read the same file; srec_cat writes its binary under a separate name, so the
        // file being loaded stays as it is.
        return TSample{ours, SrecCatS(file + " " + f.SrecName + " -o " + out + ".bin -binary")};
    });
    Measure(std::string("write 2 MiB ") + f.Name + " against srec_cat from binary", "s", runs, [&] {
        const double ours = TimedS([&] { f.Write(out, Image(), 0, 0, ImageBytes - 1); });
        // srec_cat turns the binary into the same format, written to its own .ref file.
        return TSample{ours, SrecCatS(bin + " -binary -o " + out + ".ref " + f.SrecName)};
    });
}

} // namespace

void BenchFiles(int runs) {
    const TFormat formats[] = {{"Intel HEX", ".hex", "-intel", ParseHexFile, SaveHexFile},
                               {"S-record", ".s37", "-motorola", ParseSRecFile, SaveSRecFile}};
    for (const TFormat& f : formats)
        BenchFormat(f, runs);
    // Leaves the shared state as a reset gives it for the suites that follow.
    ResetSharedState();
}
