#pragma once
// The GUI-thread side of every unit's receive channel: received chunks are collected per unit, cut
// into frames and handed on: frames of a unit that has not identified itself to the
// identification, those of a linked unit to the reply handler registered for the reply the unit
// awaits (PendCmd). Status reports go to their own handler in both states. Only a reply handed to
// the awaited step's handler renews the unit's reply time-out.
#include <cstdint>

#include "UnitTypes.h"

// A reply handler: status (drFrameChkErr on a check mismatch, the unit's result byte of a one-byte
// reply, else drOk), the unit, and the decoded length of the reply in the unit's CmdBuf. A handler
// reads no byte of CmdBuf at or beyond len.
using TReplyHandler = void (*)(uint8_t status, uint8_t unit, uint16_t len);
// The status-report handler: the unit and the decoded length of the report in its CmdBuf.
using TStatusReportHandler = void (*)(uint8_t unit, uint16_t len);

// nullptr removes a handler; a reply awaited by a code without a handler is dropped.
void RegisterReplyHandler(TPendCmd cmd, TReplyHandler handler);
TReplyHandler ReplyHandler(uint8_t cmd);
void RegisterStatusReportHandler(TStatusReportHandler handler);

// Entry for every received chunk of a unit (0..9). A chunk that arrives while the same unit's
// receive handling still runs (a modal box opened inside a handler) is queued and handled after it.
void HdlComRxData(const uint8_t* data, uint16_t len, uint8_t unit);

// Cuts the next frame (delimiters included, still escaped) at or after pos out of the unit's RxBuf
// into its RxFrameBuf; pos moves behind it. False when no complete frame follows pos.
bool GetRxFrame(uint16_t& pos, uint16_t& frameLen, uint8_t unit);

// A new search counts its units anew: DevCount 0, no unit counted yet.
void StartDevCount();

// Handle the frame in the unit's RxFrameBuf.
void HdlDevIdReply(uint16_t frameLen, uint8_t unit);
void DispatchCmdReply(uint16_t frameLen, uint8_t unit);

// Results of the identification check.
constexpr uint8_t IdMatch = 0;
constexpr uint8_t IdOlderFirmware = 3;
constexpr uint8_t IdNameMismatch = 1;
constexpr uint8_t IdNotIdReply = 15;
constexpr uint16_t DevNameBufLen = 128;
constexpr uint8_t DevTextOfs = 28;

// Checks the decoded reply (len bytes) against the expected model name held zero padded in
// nameBuf (DevNameBufLen bytes); on a name match nameBuf receives the device text. ChkDevIdReply
// also compares the reported firmware version with FmWrVersion.
uint8_t ChkDevIdReply(const uint8_t* reply, uint16_t len, char* nameBuf, uint8_t textOfs);
uint8_t ChkDevIdReplyNoVer(const uint8_t* reply, uint16_t len, char* nameBuf, uint8_t textOfs);
