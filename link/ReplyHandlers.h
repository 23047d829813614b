#pragma once
// Reply handlers of the unit operations. Each takes the status of the reply (0x23 on a frame-check
// mismatch, else the unit's result byte of a one-byte reply, else 0), the unit and the length of
// the decoded reply, which lies in the unit's CmdBuf.
#include <cstdint>

void RxDnldStartAck(uint8_t status, uint8_t unit, uint16_t len);
void RxDnldCodeBlkAck(uint8_t status, uint8_t unit, uint16_t len);
void RxDnldDataBlkAck(uint8_t status, uint8_t unit, uint16_t len);
void RxBlankChkAck(uint8_t status, uint8_t unit, uint16_t len);
void RxEraseAck(uint8_t status, uint8_t unit, uint16_t len);
void RxPrgCodeBlkAck(uint8_t status, uint8_t unit, uint16_t len);
void RxPrgDataBlkAck(uint8_t status, uint8_t unit, uint16_t len);
void RxWtOpbAck(uint8_t status, uint8_t unit, uint16_t len);
void RxVfyCodeBlk(uint8_t status, uint8_t unit, uint16_t len);
void RxVfyDataBlk(uint8_t status, uint8_t unit, uint16_t len);
void RxRdCodeBlkAck(uint8_t status, uint8_t unit, uint16_t len);
void RxRdDataBlk(uint8_t status, uint8_t unit, uint16_t len);
void RxRdOpbAck(uint8_t status, uint8_t unit, uint16_t len);
void RxRdSpecAdr(uint8_t status, uint8_t unit, uint16_t len);

// Compare the 4 KiB block of the reply with the image at the unit's BlkCnt, skipping the serial
// number's four bytes; a difference is shown in a Yes/Abort box. True when the block matches.
bool CmpCodeBlk(uint8_t unit);
bool CmpDataBlk(uint8_t unit);
// Stores the 4 KiB block of a code-flash read reply into FlashBuf at the unit's BlkCnt.
void StoreRdCodeBlk(uint8_t unit);

// Registers every handler above, and the status-report handler, with the reply dispatch. Called
// once at start-up.
void RegisterReplyHandlers();
