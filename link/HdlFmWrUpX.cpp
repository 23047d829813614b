/*
 * Reads the programmer firmware file into FmWrBuf and feeds it to one unit block by block.
 * LoadFmWrFile reads a masked magic, a version and XOR-masked header words, unmasks the body with
 * the file's own key table, and accepts the file only when a running 32-bit sum of every byte read
 * matches the word after the filler. StartFmWrUpgrade then sends block 0. Each acknowledgement
 * that reaches HdlFmWrBlkAck sends the next block until BlkTotal blocks are acknowledged, and then
 * the closing frame goes out. FmWrRecord keeps which ports were upgraded and which units had no
 * effect.
 */
#include "HdlFmWrUpX.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "CmdFrames.h"
#include "DefGlobals.h"
#include "DevResult.h"
#include "LanguagSX.h"
#include "ProtocolValues.h"
#include "PseudoRandom.h"
#include "StrFmt.h"
#include "UnitLog.h"
#include "UnitProgress.h"
#include "UnitRoll.h"

namespace {
constexpr char FmWrMagic[] = "DaxFmWr";
constexpr uint32_t MagicLen = 7;
constexpr uint32_t VersionLen = 8;
constexpr uint32_t KeyBufLen = 4096;
constexpr uint16_t BlkImageLen = 2048;
// 4136 = 8 header bytes + 2048 image bytes + 2080 pad bytes.
constexpr uint16_t BlkFrameLen = 4136; // before the frame check
// 0x1020 = 4128, the frame less its 8-byte header.
constexpr uint16_t BlkPayloadLen = 0x1020;
// 8 + 2048 = 2056, where the pad after the image begins.
constexpr uint16_t BlkPadOfs = 8 + BlkImageLen;
constexpr uint16_t BlkAddrSpan = 1024;
constexpr uint16_t StartTimeOut = 500;

// Sequential reading of the loaded file; every byte read is added to the running sum.
struct TFmWrReader {
    const uint8_t* data;
    uint32_t pos;
    uint32_t sum;
    uint8_t Next() {
        // sum wraps modulo 2^32.
        sum += data[pos];
        return data[pos++];
    }
};

std::string RdMaskedStrSum(TFmWrReader& rd, uint32_t n, uint8_t mask) {
    std::string text;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t b = rd.Next();
        // Zero bytes stay zero; all others are XORed with mask.
        text.push_back(static_cast<char>(b ? b ^ mask : 0));
    }
    return text;
}

void RdFmWrVersion(TFmWrReader& rd, uint32_t n) {
    std::memset(FmWrVersion, 0, sizeof FmWrVersion);
    for (uint32_t i = 0; i < n; ++i)
        FmWrVersion[i] = static_cast<char>(rd.Next());
    // A version not beginning with 'V' is cleared, but its bytes still count in the sum.
    if (FmWrVersion[0] != 'V') std::memset(FmWrVersion, 0, sizeof FmWrVersion);
}

uint16_t RdWordSum(TFmWrReader& rd) {
    const uint8_t lo = rd.Next();
    // Low byte first: bytes 0x34 then 0x12 give 0x1234.
    return static_cast<uint16_t>(lo | rd.Next() << 8);
}

void SumBytes(TFmWrReader& rd, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        rd.Next();
}

uint32_t RdFileIntoFmWrBuf(const std::string& fileName) {
    std::ifstream f(fileName, std::ios::binary);
    if (!f) return 0;
    // At most FmWrBufSize bytes are read; the count returned is what arrived, or 0 when the file
    // cannot be opened.
    f.read(reinterpret_cast<char*>(FmWrBuf), FmWrBufSize);
    return static_cast<uint32_t>(f.gcount());
}

// Unmasks the body in place: group g of four bytes with key bytes 4m, 4m+1, 4m, 4m+1 (m = g mod
// 1024); the writing position stays behind the reading one.
void UnmaskBody(TFmWrReader& rd, uint32_t paddedLen) {
    // The key buffer is zero-initialised, so key bytes past the 3290 table bytes are 0. For group
    // g = 1000, m = 4000, and those bytes pass unchanged.
    std::array<uint8_t, KeyBufLen> key{};
    for (uint32_t i = 0; i < FmWrKeyTableLen; ++i)
        key[i] = rd.Next();
    for (uint32_t g = 0; g < paddedLen / 4; ++g) {
        const uint32_t m = (g % 1024) * 4;
        const uint8_t k[4] = {key[m], key[m + 1], key[m], key[m + 1]};
        for (uint32_t j = 0; j < 4; ++j)
            FmWrBuf[4 * g + j] = rd.Next() ^ k[j];
    }
}

uint32_t ReadU32(const uint8_t* p) {
    // p[3] is widened first so that shifting it by 24 cannot overflow an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A one-byte reply whose well-checked result is no success; a reply whose check failed says
// nothing about the block and counts as its acknowledgement.
bool BlkRefused(uint8_t status, uint8_t unit) {
    // Bytes 6 and 7 of the reply hold its payload length, low byte first.
    const uint16_t payloadLen = static_cast<uint16_t>(CmdBuf[unit][6] | CmdBuf[unit][7] << 8);
    return payloadLen == 1 && status != drOk && status != drSuccess && status != drFrameChkErr;
}

uint16_t FmWrBlkTotal() {
    // Start 0x1000 and end 0x4FFF give 0x3FFF / 1024 + 1 = 15 + 1 = 16 blocks.
    return static_cast<uint16_t>((FmWrEndAdr - FmWrStartAdr) / BlkAddrSpan + 1);
}

} // namespace

void LoadFmWrFile(const std::string& fileName) {
    FmWrValid = 0;
    const uint32_t size = RdFileIntoFmWrBuf(fileName);
    TFmWrReader rd{FmWrBuf, 0, 0};
    // A file that is too short, or whose unmasked magic differs, leaves FmWrValid at 0.
    if (size < MagicLen || RdMaskedStrSum(rd, MagicLen, FmWrMagicMask) != FmWrMagic) return;
    FmWrStartAdr = FmWrImageStart;
    // The header ends at offset 25: 7 magic bytes, 8 version bytes and five 16-bit words.
    if (size < FmWrKeyTableOfs) return;
    RdFmWrVersion(rd, VersionLen);
    // The first word masks the end address and the body length by XOR; the third and fourth words
    // are only summed.
    const uint16_t w = RdWordSum(rd);
    FmWrEndAdr = RdWordSum(rd) ^ w;
    RdWordSum(rd);
    RdWordSum(rd);
    FmWrBodyLen = RdWordSum(rd) ^ w;
    // A 1000-byte body rounds up to 1008: fileLen = 3315 + 1008 + 876 + 4 = 5203, and paddedLen =
    // 1008, which allows one 2048-byte block.
    const uint32_t fileLen = FmWrFileLen(FmWrBodyLen);
    const uint32_t paddedLen = fileLen - FmWrBodyOfs - FmWrFillerLen - 4;
    // Every field read must lie inside the file, and every block sent must begin inside the body
    // (so all of them lie inside FmWrBuf).
    if (fileLen > size || FmWrEndAdr < FmWrStartAdr ||
        FmWrBlkTotal() > (paddedLen + BlkImageLen - 1) / BlkImageLen)
        return;
    UnmaskBody(rd, paddedLen);
    SumBytes(rd, FmWrFillerLen);
    const uint32_t sum = rd.sum;
    // The sum covers every byte from the magic through the filler and is compared with the
    // little-endian word right after it, which sits at offset 5199 in the example.
    FmWrValid = ReadU32(FmWrBuf + rd.pos) == sum ? 1 : 0;
    // The last block may reach past the body: there the unit gets erased flash, never the file's
    // own undecoded bytes.
    std::fill(FmWrBuf + paddedLen, FmWrBuf + FmWrBufSize, uint8_t{0xFF});
}

void StartFmWrUpgrade(uint8_t unit) {
    if (FmWrValid != 1) return;
    FmWrBusy = 1;
    FmWrUnitBusy[unit] = 1;
    // The port is marked at the start, so it counts as upgraded even when the upgrade then fails.
    FmWrRecord.DonePorts.insert(ComPortName[unit]);
    FmWrRecord.NoEffect[unit] = 0;
    RollUpgrading(unit);
    DevLinked[unit] = 1;
    // From here on, the unit's replies go to the handler registered for pcFmWrUpgrade.
    PendCmd[unit] = pcFmWrUpgrade;
    TimedGauge[unit] = 0;
    UnitBusy[unit] = 1;
    RxTimeOut[unit] = StartTimeOut;
    BlkCnt[unit] = 0;
    BlkTotal[unit] = FmWrBlkTotal();
    if (IGauge* gauge = GaugeArr[unit]) {
        gauge->SetMaxValue(BlkTotal[unit]); // first: a position beyond an earlier maximum would be cut to it
        gauge->SetProgress(2);
        gauge->SetForeColor(TGaugeColor::gcBlue);
    }
    LogUnitMsg(
        StrFmt(
            SelLangStr("Start to upgrade programmer %d firmware......", "开始升级编程器%d固件......").c_str(),
            unit + 1),
        unit);
    // Only block 0 is sent here; HdlFmWrBlkAck sends each later one.
    TxFmWrBlk(0, unit);
}

void TxFmWrBlk(uint16_t blk, uint8_t unit) {
    uint8_t* f = CmdBuf[unit];
    const uint16_t key = static_cast<uint16_t>(RandomBelow(65525));
    f[0] = wcFmWrBlk;
    // Only the low 8 bits of blk * 4 are kept: block 3 gives 12.
    f[1] = static_cast<uint8_t>(blk * 4);
    f[2] = static_cast<uint8_t>(key);
    f[3] = static_cast<uint8_t>(key >> 8);
    f[4] = static_cast<uint8_t>(RandomBelow(255));
    f[5] = static_cast<uint8_t>(RandomBelow(255));
    f[6] = static_cast<uint8_t>(BlkPayloadLen);
    f[7] = static_cast<uint8_t>(BlkPayloadLen >> 8);
    // Only three bytes of every 4-byte image group travel; the fourth is always 0.
    const uint32_t s = (static_cast<uint32_t>(blk) * BlkImageLen) % FmWrBufSize;
    // The key's low, high and low bytes mask the first three bytes of each group.
    const uint8_t k[3] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                          static_cast<uint8_t>(key)};
    for (uint32_t i = 0; i < BlkImageLen; i += 4) {
        for (uint32_t j = 0; j < 3; ++j)
            f[8 + i + j] = FmWrBuf[s + i + j] ^ k[j];
        f[8 + i + 3] = 0;
    }
    // The pad runs for 2080 bytes from offset 2056: random in three of every four bytes, zero in
    // the fourth.
    for (uint32_t i = BlkPadOfs; i < BlkFrameLen; i += 4) {
        for (uint32_t j = 0; j < 3; ++j)
            f[i + j] = static_cast<uint8_t>(RandomBelow(255));
        f[i + 3] = 0;
    }
    // The image area is XORed once more with the pad bytes at the same position. Both fourth bytes
    // are 0, so the fourth bytes stay 0.
    for (uint32_t i = 0; i < BlkImageLen; ++i)
        f[8 + i] ^= f[BlkPadOfs + i];
    TxFrame(BlkFrameLen, unit);
}

void TxFmWrReset(uint8_t unit) {
    // Bytes 6 and 7 give a payload length of 2: the 10-byte frame is the 8 header bytes plus two.
    static const uint8_t frame[] = {wcFmWrEnd, 0x00, 'R', 'S', 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    std::memcpy(CmdBuf[unit], frame, sizeof frame);
    TxFrame(sizeof frame, unit);
}

void HdlFmWrBlkAck(uint8_t status, uint8_t unit, uint16_t) {
    // A refusal ends this unit's upgrade at once: no further block is sent and no closing frame.
    if (BlkRefused(status, unit)) {
        FmWrUnitBusy[unit] = 0;
        ShowCmdResult(status, unit);
        return;
    }
    if (IGauge* gauge = GaugeArr[unit]) gauge->SetProgress(gauge->Progress() + 1);
    ++BlkCnt[unit];
    // With 16 blocks, the 16th acknowledgement makes BlkCnt 16 and finishes the upgrade.
    if (BlkCnt[unit] < BlkTotal[unit]) {
        TxFmWrBlk(BlkCnt[unit], unit);
        return;
    }
    FmWrUnitBusy[unit] = 0;
    TxFmWrReset(unit);
    LogUnitMsg(StrFmt("Firmware %d Upgrade Completed!", unit + 1), unit);
    EndUnitProgress(false, unit);
}

void AbandonFmWrUpgrade(uint8_t unit) {
    // Only the busy flag is cleared; the gauge and the block counters keep their values.
    FmWrUnitBusy[unit] = 0;
}

bool FmWrUpgradedOnPort(uint8_t unit) {
    // The check goes by port name, so any unit later on the same port counts as upgraded.
    return FmWrRecord.DonePorts.count(ComPortName[unit]) > 0;
}

void SetFmWrNoEffect(uint8_t unit) {
    FmWrRecord.NoEffect[unit] = 1;
    RollNotUpgradable(unit);
}

bool FmWrNoEffectOn(uint8_t unit) {
    return FmWrRecord.NoEffect[unit] != 0;
}

void EndFmWrSession(uint8_t unit) {
    FmWrRecord.NoEffect[unit] = 0;
}

void ForgetFmWrUpgrades() {
    FmWrRecord.DonePorts.clear();
    // FmWrRecord.First is left as it is, so a unit's first upgrade stays its first.
    std::fill(std::begin(FmWrRecord.NoEffect), std::end(FmWrRecord.NoEffect), uint8_t{0});
}

bool FmWrFirstUpgradeProgress(int units) {
    bool progress = false;
    for (int u = 0; u < units && u < MaxUnits; ++u) {
        TFmWrFirst& first = FmWrRecord.First[u];
        // ffNone becomes ffRunning once the unit is seen busy. ffRunning reports progress and
        // turns into ffEnded in the tick that sees the unit idle, still reporting progress in that
        // tick. ffEnded never changes again.
        if (FmWrUnitBusy[u] && first == TFmWrFirst::ffNone) first = TFmWrFirst::ffRunning;
        if (first != TFmWrFirst::ffRunning) continue;
        progress = true;
        if (!FmWrUnitBusy[u]) first = TFmWrFirst::ffEnded;
    }
    return progress;
}
