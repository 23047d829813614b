#pragma once
// The FM33 chip catalogue and the rules that derive everything else about the selected chip from its
// part name and series code. The catalogue is wire data: the series code and the position of a part in
// its series' list travel in every request header, so no row may move.
#include <cstdint>
#include <string>

enum TChipSeries : uint8_t {
    serFM33A0 = 0x00,
    serFM33G0 = 0x02,
    serFM33M0 = 0x04,
    serFM33L0 = 0x08,
    serFM33LC0 = 0x10,
    serFM33LG0 = 0x12,
    serFM33LF0 = 0x14,
    serFM33FR0 = 0x18,
    serFM33LD5 = 0x1A,
    serFM33A0E = 0x20,
    serFM33LE0 = 0x22,
    serFM33LR0 = 0x24,
    serFM33LH0 = 0x28,
    serFM33FT0 = 0x40,
    serFM33FK5 = 0x48,
    serFM33FH0 = 0x49,
    serFM33FG0A = 0x80,
};

constexpr int ChipSeriesCount = 17;
constexpr int MaxSeriesParts = 21; // the longest part list (FM33LC0xx)
constexpr int ChipPartCount = 151;
constexpr size_t MaxChipNameLen = 16; // the configuration block's name field

extern const char* const ChipSeriesNames[ChipSeriesCount];
extern const TChipSeries ChipSeriesCodes[ChipSeriesCount];
extern const uint8_t ChipSeriesLastIdx[ChipSeriesCount];
// One list per series row; entries past the row's last index are nullptr.
extern const char* const ChipPartNames[ChipSeriesCount][MaxSeriesParts];

// Row and position of a part name in the catalogue (exact, case-sensitive); false when absent.
bool FindChipPart(const std::string& partName, int& seriesRow, int& partIdx);

// The selected-chip variables a newly chosen chip starts from, before its series and size set theirs:
// no configuration flags, four option-byte words, no EEP area, code-flash and EEP images erased
// (0xFF) with no code loaded and no object file named or summed (ObjFileName, FileAcc32, FileAux32,
// FileStartAdr, FileEndAdr cleared), ChipName := partName, ChipSelected 1.
void StartChipChoice(const std::string& partName);
// Chip chosen by name. A catalogue name takes its own series code and part index; any other name falls
// back to the series prefixes with part index 0. A name matching no prefix sets CmdLinErrCode 0x40 and
// ChipSelected 0 and keeps ChipSeriesCode.
void SetChipSeries(const std::string& partName);
// A name that SetChipSeries can choose: a catalogue name or one with a known series prefix.
bool IsKnownChipName(const std::string& partName);
// Code-flash size in KiB; never fails. Also sets RunCfgFlags bit 3 for FM33FH/FM33FG names and clears it
// for every other name, so the flag always belongs to the chip chosen last.
uint16_t GetFlashSizeKB(const std::string& partName);
// The code-flash size of a part name as GetFlashSizeKB gives it, without touching any flag.
uint16_t FlashSizeKBOf(const std::string& partName);
// EEP (data-flash) size, page size and bounds by ChipSeriesCode.
void SetEepCfg();
// The size of a series' EEP (data-flash) area in bytes; 0 for a series without one.
uint16_t EepSizeOfSeries(uint8_t series);
// Series-dependent defaults of the chip the selected-chip variables describe; runs right after
// InitOpbDefaults, once ChipName, ChipSeriesCode, FlashSizeKB and FlashPageCnt are set.
void SetChipDefaults();
// CfgBuf[0..255] := 0xFF, then the default option bytes 0-7 of the chip.
void InitOpbDefaults();
// Two summary lines of the option bytes, without time stamp.
void LogOpbData();
// Stamps today's date into the option-byte image, sets OpbWriteEn and logs the stamp.
void SetBurnDate();

// CRC-16 routine as the image checksums use it: len bytes of buf continuing from init.
using TCrc16Fn = uint16_t (*)(const uint8_t* buf, uint16_t init, uint32_t len);
// Logs the option bytes read back by a unit (the reply in CmdBuf[unit], data from frame byte 8) and,
// once a code-flash read has completed, the chip's code CRC without and with those option bytes.
void LogRdCfgChk(uint8_t unit, TCrc16Fn crc16);
