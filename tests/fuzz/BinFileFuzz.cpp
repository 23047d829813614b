// The binary loaders. The content's first four bytes are the load offset (little endian), the rest
// the file; it is loaded into the code image at that offset and into the firmware buffer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DefGlobals.h"
#include "FuzzChip.h"
#include "ParseFilVyr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::TScratchFile file("image.bin");
    TFuzzChip chip(data, size);
    std::string_view content = chip.Content();
    uint32_t ofs = 0;
    for (size_t i = 0; i < 4 && i < content.size(); ++i)
        ofs |= uint32_t(static_cast<uint8_t>(content[i])) << (8 * i);
    content.remove_prefix(std::min<size_t>(content.size(), 4));
    file.Write(content);
    // Offsets beyond the image are as likely as inside it.
    const std::span<uint8_t> dest = BufFromIdx(FlashBuf, ofs % (FlashBufSize + 0x1000));
    uint32_t lastIdx = 0, sum = 0;
    LoadBinFileSum(file.Path(), dest, lastIdx, sum);
    const size_t taken = std::min<size_t>({content.size(), dest.size(), 0x100000});
    fuzz::Check(lastIdx + 1 == taken);
    fuzz::Check(taken == 0 || std::memcmp(dest.data(), content.data(), taken) == 0);
    LoadBinFile(file.Path(), FmWrBuf, lastIdx);
    fuzz::Check(lastIdx + 1 == std::min<size_t>(content.size(), FmWrBufSize));
    chip.State().Allow(FlashBuf).Allow(FmWrBuf);
    chip.Check();
    return 0;
}
