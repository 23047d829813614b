/*
 * These are the reply handlers of the unit operations, registered per pending command. Each one
 * first classifies the reply: DataReplyStatus for steps that read blocks or bytes,
 * ResultReplyStatus for steps that await a one-byte result. A handler then does one of three
 * things: it ends with ShowCmdResult, sends the next block at the advanced BlkCnt, or starts the
 * next step through a Cmd call. Block steps share the per-unit BlkCnt and BlkTotal, which count
 * 256-byte pages, with CmdBuf, FlashBuf and EepBuf. With AutoSeq set, the handlers chain these
 * steps: blank check, erase when needed, code and data programming, code and data verify, option
 * bytes when enabled, and finally done.
 */
#include "ReplyHandlers.h"

#include <algorithm>
#include <array>
#include <string>

#include "AddressDump.h"
#include "CmdFrames.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "DevResult.h"
#include "HdlComRx.h"
#include "LanguagSX.h"
#include "SerialRuns.h"
#include "StatusReport.h"
#include "StepStarters.h"
#include "StrFmt.h"
#include "UnitLog.h"
#include "UnitProgress.h"

namespace {

// One block is 4096 bytes, which is 16 pages of 256. Because BlkCnt counts pages, the block at
// BlkCnt begins at byte BlkCnt*256.
constexpr uint32_t BlockBytes = 4096;
constexpr uint16_t PagesPerBlock = 16;
constexpr uint32_t HeaderLen = 8;   // command, argument, model, series, part, payload length
constexpr uint32_t CheckLen = 2;    // frame check behind the payload
constexpr uint32_t OpbReplyLen = 8; // option bytes that the read-back log reads

using TBlock = std::array<uint8_t, BlockBytes>;

bool IsOk(uint8_t status) {
    return status == drOk || status == drSuccess;
}

// The payload length is little-endian in header bytes 6 and 7. For example, bytes 0x00 and 0x10
// give 4096.
uint16_t PayloadLenField(uint8_t unit) {
    return static_cast<uint16_t>(CmdBuf[unit][6] | CmdBuf[unit][7] << 8);
}

const uint8_t* ReplyData(uint8_t unit) {
    return CmdBuf[unit] + HeaderLen;
}

// Payload bytes that a decoded reply of len bytes really holds: its payload length field, but
// never more than the frame carries.
uint32_t ReplyDataLen(uint8_t unit, uint16_t len) {
    // For example, a 4106-byte frame holds at most 4106-8-2 = 4096 payload bytes. A frame no
    // longer than header plus check holds none.
    const uint32_t framed = len > HeaderLen + CheckLen ? len - HeaderLen - CheckLen : 0u;
    return std::min<uint32_t>(PayloadLenField(unit), framed);
}

// A step that reads data accepts only a reply that carries at least `need` bytes: a one-byte reply,
// even a success code, or a short one is a packet error, never stale buffer bytes.
uint8_t DataReplyStatus(uint8_t status, uint8_t unit, uint16_t len, uint32_t need) {
    if (status == drFrameChkErr) return status;
    // A one-byte reply carries the unit's result code. A failure code passes through unchanged,
    // but a success code becomes a packet error because no data came.
    if (PayloadLenField(unit) == 1) return IsOk(status) ? uint8_t(drPacketErr) : status;
    return ReplyDataLen(unit, len) >= need ? drOk : drPacketErr;
}

// A step that awaits the unit's result (a block, a blank check, an erase, an option-byte write) is
// answered only by a one-byte reply: any other frame that arrives meanwhile is a packet error.
uint8_t ResultReplyStatus(uint8_t status, uint8_t unit) {
    // A frame-check error always passes through. Otherwise only a one-byte reply keeps the unit's
    // result code, and any longer frame becomes drPacketErr.
    return status == drFrameChkErr || PayloadLenField(unit) == 1 ? status : uint8_t(drPacketErr);
}

// False (the operation ended) unless the block is acknowledged.
bool BlockAcked(uint8_t status, uint8_t unit) {
    const uint8_t s = ResultReplyStatus(status, unit);
    if (IsOk(s)) return true;
    // A refused or malformed block ends the operation here, so the callers just return.
    ShowCmdResult(s, unit);
    return false;
}

// Adds one 4 KiB block; true when the step has reached its page count.
bool BlockAdvance(uint8_t unit) {
    // For example, BlkTotal 64 (16 KiB) is reached after four blocks: 16, 32, 48, 64.
    BlkCnt[unit] = static_cast<uint16_t>(BlkCnt[unit] + PagesPerBlock);
    if (IGauge* g = GaugeArr[unit]) g->SetProgress(BlkCnt[unit] + 2);
    return BlkCnt[unit] >= BlkTotal[unit];
}

void LogLang(uint8_t unit, const char* en, const char* zh) {
    LogUnitMsg(SelLangStr(en, zh), unit);
}

// After a verify box the unit may have been taken over by a new operation (its old one timed out
// meanwhile); that one must not be ended by this compare's outcome.
bool StillOwns(uint8_t unit, TPendCmd pend) {
    // This is also true when the unit is idle, so a mismatch is still reported when no other
    // operation has taken the unit.
    return PendCmd[unit] == pend || !UnitBusy[unit];
}

TBlock CopyBlock(uint8_t unit) {
    TBlock b;
    std::copy_n(ReplyData(unit), BlockBytes, b.begin());
    return b;
}

// The four image bytes that hold the unit's own serial number, when it is inserted.
struct TSnWindow {
    bool on;
    uint32_t first;
    // The test k - first < 4, after k >= first, covers first to first+3. For example, first 0x100
    // skips bytes 0x100 to 0x103.
    bool Skips(uint32_t k) const { return on && k >= first && k - first < 4; }
};

TSnWindow SnWindow(bool (*where)(uint8_t, uint32_t&), uint8_t unit) {
    TSnWindow w{false, 0};
    // The callback fills first and says whether a serial number is inserted at all. When it is
    // off, nothing is skipped.
    w.on = where(unit, w.first);
    return w;
}

bool BoxSaysAbort(const std::string& fmt, uint8_t unit, uint32_t adr, uint8_t image, uint8_t chip) {
    const std::string text = StrFmt(fmt.c_str(), unit + 1u, adr, image, chip);
    // Without a main window the answer counts as Abort.
    return !MainWnd || MainWnd->ErrorBoxYesAbort(text) == TMsgAnswer::maAbort;
}

// The end of a verify step: data flash next, or the end of a single verify, or the last step of the
// automatic sequence.
void AfterVerify(uint8_t unit, bool dataNext) {
    if (dataNext)
        CmdVfyData(unit);
    else if (!AutoSeq[unit])
        EndUnitProgress(false, unit);
    else if (RunSn[unit].OpbWriteEn)
        CmdWtOpb(unit);
    else
        CmdPrgDone(unit);
}

} // namespace

bool CmpCodeBlk(uint8_t unit) {
    const TBlock data = CopyBlock(unit);
    // The block at BlkCnt sits FlashBufOfs bytes into FlashBuf. For example, BlkCnt 32 with offset
    // 0 starts at byte 8192. Bytes at or past FlashBufSize are not compared.
    const uint32_t base = BlkCnt[unit] * 256u + FlashBufOfs;
    const TSnWindow sn = SnWindow(SnCodeIndex, unit);
    for (uint32_t i = 0; i < BlockBytes && base + i < FlashBufSize; ++i) {
        const uint32_t k = base + i;
        if (sn.Skips(k) || data[i] == FlashBuf[k]) continue;
        // The box's answer is not used: the first difference ends the compare either way.
        BoxSaysAbort(SelLangStr("Chip %u : Address 0x%08X,Buffer=0x%02X,Chip=0x%02X",
                                "芯片%u：地址0x%08X，缓冲区=0x%02X，芯片=0x%02X"),
                     unit, FlashStartAdr + k, FlashBuf[k], data[i]);
        return false;
    }
    return true;
}

bool CmpDataBlk(uint8_t unit) {
    const TBlock data = CopyBlock(unit);
    // Data flash has no offset. For example, BlkCnt 16 starts at EepBuf byte 4096, and the box
    // shows k itself as the address.
    const uint32_t base = BlkCnt[unit] * 256u;
    const TSnWindow sn = SnWindow(SnDataIndex, unit);
    const std::string fmt = SelLangStr("Chip %u:Address=0x%04X,Buffer=0x%02X,Chip=0x%02X",
                                       "芯片%u：地址=0x%04X，缓冲区=0x%02X，芯片=0x%02X");
    bool same = true;
    for (uint32_t i = 0; i < BlockBytes && base + i < EepSize; ++i) {
        const uint32_t k = base + i;
        if (sn.Skips(k) || data[i] == EepBuf[k]) continue;
        same = false;
        // Yes moves on to the next difference while the block stays marked as different; Abort
        // leaves the loop.
        if (BoxSaysAbort(fmt, unit, k, EepBuf[k], data[i])) break;
    }
    return same;
}

void StoreRdCodeBlk(uint8_t unit) {
    const uint32_t base = BlkCnt[unit] * 256u;
    // The copy is clipped to FlashBufSize. For example, size 6144 with base 4096 stores only 2048
    // bytes, and a base at or past the end stores none.
    const uint32_t n = base < FlashBufSize ? std::min(BlockBytes, FlashBufSize - base) : 0;
    std::copy_n(ReplyData(unit), n, FlashBuf + base);
}

void RxDnldStartAck(uint8_t status, uint8_t unit, uint16_t) {
    if (BlockAcked(status, unit)) CmdDnldCodeBlk(unit);
}

void RxDnldCodeBlkAck(uint8_t status, uint8_t unit, uint16_t) {
    if (!BlockAcked(status, unit)) return;
    // Until BlkTotal pages are sent, each acknowledgement sends the next block. After that, the
    // data-flash download follows only when RunSn enables it.
    if (!BlockAdvance(unit)) return TxDnldCodeBlk(wcDnldCodeBlk, BlkCnt[unit], FlashBufOfs, unit);
    if (RunSn[unit].EepPrgEn)
        CmdDnldDataBlk(unit);
    else
        CmdDnldDone(unit);
}

void RxDnldDataBlkAck(uint8_t status, uint8_t unit, uint16_t) {
    if (!BlockAcked(status, unit)) return;
    if (!BlockAdvance(unit)) return TxDnldDataBlk(wcDnldDataBlk, BlkCnt[unit], unit);
    CmdDnldDone(unit);
}

void RxBlankChkAck(uint8_t reply, uint8_t unit, uint16_t) {
    const uint8_t status = ResultReplyStatus(reply, unit);
    if (IsOk(status)) {
        LogLang(unit, "Chip is Blank!", "芯片为空！");
        if (AutoSeq[unit])
            CmdPrgCode(unit);
        else
            EndUnitProgress(false, unit);
    } else if (status == drCmdFailed) {
        // Outside the automatic sequence, a chip that is not blank ends the progress with true,
        // unlike the blank case.
        LogLang(unit, "Chip is not blank!", "芯片不为空！");
        if (AutoSeq[unit])
            CmdEraseChip(unit);
        else
            EndUnitProgress(true, unit);
    } else if ((status == drReadProtected || status == drProtected) && AutoSeq[unit]) {
        LogLang(unit, "Chip has been protected, do erasing......", "芯片已保护，擦除芯片...");
        CmdEraseChip(unit);
    } else {
        ShowCmdResult(status, unit);
    }
}

void RxEraseAck(uint8_t reply, uint8_t unit, uint16_t) {
    const uint8_t status = ResultReplyStatus(reply, unit);
    if (!IsOk(status)) return ShowCmdResult(status, unit);
    LogLang(unit, "Chip has been erased!", "擦除芯片操作成功！");
    if (AutoSeq[unit])
        CmdPrgCode(unit);
    else
        EndUnitProgress(false, unit);
}

void RxPrgCodeBlkAck(uint8_t status, uint8_t unit, uint16_t) {
    if (!BlockAcked(status, unit)) return;
    if (!BlockAdvance(unit)) return TxPrgCodeBlk(wcPrgCodeBlk, BlkCnt[unit], FlashBufOfs, unit);
    LogLang(unit, "Code Flash Programm Successed!", "Code Flash编程操作成功！");
    // With data flash enabled, its programming follows even outside the automatic sequence.
    // RxPrgDataBlkAck then decides whether verification comes next.
    if (RunSn[unit].EepPrgEn)
        CmdPrgData(unit);
    else if (AutoSeq[unit])
        CmdVfyCode(unit);
    else
        EndUnitProgress(false, unit);
}

void RxPrgDataBlkAck(uint8_t status, uint8_t unit, uint16_t) {
    if (!BlockAcked(status, unit)) return;
    if (!BlockAdvance(unit)) return TxPrgDataBlk(wcPrgDataBlk, BlkCnt[unit], unit);
    LogLang(unit, "Data Flash Programm Successed!", "Data Flash编程操作成功！");
    if (AutoSeq[unit])
        CmdVfyCode(unit);
    else
        EndUnitProgress(false, unit);
}

void RxWtOpbAck(uint8_t reply, uint8_t unit, uint16_t) {
    const uint8_t status = ResultReplyStatus(reply, unit);
    if (!IsOk(status)) return ShowCmdResult(status, unit);
    LogLang(unit, "Write Option Byte Successed!", "写Option数据操作成功！");
    if (AutoSeq[unit])
        CmdPrgDone(unit);
    else
        EndUnitProgress(false, unit);
}

void RxVfyCodeBlk(uint8_t status, uint8_t unit, uint16_t len) {
    // A short or one-byte reply ends the verify before any stale CmdBuf bytes are compared.
    if (const uint8_t s = DataReplyStatus(status, unit, len, BlockBytes)) return ShowCmdResult(s, unit);
    if (!CmpCodeBlk(unit)) {
        // drVerifyErr ends the operation only when the unit still runs this verify or is idle.
        if (StillOwns(unit, pcVfyCode)) ShowCmdResult(drVerifyErr, unit);
        return;
    }
    if (!BlockAdvance(unit)) return TxCmdParam4(wcRdCodeBlk, BlkCnt[unit], unit);
    LogLang(unit, "Code Flash Data Verify Successed!", "Flash数据校验成功！");
    // Data flash is verified next only when it was programmed.
    AfterVerify(unit, RunSn[unit].EepPrgEn != 0);
}

void RxVfyDataBlk(uint8_t status, uint8_t unit, uint16_t len) {
    if (const uint8_t s = DataReplyStatus(status, unit, len, BlockBytes)) return ShowCmdResult(s, unit);
    if (!CmpDataBlk(unit)) {
        if (StillOwns(unit, pcVfyData)) ShowCmdResult(drVerifyErr, unit);
        return;
    }
    if (!BlockAdvance(unit)) return TxCmdParam4(wcRdDataBlk, BlkCnt[unit], unit);
    LogLang(unit, "Data Flash Verify Successed!", "Data Flash数据校验成功！");
    AfterVerify(unit, false);
}

void RxRdCodeBlkAck(uint8_t status, uint8_t unit, uint16_t len) {
    if (const uint8_t s = DataReplyStatus(status, unit, len, BlockBytes)) return ShowCmdResult(s, unit);
    StoreRdCodeBlk(unit);
    if (!BlockAdvance(unit)) return TxCmdParam4(wcRdCodeBlk, BlkCnt[unit], unit);
    // The progress ends before the log line and the read-back check view are shown.
    FlashReadDone = 1;
    EndUnitProgress(false, unit);
    LogLang(unit, "Code Flash Has been read out!", "Code Flash数据读取成功！");
    if (MainWnd) MainWnd->ShowRdCodeChk();
}

void RxRdDataBlk(uint8_t status, uint8_t unit, uint16_t len) {
    if (const uint8_t s = DataReplyStatus(status, unit, len, BlockBytes)) return ShowCmdResult(s, unit);
    const uint32_t base = BlkCnt[unit] * 256u;
    // Bytes past EepSize are dropped, but the reply must still carry a full block.
    for (uint32_t i = 0; i < BlockBytes && base + i < EepSize; ++i)
        EepBuf[base + i] = ReplyData(unit)[i];
    if (!BlockAdvance(unit)) return TxCmdParam4(wcRdDataBlk, BlkCnt[unit], unit);
    LogLang(unit, "Data Flash has been read out!", "读取Data Flash数据成功！");
    EndUnitProgress(false, unit);
    if (MainWnd) MainWnd->FillEepView();
}

void RxRdOpbAck(uint8_t status, uint8_t unit, uint16_t len) {
    // Only OpbReplyLen (8) payload bytes are required, not a block.
    if (const uint8_t s = DataReplyStatus(status, unit, len, OpbReplyLen)) return ShowCmdResult(s, unit);
    EndUnitProgress(false, unit);
    if (MainWnd) MainWnd->LogRdCfgChk(unit);
}

void RxRdSpecAdr(uint8_t status, uint8_t unit, uint16_t len) {
    if (const uint8_t s = DataReplyStatus(status, unit, len, RdLength)) return ShowCmdResult(s, unit);
    // The dump's failure is passed to EndUnitProgress as true.
    EndUnitProgress(!DumpRdSpecAdr(ReplyData(unit), RdLength, unit), unit);
}

// Pairs each pending-command code with the handler above that answers it, and adds the
// status-report handler.
void RegisterReplyHandlers() {
    RegisterReplyHandler(pcDnldCfg, RxDnldStartAck);
    RegisterReplyHandler(pcDnldCode, RxDnldCodeBlkAck);
    RegisterReplyHandler(pcDnldData, RxDnldDataBlkAck);
    RegisterReplyHandler(pcBlankChk, RxBlankChkAck);
    RegisterReplyHandler(pcErase, RxEraseAck);
    RegisterReplyHandler(pcPrgCode, RxPrgCodeBlkAck);
    RegisterReplyHandler(pcPrgData, RxPrgDataBlkAck);
    RegisterReplyHandler(pcWtOpb, RxWtOpbAck);
    RegisterReplyHandler(pcVfyCode, RxVfyCodeBlk);
    RegisterReplyHandler(pcVfyData, RxVfyDataBlk);
    RegisterReplyHandler(pcRdCode, RxRdCodeBlkAck);
    RegisterReplyHandler(pcRdData, RxRdDataBlk);
    RegisterReplyHandler(pcRdOpb, RxRdOpbAck);
    RegisterReplyHandler(pcRdSpecAdr, RxRdSpecAdr);
    RegisterStatusReportHandler(HdlStatusReport);
}
