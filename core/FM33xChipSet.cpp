/*
 * Maps a chip part name to its series, part index and flash, data-flash and option-byte layout,
 * and writes the results into the program-wide globals and flags. StartChipChoice clears the
 * previous image and records the name. SetChipSeries sets ChipSeriesCode from the part tables or,
 * failing that, from a name prefix. SetChipDefaults reads ChipSeriesCode, ChipName and
 * FlashSizeKB, so they must be set first, and derives the flash, EEP and CFG bounds. The remaining
 * functions fill the default option bytes and write option bytes, burn date and read-back sums to
 * the log memo.
 */
#include "FM33xChipSet.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "Clock.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "LanguagSX.h"
#include "OpbImage.h"

// The row order of both tables is the order the programmer units know: never insert, move or sort.
const char* const ChipSeriesNames[ChipSeriesCount] = {
    "FM33A0XX",  "FM33G0xx",   "FM33M0xx",   "FM33L0xx",  "FM33LC0xx", "FM33LG0xx",
    "FM33A0xxE", "FM33LE0xxx", "FM33FT0xxx", "FM33LF0xx", "FM33FR0xx", "FM33FH0xx",
    "FM33FK5xx", "FM33FG0Axx", "FM33LR0xx",  "FM33LD5xx", "FM33LH0xx",
};

// Row i here, in ChipSeriesLastIdx and in ChipPartNames describes the series named
// ChipSeriesNames[i]. FindChipPart's row number becomes a code through this table.
const TChipSeries ChipSeriesCodes[ChipSeriesCount] = {
    serFM33A0,  serFM33G0,   serFM33M0,  serFM33L0,  serFM33LC0, serFM33LG0,
    serFM33A0E, serFM33LE0,  serFM33FT0, serFM33LF0, serFM33FR0, serFM33FH0,
    serFM33FK5, serFM33FG0A, serFM33LR0, serFM33LD5, serFM33LH0,
};

// Index of the last filled name in each ChipPartNames row, one less than its count: row 0 holds
// six names, so 5. FindChipPart stops there because the unfilled rest of every row is null.
const uint8_t ChipSeriesLastIdx[ChipSeriesCount] = {5, 9, 4, 11, 20, 9, 7, 11, 3, 2, 16, 8, 6, 7, 11, 3, 2};

const char* const ChipPartNames[ChipSeriesCount][MaxSeriesParts] = {
    {"FM33A045", "FM33A048", "FM33A048B", "FM33A068", "FM33A0410", "FM33A0610"},
    {"FM33G022", "FM33G023", "FM33G025", "FM33G026", "FM33G028", "FM33G048", "FM33G046", "FM33G045",
     "FM33G043", "FM33G042"},
    {"FM33M026", "FM33M046", "FM33M028", "FM33M048", "FM33M0410"},
    {"FM33L022", "FM33L023", "FM33L025", "FM33L026", "FM33L012", "FM33L013", "FM33L015", "FM33L016",
     "FM33L048D", "FM33L046D", "FM33L045D", "FM33L043D"},
    {"FM33LC022N", "FM33LC016N", "FM33LC015N", "FM33LC013N", "FM33LC012N", "FM33LC026U",  "FM33LC025U",
     "FM33LC023U", "FM33LC022U", "FM33LC042N", "FM33LC026N", "FM33LC025N", "FM33LC023N",  "FM33LC046U",
     "FM33LC045U", "FM33LC043U", "FM33LC042U", "FM33LC046N", "FM33LC045N", "FM33LC044NR", "FM33LC043N"},
    {"FM33LG048", "FM33LG046", "FM33LG045", "FM33LG043", "FM33LG042", "FM33LG028", "FM33LG026", "FM33LG025",
     "FM33LG023", "FM33LG022"},
    {"FM33A0410EV", "FM33A048EV", "FM33A046EV", "FM33A045EV", "FM33A0610EV", "FM33A068EV", "FM33A066EV",
     "FM33A065EV"},
    {"FM33LE026", "FM33LE025", "FM33LE024F", "FM33LE023C", "FM33LE023", "FM33LE022", "FM33LE016", "FM33LE015",
     "FM33LE014F", "FM33LE013C", "FM33LE013", "FM33LE012"},
    {"FM33FT0510A", "FM33FT056A", "FM33FT026A", "FM33FT023A"},
    {"FM33LF016", "FM33LF015", "FM33LF013"},
    {"FM33FR0510", "FM33FR0410", "FM33FR058", "FM33FR048", "FM33FR028", "FM33FR056", "FM33FR046", "FM33FR026",
     "FM33FR054", "FM33FR044", "FM33FR024", "FM33FR014", "FM33FR053", "FM33FR043", "FM33FR023", "FM33FR013",
     "FM33FR053-KELMA"},
    {"FM33FH0510", "FM33FH0410", "FM33FH056", "FM33FH046", "FM33FH026", "FM33FH055", "FM33FH045", "FM33FH025",
     "FM33FH045-KELMA"},
    {"FM33FK5410", "FM33FK546", "FM33FK526", "FM33FK545", "FM33FK525", "FM33FK543", "FM33FK523"},
    {"FM33FG0614A", "FM33FG0610A", "FM33FG066A", "FM33FG065A", "FM33FG0414A", "FM33FG0410A", "FM33FG046A",
     "FM33FG045A"},
    {"FM33LR025", "FM33LR024", "FM33LR023", "FM33LR023B", "FM33LR023N", "FM33LR022N", "FM33LR015",
     "FM33LR014", "FM33LR013", "FM33LR013N", "FM33LR012", "FM33LR023B-KELMA"},
    {"FM33LD5410", "FM33LD5210", "FM33LD546", "FM33LD526"},
    {"FM33LH026", "FM33LH025", "FM33LH023"},
};

namespace {

// rfind from position 0 can match only at 0, so this is true just when the name starts with
// prefix.
bool BeginsWith(const std::string& name, const char* prefix) {
    return name.rfind(prefix, 0) == 0;
}

struct TPrefixSeries {
    const char* Prefix;
    TChipSeries Code;
};

// Tried in this order; the first match wins.
constexpr TPrefixSeries SeriesPrefixes[] = {
    {"FM33A0", serFM33A0},   {"FM33G0", serFM33G0},    {"FM33M0", serFM33M0},   {"FM33L0", serFM33L0},
    {"FM33LC", serFM33LC0},  {"FM33LG", serFM33LG0},   {"FM33LE", serFM33LE0},  {"FM33FT", serFM33FT0},
    {"FM33FR", serFM33FR0},  {"FM33LF", serFM33LF0},   {"FM33FH", serFM33FH0},  {"FM33LR", serFM33LR0},
    {"FM33LD5", serFM33LD5}, {"FM33FG0", serFM33FG0A}, {"FM33FK5", serFM33FK5}, {"FM33LH0", serFM33LH0},
};

// No entry maps to serFM33A0E, so a name outside the part table that begins "FM33A0" gets
// serFM33A0.
const TPrefixSeries* PrefixSeriesOf(const std::string& name) {
    for (const auto& p : SeriesPrefixes)
        if (BeginsWith(name, p.Prefix)) return &p;
    return nullptr;
}

// Size in KiB for the size digits "1".."6", then for any other character or a name too short.
constexpr int OtherDigit = 6;
constexpr uint16_t SizesLH[7] = {128, 128, 128, 128, 128, 128, 128};
constexpr uint16_t SizesLC[7] = {64, 128, 512, 256, 384, 512, 512};
constexpr uint16_t SizesLF[7] = {64, 128, 64, 256, 384, 64, 64};
// Digit "3" really gives 196 KiB in these series.
constexpr uint16_t SizesFR[7] = {64, 128, 196, 256, 384, 512, 64};
constexpr uint16_t SizesLD[7] = {128, 128, 196, 256, 384, 512, 128};

struct TFlashSizeRule {
    const char* Prefix; // nullptr: the row for names that match no prefix
    size_t DigitPos;    // 1-based position of the size digit
    const uint16_t* Sizes;
    bool FhFgFlag; // the chosen part is an FM33FH or FM33FG
};

// Tried in this order; the last row takes every name no prefix matched.
constexpr TFlashSizeRule FlashSizeRules[] = {
    {"FM33LH0", 8, SizesLH, false}, {"FM33LG", 8, SizesLC, false}, {"FM33LC", 8, SizesLC, false},
    {"FM33LE", 8, SizesLC, false},  {"FM33FT", 8, SizesLC, false}, {"FM33LF", 8, SizesLF, false},
    {"FM33FR", 8, SizesFR, false},  {"FM33FH", 8, SizesFR, true},  {"FM33FK5", 8, SizesFR, false},
    {"FM33FG", 8, SizesFR, true},   {"FM33LR", 8, SizesFR, false}, {"FM33LD", 8, SizesLD, false},
    {nullptr, 7, SizesLC, false},
};

constexpr uint8_t RunFhFgFlag = 0x08; // RunCfgFlags bit 3

const TFlashSizeRule& FlashSizeRuleOf(const std::string& name) {
    const TFlashSizeRule* rule = FlashSizeRules;
    while (rule->Prefix && !BeginsWith(name, rule->Prefix))
        ++rule;
    return *rule;
}

// '1'..'6' become indexes 0..5; any other character, or a name shorter than DigitPos, takes
// OtherDigit. For example, "FM33LC046U" takes the FM33LC row, position 8 holds '4', and SizesLC[3]
// gives 256 KiB. Names without a known prefix are read at position 7.
uint16_t SizeByDigit(const std::string& name, const TFlashSizeRule& rule) {
    const size_t at = rule.DigitPos - 1;
    const char digit = at < name.size() ? name[at] : '\0';
    return rule.Sizes[digit >= '1' && digit <= '6' ? digit - '1' : OtherDigit];
}

constexpr uint8_t BadChipErr = 0x40; // the command line's "unknown chip part" code
constexpr uint32_t NoEepAdr = 0xFFFFFFFF;

struct TEepArea {
    uint16_t Size, PageSize;
    uint32_t StartAdr;
};

// A series not listed has size 0 and the NoEepAdr start, which SetEepCfg keeps as the no-EEP
// bounds.
TEepArea EepAreaOf(uint8_t series) {
    switch (series) {
    case serFM33FR0:
    case serFM33FT0:
    case serFM33LH0:
        return {8192, 256, 0xA0000000};
    case serFM33FH0:
    case serFM33FG0A:
        return {16384, 256, 0xA0000000};
    case serFM33LR0:
        return {14848, 128, 0xA0000000};
    case serFM33LD5:
        return {5120, 256, 0x1FFFE600};
    default:
        return {0, 256, NoEepAdr};
    }
}

// The FM33L0xx parts whose name ends in "D" at the 9th character keep 128-byte option-byte pages.
bool IsL0DPart(const std::string& name) {
    return name.size() == 9 && name[8] == 'D';
}

// CFG start address; may lower CfgPageSize to 128.
uint32_t CfgStartOf(uint8_t series, const std::string& name) {
    // Series not listed here split by enum value: codes below serFM33L0 take 0x1FFFFA00, all
    // others 0x1FFFFC00.
    switch (series) {
    case serFM33LF0:
    case serFM33LH0:
    case serFM33FR0:
    case serFM33FH0:
    case serFM33FG0A:
        return 0x1FFFFC00;
    case serFM33FK5:
        return 0x0010FC00;
    case serFM33LR0:
        return 0x1FFFFA00;
    case serFM33LD5:
        return 0x1FFFE400;
    case serFM33L0:
        if (!IsL0DPart(name)) return 0x1FFFFC00;
        // SetChipDefaults computes CfgEndAdr from CfgPageSize after this call, so a D part ends at
        // 0x1FFFFA00 + 128 - 1 = 0x1FFFFA7F.
        CfgPageSize = 128;
        return 0x1FFFFA00;
    default:
        return series < serFM33L0 ? 0x1FFFFA00 : 0x1FFFFC00;
    }
}

uint8_t OpbCountCodeOf(uint8_t series) {
    switch (series) {
    case serFM33FG0A:
        return 8;
    case serFM33FT0:
        return 5;
    case serFM33LC0:
    case serFM33LG0:
    case serFM33FK5:
    case serFM33LE0:
    case serFM33LD5:
        return 4;
    case serFM33L0:
    case serFM33LH0:
    case serFM33LR0:
        return 3;
    default:
        return 6;
    }
}

uint8_t SeriesCfgFlagsOf(uint8_t series) {
    switch (series) {
    case serFM33A0E:
        return 1;
    case serFM33FT0:
    case serFM33LR0:
        return 4;
    default:
        return 0;
    }
}

// Option bytes 0, 1, 4 and 5; their complements follow from them.
struct TOpbDefault {
    uint8_t Opb0, Opb1, Opb4, Opb5;
};

// The three whole names are checked before the series, so their values replace their series'
// defaults.
TOpbDefault OpbDefaultOf(const std::string& name, uint8_t series) {
    if (name == "FM33LR023B-KELMA") return {0x00, 0x33, 0xA0, 0xFF};
    if (name == "FM33FR053-KELMA" || name == "FM33FH045-KELMA") return {0x00, 0x33, 0xAF, 0xFF};
    switch (series) {
    case serFM33LG0:
    case serFM33FR0:
    case serFM33FH0:
    case serFM33FT0:
    case serFM33LF0:
    case serFM33LD5:
    case serFM33LH0:
        return {0xAA, 0x33, 0xAF, 0xFF};
    case serFM33LR0:
        return {0xAA, 0x33, 0xA0, 0xFF};
    case serFM33FG0A:
        return {0xAA, 0x33, 0xAF, 0x55};
    default: // FM33LE0xxx among them
        return {0xAA, 0x33, 0xFF, 0xFF};
    }
}

// Appends a line as it stands, without time stamp; nothing while the memo is unset.
void AddMemoLine(const std::string& line) {
    if (LogMemo) LogMemo->AddLine(line);
}

std::string HexText(unsigned value, const char* format) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Bytes first..last of buf, each as two upper-case hex digits and a blank.
std::string HexBytes(const uint8_t* buf, int first, int last) {
    // The range is inclusive, and first greater than last gives an empty string. For example,
    // bytes 0..2 of {0x0A, 0xFF, 0x01} give "0A FF 01 ".
    std::string text;
    for (int i = first; i <= last; ++i)
        text += HexText(buf[i], "%02X ");
    return text;
}

std::string OptionBytesText(const uint8_t* buf) {
    // Any bytes the layout puts between Opb1 and Opb4 are skipped.
    return HexBytes(buf, TOpbImage::Opb0, TOpbImage::Opb1) + HexBytes(buf, TOpbImage::Opb4, TOpbImage::Opb5);
}

uint8_t Bcd(int value) {
    // Expects 0..99: 37 gives 3*16 + 7 = 0x37.
    return static_cast<uint8_t>(value / 10 * 16 + value % 10);
}

} // namespace

// Scans every row up to its ChipSeriesLastIdx entry, and the first exact, case-sensitive match
// sets both outputs. With no match both outputs are left untouched.
bool FindChipPart(const std::string& partName, int& seriesRow, int& partIdx) {
    for (int row = 0; row < ChipSeriesCount; ++row)
        for (int idx = 0; idx <= ChipSeriesLastIdx[row]; ++idx)
            if (partName == ChipPartNames[row][idx]) {
                seriesRow = row;
                partIdx = idx;
                return true;
            }
    return false;
}

bool IsKnownChipName(const std::string& partName) {
    int row = 0, idx = 0;
    // Also true for names outside the part table that begin with a series prefix, such as any name
    // starting "FM33LC".
    return FindChipPart(partName, row, idx) || PrefixSeriesOf(partName) != nullptr;
}

void StartChipChoice(const std::string& partName) {
    // Values that SetChipDefaults derives later are zeroed here, and ChipSelected is set before
    // SetChipSeries has judged the name.
    SeriesCfgFlags = EraseCfgFlags = PrgCfgFlags = 0;
    OpbCountCode = 4;
    EepSize = 0;
    FlashMaxAdr = 0;
    // Nothing of an image loaded for the chip before may reach the new one.
    std::fill(std::begin(FlashBuf), std::end(FlashBuf), 0xFF);
    std::fill(std::begin(EepBuf), std::end(EepBuf), 0xFF);
    // Nor the name and sums of the file that filled it.
    ObjFileName.clear();
    FileAcc32 = FileAux32 = 0;
    FileStartAdr = FileEndAdr = 0;
    CfgSize = 512;
    PrgModelCode = 0x4A;
    ChipName = partName;
    ChipSelected = 1;
}

void SetChipSeries(const std::string& partName) {
    int row = 0, idx = 0;
    // Exact names come first because they carry the part index and the row's own series: an
    // FM33A0xxE name gets serFM33A0E here, where the prefix would give serFM33A0.
    if (FindChipPart(partName, row, idx)) {
        ChipSeriesCode = ChipSeriesCodes[row];
        ChipPartIdx = static_cast<uint8_t>(idx);
        return;
    }
    ChipPartIdx = 0;
    if (const TPrefixSeries* p = PrefixSeriesOf(partName)) {
        ChipSeriesCode = p->Code;
        return;
    }
    // An unknown name leaves ChipSeriesCode as it was, sets the command line's error code and
    // clears ChipSelected.
    CmdLinErrCode = BadChipErr;
    ChipSelected = 0;
}

uint16_t GetFlashSizeKB(const std::string& partName) {
    const TFlashSizeRule& rule = FlashSizeRuleOf(partName);
    // Every call sets or clears RunCfgFlags bit 3 according to the matched rule. FlashSizeKBOf
    // gives the same size without touching the flag.
    RunCfgFlags = rule.FhFgFlag ? (RunCfgFlags | RunFhFgFlag) : (RunCfgFlags & ~RunFhFgFlag);
    return SizeByDigit(partName, rule);
}

uint16_t FlashSizeKBOf(const std::string& partName) {
    return SizeByDigit(partName, FlashSizeRuleOf(partName));
}

uint16_t EepSizeOfSeries(uint8_t series) {
    return EepAreaOf(series).Size;
}

void SetEepCfg() {
    const TEepArea eep = EepAreaOf(ChipSeriesCode);
    EepSize = eep.Size;
    EepPageSize = eep.PageSize;
    EepStartAdr = eep.StartAdr;
    // An area of n bytes ends at start + n - 1: 8192 bytes at 0xA0000000 end at 0xA0001FFF.
    EepEndAdr = eep.Size > 0 ? eep.StartAdr + eep.Size - 1 : NoEepAdr;
}

void SetChipDefaults() {
    ChipCfgFlags = 0;
    EepLoaded = CfgLoaded = OpbWriteEn = 0;
    SeriesCfgFlags = SeriesCfgFlagsOf(ChipSeriesCode);
    // Clears bits 2 and 3 of SnCfgFlags and keeps the rest.
    SnCfgFlags &= 0xF3;
    if (MainWnd) MainWnd->ResetVoltageChoice();
    EepPageSize = CfgPageSize = 256;
    FlashBufOfs = FlashStartAdr = 0;
    // FlashSizeKB must be set beforehand: 256 KiB gives 262144 - 1 = 0x3FFFF, and 0 KiB wraps the
    // unsigned sum to 0xFFFFFFFF.
    FlashEndAdr = FlashStartAdr + FlashSizeKB * 1024u - 1;
    // This is set before CfgStartOf and CfgEndAdr, so the FM33LR0 area runs
    // 0x1FFFFA00..0x1FFFFA7F.
    if (ChipSeriesCode == serFM33LR0) CfgPageSize = 128;
    SetEepCfg();
    CfgSize = 512;
    CfgStartAdr = CfgStartOf(ChipSeriesCode, ChipName);
    CfgEndAdr = CfgStartAdr + CfgPageSize - 1;
    OpbCountCode = OpbCountCodeOf(ChipSeriesCode);
}

void InitOpbDefaults() {
    // Every image byte other than the eight set below stays 0xFF. Each complement is the bitwise
    // NOT of its byte, so 0x33 gives 0xCC.
    std::fill(CfgBuf, CfgBuf + TOpbImage::Size, 0xFF);
    const TOpbDefault opb = OpbDefaultOf(ChipName, ChipSeriesCode);
    CfgBuf[TOpbImage::Opb0] = opb.Opb0;
    CfgBuf[TOpbImage::Opb1] = opb.Opb1;
    CfgBuf[TOpbImage::Opb4] = opb.Opb4;
    CfgBuf[TOpbImage::Opb5] = opb.Opb5;
    CfgBuf[TOpbImage::NotOpb0] = static_cast<uint8_t>(~opb.Opb0);
    CfgBuf[TOpbImage::NotOpb1] = static_cast<uint8_t>(~opb.Opb1);
    CfgBuf[TOpbImage::NotOpb4] = static_cast<uint8_t>(~opb.Opb4);
    CfgBuf[TOpbImage::NotOpb5] = static_cast<uint8_t>(~opb.Opb5);
}

void LogOpbData() {
    // Names beginning "FM33LR0" get the shorter range and no lock bytes on the first line.
    // Otherwise FM33FT0, FM33FR0 and FM33FH0 run to the byte before LockOfs(4), and every other
    // series to the byte before LockOfs(3).
    const bool lr0Name = BeginsWith(ChipName, "FM33LR0");
    const bool threeLocks =
        ChipSeriesCode == serFM33FT0 || ChipSeriesCode == serFM33FR0 || ChipSeriesCode == serFM33FH0;
    const int last = (threeLocks && !lr0Name ? TOpbImage::LockOfs(4) : TOpbImage::LockOfs(3)) - 1;
    const std::string locks = lr0Name ? "" : HexBytes(CfgBuf, TOpbImage::Lock1, last);
    AddMemoLine("> Option Byte : " + OptionBytesText(CfgBuf) + locks);
    AddMemoLine("> Option Byte Buffer : " + HexBytes(CfgBuf, 0, last));
}

void SetBurnDate() {
    OpbWriteEn = 1;
    CfgBuf[TOpbImage::BurnMark] = TOpbImage::BurnMarkValue;
    const platform::TLocalDateTime now = platform::Now();
    AddMemoLine("");
    uint8_t* date = CfgBuf + TOpbImage::BurnDate;
    // Four BCD bytes: the year's thousands and hundreds digits, its last two digits, then month
    // and day. The log prints the first two bytes run together, then "-" before month and day.
    date[0] = static_cast<uint8_t>(now.Year / 1000 * 16 + now.Year % 1000 / 100);
    date[1] = Bcd(now.Year % 100);
    date[2] = Bcd(now.Month);
    date[3] = Bcd(now.Day);
    AddMemoLine("> " + platform::LongTimeString(now) + " " +
                SelLangStr("Burn Time Setting: ", "烧写时间设置 :  ") + HexText(date[0], "%02X") +
                HexText(date[1], "%02X-") + HexText(date[2], "%02X-") + HexText(date[3], "%02X."));
}

void LogRdCfgChk(uint8_t unit, TCrc16Fn crc16) {
    if (unit >= UnitSlots) return;
    const uint8_t* opb = CmdBuf[unit] + 8; // reply data start after the frame header
    AddMemoLine("    > 读取芯片" + std::to_string(unit + 1) + "配置数据为 : " + OptionBytesText(opb));
    // Without a finished flash read, only the option-bytes line is written.
    if (!FlashReadDone) return;
    const int64_t span = int64_t{FlashEndAdr} - int64_t{FlashStartAdr} + 1;
    // Clamping makes an end below the start give 0 bytes and keeps the sum inside FlashBuf:
    // 0..0x3FFFF gives 262144 bytes if the buffer holds them.
    const uint32_t len = static_cast<uint32_t>(std::clamp<int64_t>(span, 0, FlashBufSize));
    const uint16_t withoutOpb = crc16(FlashBuf, 0xFFFF, len);
    // Seeded with the flash sum, this second sum covers the flash bytes followed by the
    // OptionCount reply bytes.
    const uint16_t withOpb = crc16(opb, withoutOpb, TOpbImage::OptionCount);
    AddMemoLine("    > 读取芯片不带配置字数据的校验和为： " + HexText(withoutOpb, "0x%04X."));
    AddMemoLine("    > 读取芯片带配置字数据的校验和为： " + HexText(withOpb, "0x%04X."));
}
