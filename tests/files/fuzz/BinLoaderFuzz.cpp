// The content's first four bytes are the load offset (little endian), the rest the file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "DefGlobals.h"
#include "FuzzChip.h"
#include "ParseFilVyr.h"

namespace {

const std::string& TempName() {
    static const std::string name = "/tmp/zq_binfuzz_" + std::to_string(getpid()) + ".bin";
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzChip chip(data, size);
    std::string_view content = chip.Content();
    uint32_t ofs = 0;
    for (size_t i = 0; i < 4 && i < content.size(); ++i)
        ofs |= uint32_t(static_cast<uint8_t>(content[i])) << (8 * i);
    content.remove_prefix(content.size() < 4 ? content.size() : 4);
    {
        std::FILE* f = std::fopen(TempName().c_str(), "wb");
        if (!f) return 0;
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    // Offsets beyond the image are as likely as inside it.
    std::span<uint8_t> dest = BufFromIdx(FlashBuf, ofs % (FlashBufSize + 0x1000));
    uint32_t lastIdx = 0, sum = 0;
    LoadBinFileSum(TempName(), dest, lastIdx, sum);
    if (lastIdx + 1 != std::min<size_t>({content.size(), dest.size(), 0x100000})) __builtin_trap();
    LoadBinFile(TempName(), FmWrBuf, lastIdx);
    std::remove(TempName().c_str());
    chip.Check();
    return 0;
}
