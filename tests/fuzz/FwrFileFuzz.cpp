// The programmer firmware file over arbitrary contents. Each input is loaded twice: as it stands,
// and with the 32-bit sum of all its bytes appended, so that an input ending where the stored sum
// belongs checks out and its header values reach the checks behind the sum.
#include <cstdint>
#include <cstring>
#include <string>

#include "DefGlobals.h"
#include "FuzzSupport.h"
#include "HdlFmWrUpX.h"

namespace {

using fuzz::Check;

void LoadOnce(const fuzz::TScratchFile& file, const std::string& content) {
    file.Write(content);
    ResetSharedState();
    fuzz::ScribbleBuffers();
    std::strcpy(FmWrVersion, "V0.99"); // what an earlier file left
    FmWrValid = 1;
    fuzz::TStateSnapshot before;
    LoadFmWrFile(file.Path());
    before.Allow(FmWrBuf).Allow(FmWrVersion).Allow(FmWrValid).Allow(FmWrStartAdr).Allow(FmWrEndAdr);
    before.Allow(FmWrBodyLen);
    Check(before.Unchanged());
    Check(FmWrValid == 0 || FmWrValid == 1);
    // The version is a text within its field: empty, or read from the file and beginning with V.
    const size_t versionLen = ::strnlen(FmWrVersion, sizeof FmWrVersion);
    Check(versionLen < sizeof FmWrVersion && (versionLen == 0 || FmWrVersion[0] == 'V'));
    if (!FmWrValid) return;
    Check(content.size() >= FmWrFileLen(FmWrBodyLen));
    Check(FmWrStartAdr == FmWrImageStart && FmWrEndAdr >= FmWrStartAdr);
    // Every block the upgrade sends (one per 1 KiB of addresses, 2 KiB of body each) begins inside
    // the body that was read.
    const uint32_t blocks = (FmWrEndAdr - FmWrStartAdr) / 1024u + 1;
    Check(uint64_t{blocks - 1} * 2048u < FmWrFileLen(FmWrBodyLen) - FmWrBodyOfs - FmWrFillerLen - 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::TScratchFile file("ZQ100VYR.FWR");
    std::string content(fuzz::AsText(data, size));
    LoadOnce(file, content);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    for (int i = 0; i < 4; ++i)
        content.push_back(static_cast<char>(sum >> (8 * i)));
    LoadOnce(file, content);
    return 0;
}
