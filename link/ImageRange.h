#pragma once
// The code-flash range that downloads, programming and verification cover.

// Shortens FlashPageCnt and FlashEndAdr to the 256-byte page that holds the last byte other than
// 0xFF of the chip's flash in FlashBuf; never to fewer than the first 4096 bytes (16 pages).
void TrimFlashImage();
