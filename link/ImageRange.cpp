#include "ImageRange.h"

#include "DefGlobals.h"

void TrimFlashImage() {
    // Signed: a chip without flash gives -1, which stays as it is and yields 0 pages.
    int64_t i = static_cast<int64_t>(FlashStartAdr & 0xFFFFFF) + FlashSizeKB * 1024LL - 1;
    // Bytes beyond the buffer were never loaded: the scan starts at the buffer's last byte.
    if (i >= static_cast<int64_t>(FlashBufSize)) i = FlashBufSize - 1;
    if (i >= 4095)
        while (i > 4094 && FlashBuf[i] == 0xFF)
            --i;
    FlashPageCnt = static_cast<uint16_t>(((i | 0xFF) + 1) >> 8);
    FlashEndAdr = static_cast<uint32_t>(FlashStartAdr + (i | 0xFF));
}
