/*
 * Builds the requests in each unit's CmdBuf and sends them. Parameter frames hold a header, a
 * 64-byte parameter block from the unit's run and an optional payload; download frames carry their
 * payload straight after the header, and the download start carries a masked configuration block
 * twice. Image blocks come from FlashBuf or EepBuf padded with 0xFF, and program blocks get the
 * run's serial number patched in. TxFrame then appends the check, line-encodes into TxBuf and
 * hands the result to the unit's port.
 */
#include "CmdFrames.h"

#include <algorithm>
#include <cstring>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FrameCodec.h"
#include "ProtocolValues.h"
#include "PseudoRandom.h"
#include "SerialRuns.h"
#include "UsbId.h"

namespace {
// One image block: 16 pages of 256 bytes.
constexpr uint16_t BlkSize = 4096;
constexpr uint16_t HdrLen = sizeof(TCmdFrame);
constexpr uint16_t ParamLen = sizeof(TParamBlk);

uint8_t RandomByte() {
    return static_cast<uint8_t>(RandomBelow(255));
}

template <typename T> void PutRecord(const T& rec, uint16_t ofs, uint8_t unit) {
    std::memcpy(CmdBuf[unit] + ofs, &rec, sizeof(T));
}

void PutHeader(uint8_t cmd, uint16_t arg, uint16_t payloadLen, uint8_t unit) {
    const TCmdFrame hdr{cmd, arg, PrgModelCode, ChipSeriesCode, ChipPartIdx, payloadLen};
    PutRecord(hdr, 0, unit);
}

// Copies one block of an image; bytes that would lie beyond the image buffer go as 0xFF.
void CopyImageBlock(const uint8_t* image, uint32_t imageSize, uint64_t start, uint8_t* dst) {
    // With imageSize 0x10000 and start 0xF800, 2048 bytes are copied and 2048 are filled with
    // 0xFF; a start at or past the end copies none.
    const uint64_t avail = start < imageSize ? imageSize - start : 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(avail, BlkSize));
    if (n) std::memcpy(dst, image + start, n);
    std::memset(dst + n, 0xFF, BlkSize - n);
}

// Writes the serial number of the unit's run over the bytes of the block that hold it; a number
// that straddles two blocks gets its bytes patched into each of them.
void PatchSn(uint32_t snIndex, uint64_t blkStart, uint8_t unit) {
    const TUnitSn& sn = RunSn[unit];
    for (uint32_t k = 0; k < 4; ++k) {
        // The 64-bit index keeps snIndex + 3 from wrapping. With a block at 0x1000 and snIndex
        // 0x1FFE, k = 0 and 1 land at block offsets 0xFFE and 0xFFF, while k = 2 and 3 are left
        // for the next block.
        const uint64_t idx = uint64_t{snIndex} + k;
        if (idx < blkStart || idx >= blkStart + BlkSize) continue;
        // Big endian puts the top byte first: k = 0 takes bits 24..31, whereas little endian takes
        // bits 0..7.
        const uint32_t shift = sn.BigEndian ? 8 * (3 - k) : 8 * k;
        // Block byte offsets count from behind the header and parameter block, 72 bytes into
        // CmdBuf.
        CmdBuf[unit][HdrLen + ParamLen + (idx - blkStart)] = static_cast<uint8_t>(sn.Value >> shift);
    }
}

void PutTextBytes(const std::string& text, char* dst, uint16_t width) {
    std::memset(dst, 0, width);
    const size_t len = Utf8FitLen(text.c_str(), width);
    if (len == 0)
        dst[0] = '?';
    else
        std::memcpy(dst, text.data(), len);
}

// The code pages, control flags, timings and image checksums come from the run the block belongs
// to; the chip's own values cannot change while it runs.
TParamBlk MakeParamBlk(uint16_t arg, const TUnitSn& run) {
    // Value-initialized, so every Zero field and anything not set below is zero.
    TParamBlk p{};
    p.PrgModelCode = PrgModelCode;
    p.ChipSeriesCode = ChipSeriesCode;
    p.ChipPartIdx = ChipPartIdx;
    p.RandomByte = RandomByte();
    p.AutoStartEn = run.AutoStartEn;
    p.Arg = arg;
    p.EepStartAdr = EepStartAdr;
    p.FlashPageCnt = run.FlashPageCnt;
    p.EepSize = EepSize;
    p.CfgPageSize = CfgPageSize;
    p.CfgSize = CfgSize;
    p.EepPageSize = EepPageSize;
    p.CfgStartAdrLo = static_cast<uint16_t>(CfgStartAdr);
    static_assert(sizeof p.CtrlFlags == sizeof run.CtrlFlags);
    std::memcpy(p.CtrlFlags, run.CtrlFlags, sizeof p.CtrlFlags);
    p.FlashStartAdr = FlashStartAdr;
    p.VddOnTime = run.VddOnTime;
    p.PwDnTime = run.PwDnTime;
    p.InStbTime = run.InStbTime;
    p.OutStbTime = run.OutStbTime;
    p.FlashChk16 = run.FlashChk16;
    p.FlashAcc16 = run.FlashAcc16;
    p.EepChk16 = run.EepChk16;
    p.EepAcc16 = run.EepAcc16;
    p.CfgChk16 = run.CfgChk16;
    p.CfgAcc16 = run.CfgAcc16;
    p.OpbCountCode = OpbCountCode;
    p.RtmTime = run.RtmTime;
    return p;
}

// Header and parameter block; the payload may go on behind the block.
void PutParamFrame(uint8_t cmd, uint16_t arg, uint16_t payloadLen, uint8_t unit) {
    PutHeader(cmd, arg, payloadLen, unit);
    // The parameter block's own Arg stays 0; the argument travels in the header.
    BuildParamBlk(HdrLen, 0, unit);
}

void SendTxBuf(uint16_t len, uint8_t unit) {
    // Without a port for the unit the frame is built but not sent.
    if (CommArr[unit]) CommArr[unit]->SendCommData(TxBuf[unit], len);
}

// The configuration block of a run with the given serial-number start and step: a download gives
// each unit its own, a project keeps the collected ones.
void PutCfgBlk(uint16_t ofs, const TUnitSn& run, uint32_t snStart, uint16_t snStep, uint8_t unit) {
    TCfgBlk b{};
    std::memcpy(b.Magic, "KRVD", 4);
    b.Param = MakeParamBlk(static_cast<uint16_t>(RandomBelow(65535)), run);
    b.SnEnable = SnEnable;
    b.SnLen = SnLen;
    b.SnStep = snStep;
    b.SnAddr = SnAddr;
    b.SnStart = snStart;
    // ChkSumReady equal to 5 selects the CRC-16s; otherwise the byte sums go in, with FileAcc32
    // cut to its low 16 bits.
    const bool crcReady = ChkSumReady == 5;
    b.FlashSum16 = crcReady ? FlashCrc16 : FlashAcc16;
    b.AllDataSum16 = crcReady ? AllDataCrc16 : static_cast<uint16_t>(FileAcc32);
    b.CountCtrl = CountCtrl;
    b.CountLimit = CountLimit;
    std::memcpy(b.OpbImage, CfgBuf, sizeof b.OpbImage);
    PutTextBytes(ChipName, b.ChipName, sizeof b.ChipName);
    PutTextBytes(ObjFileName, b.ObjFileName, sizeof b.ObjFileName);
    for (uint8_t& r : b.RandomFill)
        r = RandomByte();
    const auto* raw = reinterpret_cast<const uint8_t*>(&b);
    // Chk16 covers bytes 0..507, and Sum16 covers 0..509 including the Chk16 just written, so this
    // order must stay.
    b.Chk16 = CalcFrmChk16(raw, 0, offsetof(TCfgBlk, Chk16) - 1);
    b.Sum16 = CalcSum16(raw, 0, offsetof(TCfgBlk, Sum16) - 1);
    PutRecord(b, ofs, unit);
}

void TxFixedFrame(const uint8_t* frame, uint16_t len, uint8_t unit) {
    // Fixed frames go through CmdBuf so that TxFrame can append the check behind them.
    std::memcpy(CmdBuf[unit], frame, len);
    TxFrame(len, unit);
}
} // namespace

void TxFrame(uint16_t len, uint8_t unit) {
    // For a 72-byte parameter frame the check covers bytes 0..71 and lands at 72..73, low byte
    // first, so CmdBuf must hold len + 2 bytes.
    const uint16_t c = CalcFrmChk16(CmdBuf[unit], 0, len - 1u);
    CmdBuf[unit][len] = static_cast<uint8_t>(c);
    CmdBuf[unit][len + 1] = static_cast<uint8_t>(c >> 8);
    SendTxBuf(SlipEncFrame(CmdBuf[unit], TxBuf[unit], static_cast<uint16_t>(len + 2)), unit);
}

void TxDevProbe(uint8_t unit) {
    // Already in line form with its delimiters and filler, so it goes straight to TxBuf without a
    // frame check or encoding.
    static const uint8_t probe[] = {0xC0, wcDevProbe, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(TxBuf[unit], probe, sizeof probe);
    SendTxBuf(sizeof probe, unit);
}

void TxCmdParam(uint8_t cmd, uint16_t arg, uint8_t unit) {
    PutParamFrame(cmd, arg, ParamLen, unit);
    TxFrame(HdrLen + ParamLen, unit);
}

void TxCmdParam4(uint8_t cmd, uint16_t arg, uint8_t unit) {
    // Four 256-byte pages make 1 KiB: a page count of 40 travels as 10.
    TxCmdParam(cmd, arg >> 2, unit);
}

void TxRdSpecAdrCmd(uint8_t cmd, uint16_t arg, uint8_t unit) {
    PutParamFrame(cmd, arg, ParamLen, unit);
    uint8_t* blk = CmdBuf[unit] + HdrLen;
    // Must follow PutParamFrame, whose block would otherwise cover these bytes with the run's
    // checksums.
    std::memcpy(blk + offsetof(TParamBlk, FlashChk16), &RdStartAdr, sizeof RdStartAdr);
    std::memcpy(blk + offsetof(TParamBlk, EepChk16), &RdLength, sizeof RdLength);
    TxFrame(HdrLen + ParamLen, unit);
}

void TxWtOpb(uint8_t unit) {
    constexpr uint16_t opbLen = 256;
    PutParamFrame(wcChipOp, oaWtOpb, ParamLen + opbLen, unit);
    std::memcpy(CmdBuf[unit] + HdrLen + ParamLen, CfgBuf, opbLen);
    TxFrame(HdrLen + ParamLen + opbLen, unit);
}

void TxPrgCodeBlk(uint8_t cmd, uint16_t page, uint32_t bufOfs, uint8_t unit) {
    PutParamFrame(cmd, page >> 2, ParamLen + BlkSize, unit);
    // Page 16 with bufOfs 0x800 starts at 0x1800; the 64-bit sum cannot wrap.
    const uint64_t s = (static_cast<uint64_t>(page) << 8) + bufOfs;
    CopyImageBlock(FlashBuf, FlashBufSize, s, CmdBuf[unit] + HdrLen + ParamLen);
    // Patched after the copy, so the serial number replaces the image bytes at its index.
    if (uint32_t i = 0; SnCodeIndex(unit, i)) PatchSn(i, s, unit);
    TxFrame(HdrLen + ParamLen + BlkSize, unit);
}

void TxPrgDataBlk(uint8_t cmd, uint16_t page, uint8_t unit) {
    PutParamFrame(cmd, page >> 2, ParamLen + BlkSize, unit);
    const uint64_t s = static_cast<uint64_t>(page) << 8;
    CopyImageBlock(EepBuf, EepBufSize, s, CmdBuf[unit] + HdrLen + ParamLen);
    if (uint32_t i = 0; SnDataIndex(unit, i)) PatchSn(i, s, unit);
    TxFrame(HdrLen + ParamLen + BlkSize, unit);
}

void TxDnldCodeBlk(uint8_t cmd, uint16_t page, uint32_t bufOfs, uint8_t unit) {
    // Download blocks carry no parameter block: the image data starts at offset 8.
    PutHeader(cmd, page >> 2, BlkSize, unit);
    CopyImageBlock(FlashBuf, FlashBufSize, static_cast<uint64_t>(page) * 256 + bufOfs, CmdBuf[unit] + HdrLen);
    TxFrame(HdrLen + BlkSize, unit);
}

void TxDnldDataBlk(uint8_t cmd, uint16_t page, uint8_t unit) {
    PutHeader(cmd, page >> 2, BlkSize, unit);
    CopyImageBlock(EepBuf, EepBufSize, static_cast<uint64_t>(page) * 256, CmdBuf[unit] + HdrLen);
    TxFrame(HdrLen + BlkSize, unit);
}

uint8_t CfgMaskLow(uint16_t key) {
    // The top bit is always set, so neither mask is zero.
    return static_cast<uint8_t>(((key & 0xFF) ^ CfgScrambleA) | 0x80);
}
uint8_t CfgMaskHigh(uint16_t key) {
    return static_cast<uint8_t>(((key >> 8) ^ CfgScrambleB) | 0x80);
}

void TxDnldCfgBlk(uint8_t cmd, uint16_t key, uint8_t unit) {
    constexpr uint16_t payloadLen = 2 * CfgBlkLen;
    PutHeader(cmd, key, payloadLen, unit);
    const TUnitSn& run = RunSn[unit];
    PutCfgBlk(HdrLen, run, run.DnldStart, run.DnldStep, unit);
    uint8_t* payload = CmdBuf[unit] + HdrLen;
    // The block, built at offset 8, is duplicated behind itself before masking.
    std::memcpy(payload + CfgBlkLen, payload, CfgBlkLen);
    const uint8_t lo = CfgMaskLow(key), hi = CfgMaskHigh(key);
    // Even payload bytes take the low mask and odd ones the high mask, over both copies: for key
    // 0x1234, lo comes from 0x34 and hi from 0x12.
    for (uint16_t j = 0; j < payloadLen; j += 2) {
        payload[j] ^= lo;
        payload[j + 1] ^= hi;
    }
    TxFrame(HdrLen + payloadLen, unit);
}

void TxResetCmd(uint8_t unit) {
    // TxFrame appends the check behind these bytes and line-encodes them like any other frame.
    static const uint8_t frame[] = {wcReset, 'R', 'E', 'S', 'T', 0xA8, 0x02, 0x00, 0x00, 0x00};
    TxFixedFrame(frame, sizeof frame, unit);
}

void TxStartAppCmd(uint8_t unit) {
    static const uint8_t frame[] = {wcStartApp, 'A', 'P', 'R', 'G', 0x9F, 0x00, 0x00};
    TxFixedFrame(frame, sizeof frame, unit);
}

void BuildParamBlk(uint16_t ofs, uint16_t arg, uint8_t unit) {
    PutRecord(MakeParamBlk(arg, RunSn[unit]), ofs, unit);
}

void BuildCfgBlk(uint16_t ofs, uint8_t unit) {
    // Unlike BuildParamBlk, the values are the current ones from SettingsNow and the global
    // SnStart and SnStep.
    PutCfgBlk(ofs, SettingsNow(), SnStart, SnStep, unit);
}

void PutStrField(const std::string& text, uint16_t ofs, uint16_t width, uint8_t unit) {
    PutTextBytes(text, reinterpret_cast<char*>(CmdBuf[unit] + ofs), width);
}
