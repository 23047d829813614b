#include "StepStarters.h"

#include <string>

#include "CmdFrames.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "LanguagSX.h"
#include "PseudoRandom.h"
#include "SerialRuns.h"
#include "StrFmt.h"
#include "UnitLog.h"
#include "UnitProgress.h"

namespace {

// Reply time-outs in 10 ms ticks.
constexpr uint16_t StepTicks = 500;
constexpr uint16_t EraseTicks = 3000;
constexpr uint32_t PagesPerBlock = 16;
constexpr uint32_t BlockBytes = 4096;

enum TGaugeMode : bool { gmTimed = false, gmBlocks = true };

void BeginStep(uint8_t unit, TPendCmd pend, const char* en, const char* zh) {
    PendCmd[unit] = pend;
    if (en) LogUnitMsg(SelLangStr(en, zh), unit);
}

// Ends the step at once, failed, before anything is sent: a page count from a project file or a
// chip size must never walk the block requests, the compare or the stores outside the image or the
// chip. The texts carry the page count (%u).
void RefuseStep(uint32_t pages, const char* en, const char* zh, uint8_t unit) {
    LogUnitMsg(StrFmt(SelLangStr(en, zh).c_str(), pages), unit);
    EndUnitProgress(true, unit);
}

// Whether the last 4 KiB block of the step lies inside the image buffer.
bool StepFitsImage(uint32_t pages, uint32_t bufOfs, uint32_t bufSize, uint8_t unit) {
    const uint64_t need = uint64_t(bufOfs) + (pages + PagesPerBlock - 1) / PagesPerBlock * BlockBytes;
    if (need <= bufSize) return true;
    RefuseStep(pages, "%u pages reach beyond the image buffer, nothing sent!",
               "%u页超出映像缓冲区，未发送数据！", unit);
    return false;
}

bool CodeStepFits(uint32_t pages, uint8_t unit) {
    if (pages > FlashSizeKB * 4u) {
        RefuseStep(pages, "%u pages reach beyond the chip's flash, nothing sent!",
                   "%u页超出芯片Flash，未发送数据！", unit);
        return false;
    }
    return StepFitsImage(pages, FlashBufOfs, FlashBufSize, unit);
}

// The code pages of the unit's run, fixed at its start.
uint16_t RunPages(uint8_t unit) {
    return RunSn[unit].FlashPageCnt;
}

// A single step is a run of its own; inside the automatic sequence the run's settings hold.
void TakeSingleStepSettings(uint8_t unit) {
    if (!AutoSeq[unit]) TakeRunSettings(unit);
}

// 256-byte pages of the data-flash image: EepSize rounded up.
uint16_t DataPageCnt() {
    return static_cast<uint16_t>(EepSize / 256 + (EepSize % 256 ? 1 : 0));
}

} // namespace

void CmdStartDnld(uint8_t unit) {
    TakeRunSettings(unit);
    BeginStep(unit, pcDnldCfg, "Start to Download Data to Progrmmer......", "开始下载芯片数据......");
    StartUnitProgress(StepTicks, RunPages(unit), gmTimed, unit);
    if (!TakeDnldSn(unit)) {
        LogUnitMsg(SnGainTooLargeText(), unit);
        EndUnitProgress(true, unit);
        return;
    }
    TxDnldCfgBlk(wcDnldCfgBlk, static_cast<uint16_t>(RandomBelow(65525)), unit);
}

void CmdDnldCodeBlk(uint8_t unit) {
    BeginStep(unit, pcDnldCode, nullptr, nullptr);
    if (!CodeStepFits(RunPages(unit), unit)) return;
    StartUnitProgress(StepTicks, RunPages(unit), gmBlocks, unit);
    TxDnldCodeBlk(wcDnldCodeBlk, BlkCnt[unit], FlashBufOfs, unit);
}

void CmdDnldDataBlk(uint8_t unit) {
    BeginStep(unit, pcDnldData, "Code Flash download success, start to dwonload Data Flash......",
              "Code Flash下载完成,开始下载Data Flash数据......");
    StartUnitProgress(StepTicks, DataPageCnt(), gmBlocks, unit);
    TxDnldDataBlk(wcDnldDataBlk, BlkCnt[unit], unit);
}

void CmdAutoBlankChk(uint8_t unit) {
    AutoSeq[unit] = 1;
    TakeRunSn(unit);
    CmdBlankChk(unit);
}

void CmdBlankChk(uint8_t unit) {
    TakeSingleStepSettings(unit);
    BeginStep(unit, pcBlankChk, "Start to Chip Blank Checking......", "开始芯片查空......");
    StartUnitProgress(StepTicks, RunPages(unit), gmTimed, unit);
    TxCmdParam(wcChipOp, oaBlankChk, unit);
}

void CmdEraseChip(uint8_t unit) {
    TakeSingleStepSettings(unit);
    BeginStep(unit, pcErase, "Do Chip Erase......", "执行芯片擦除......");
    StartUnitProgress(EraseTicks, RunPages(unit), gmTimed, unit);
    TxCmdParam(wcChipOp, oaErase, unit);
}

void CmdPrgCode(uint8_t unit) {
    // A single program command is a run of its own; inside the automatic sequence the number was
    // taken at its start.
    if (!AutoSeq[unit]) TakeRunSn(unit);
    BeginStep(unit, pcPrgCode, "Start to Program Code Flash Data......", "开始Code Flash编程......");
    if (!CodeStepFits(RunPages(unit), unit)) return;
    StartUnitProgress(StepTicks, RunPages(unit), gmBlocks, unit);
    TxPrgCodeBlk(wcPrgCodeBlk, BlkCnt[unit], FlashBufOfs, unit);
}

void CmdPrgData(uint8_t unit) {
    BeginStep(unit, pcPrgData, "Start to program Data Flash......", "开始Data Flash数据编程......");
    StartUnitProgress(StepTicks, DataPageCnt(), gmBlocks, unit);
    TxPrgDataBlk(wcPrgDataBlk, BlkCnt[unit], unit);
}

void CmdVfyCode(uint8_t unit) {
    // A single verify skips the serial-number bytes as the settings stand; inside the automatic
    // sequence its run's window holds.
    TakeSingleStepSettings(unit);
    BeginStep(unit, pcVfyCode, "Start to Verify Code Flash Data......", "开始Code Flash数据校验......");
    if (!CodeStepFits(RunPages(unit), unit)) return;
    StartUnitProgress(StepTicks, RunPages(unit), gmBlocks, unit);
    TxCmdParam(wcRdCodeBlk, 0, unit);
}

void CmdVfyData(uint8_t unit) {
    BeginStep(unit, pcVfyData, "Start to Verify Data Flash Data......", "开始Data Flash数据校验......");
    StartUnitProgress(StepTicks, DataPageCnt(), gmBlocks, unit);
    TxCmdParam(wcRdDataBlk, 0, unit);
}

void CmdWtOpb(uint8_t unit) {
    TakeSingleStepSettings(unit);
    BeginStep(unit, pcWtOpb, "Write Chip Option/Config Data......", "写芯片Option Data......");
    StartUnitProgress(StepTicks, RunPages(unit), gmTimed, unit);
    TxWtOpb(unit);
}

void CmdRdCode(uint8_t unit) {
    TakeRunSettings(unit);
    PendCmd[unit] = pcRdCode;
    AutoSeq[unit] = 0;
    const uint32_t pages = FlashSizeKB * 4u;
    if (!StepFitsImage(pages, 0, FlashBufSize, unit)) return;
    // The image read is the whole chip, and so is what a later download or program sends of it.
    FlashPageCnt = static_cast<uint16_t>(pages);
    FlashEndAdr = FlashStartAdr + FlashSizeKB * 1024u - 1;
    StartUnitProgress(StepTicks, static_cast<uint16_t>(pages), gmBlocks, unit);
    LogUnitMsg(SelLangStr("Read Chip Code Flash......", "读取芯片Code Flash Data......"), unit);
    TxCmdParam4(wcRdCodeBlk, BlkCnt[unit], unit);
}

void CmdRdData(uint8_t unit) {
    TakeRunSettings(unit);
    AutoSeq[unit] = 0;
    BeginStep(unit, pcRdData, "Read Chip Data Flash......", "读取芯片Data Flash Data......");
    StartUnitProgress(StepTicks, DataPageCnt(), gmBlocks, unit);
    TxCmdParam4(wcRdDataBlk, BlkCnt[unit], unit);
}

void CmdRdOpb(uint8_t unit) {
    TakeRunSettings(unit);
    BeginStep(unit, pcRdOpb, "Read Chip Option/COnfig Data ......", "读取芯片Option Data ......");
    StartUnitProgress(StepTicks, FlashPageCnt, gmTimed, unit);
    TxCmdParam(wcChipOp, oaRdOpb, unit);
}

void CmdRdSpecAdr(uint8_t unit) {
    TakeRunSettings(unit);
    PendCmd[unit] = pcRdSpecAdr;
    StartUnitProgress(StepTicks, FlashPageCnt, gmTimed, unit);
    if (IGauge* g = GaugeArr[unit]) g->SetProgress(StepTicks / 2);
    TxRdSpecAdrCmd(wcChipOp, oaRdSpecAdr, unit);
}

void CmdRdChipId(uint8_t unit) {
    TakeRunSettings(unit);
    PendCmd[unit] = pcRdChipId;
    LogMsg(SelLangStr("Read Chip Information Data......", "读取芯片信息数据......"));
    StartUnitProgress(StepTicks, FlashPageCnt, gmTimed, unit);
    TxCmdParam(wcChipOp, oaRdChipId, unit);
}

void CmdDnldDone(uint8_t unit) {
    EndUnitProgress(false, unit);
    ++DnldDoneCnt;
    LogUnitMsg(SelLangStr("Data Donwload Success!", "数据下载成功！"), unit);
    TxResetCmd(unit);
}

void CmdPrgDone(uint8_t unit) {
    LogUnitMsg(SelLangStr("Chip programming Successed!", "编程操作成功！"), unit);
    EndUnitProgress(false, unit);
}
