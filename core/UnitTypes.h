#pragma once
// Small shared code sets of the per-unit state.
#include <cstdint>

constexpr int MaxUnits = 10;  // units 0..9
constexpr int UnitSlots = 11; // per-unit arrays have one spare slot (10), never used

// Awaited-reply code of a unit (PendCmd).
enum TPendCmd : uint8_t {
    pcDnldCfg = 0x03,
    pcDnldCode = 0x05,
    pcDnldData = 0x07,
    pcBlankChk = 0x10,
    pcErase = 0x15,
    pcPrgCode = 0x19,
    pcPrgData = 0x1A,
    pcWtOpb = 0x1F,
    pcVfyCode = 0x20,
    pcVfyData = 0x23,
    pcRdCode = 0x30,
    pcRdData = 0x32,
    pcRdOpb = 0x39,
    pcRdChipId = 0x3B,
    pcRdSpecAdr = 0x5A,
    pcFmWrUpgrade = 0xA0,
    pcInit = 0xF0,
    pcNone = 0xFF,
};

// A unit's serial-number settings and number, fixed when its run starts; the program blocks and
// the verify compares of the run use these, never the settings as they stand later.
struct TUnitSn {
    uint8_t Enable, Online, BigEndian;
    uint8_t Fresh; // taken by a command for the unit, its starter not yet run
    uint32_t Addr, Value;
    // The run's own switches, code range and control flags: a collection while it runs changes
    // nothing for it, neither its chain nor the parameter block of its requests.
    uint8_t EepPrgEn, OpbWriteEn;
    uint16_t FlashPageCnt;
    uint32_t FlashEndAdr;
    uint8_t CtrlFlags[6]; // SnCfgFlags .. ChipCfgFlags
    // The parameter block's timings, chip detection and image checksums of the run's start (the
    // chip it describes cannot change while a unit runs).
    uint8_t AutoStartEn, VddOnTime, PwDnTime, InStbTime, OutStbTime;
    uint16_t RtmTime;
    uint16_t FlashChk16, FlashAcc16, EepChk16, EepAcc16, CfgChk16, CfgAcc16;
    // The serial numbers a download hands the unit for stand-alone programming: its first number
    // and its step; DnldFresh as Fresh.
    uint32_t DnldStart;
    uint16_t DnldStep;
    uint8_t DnldFresh;
};

// A run with serial numbers on that has not ended: its units still running and the numbers it
// holds (highest unit + 1 steps).
struct TSnRun {
    uint16_t Units;
    uint32_t Span;
};

// How a programmer answered the search of an unattended run, as its roll call keeps it.
enum class TRollMark : uint8_t {
    rmIdentified,    // linked with its firmware (the current one, or an older one no valid file replaces)
    rmUpgrading,     // an older firmware or the generic model, being upgraded
    rmNotUpgradable, // it answered but could not be upgraded (the generic model without a valid
                     // firmware file, or still older after its port's upgrade)
};
// Why a programmer that answered misses its download.
enum class TRollVerdict : uint8_t { rvNone, rvNoAnswer, rvNotUpgradable, rvLostBeforeDownload };

// Sizes of the static buffers.
constexpr uint32_t FlashBufSize = 0x200000; // 2 MiB code image
constexpr uint32_t EepBufSize = 0x10000;    // 64 KiB data-flash image
constexpr uint32_t CfgBufSize = 0x1000;     // 4 KiB option-byte image
constexpr uint32_t CmdBufSize = 8192;       // request being built / decoded reply
constexpr uint32_t TxBufSize = 8448;        // >= 8347, the longest request with every byte escaped
// The largest legal reply fully escaped plus one more received chunk of up to 2048 bytes.
constexpr uint32_t RxBufSize = 16384;
constexpr uint32_t RxFrameBufSize = 16384;
constexpr uint32_t FmWrBufSize = 0x10000; // 64 KiB firmware image
constexpr uint32_t PrjCfgBufSize = 0x1000;
