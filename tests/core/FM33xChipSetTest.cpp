/*
 * Tests chip selection, which works through shared globals: catalogue lookup by name with a
 * series-prefix fallback, flash size from the name, memory map and option-byte defaults,
 * option-byte and burn-date log lines, and read-back checksum logging. The ChipSet fixture resets
 * that global state around each test. It points LogMemo at a recording memo and MainWnd at a
 * window that counts voltage-choice resets. SelectByName replays the selection call order, and the
 * expected values come from two tables: WireCatalogue for names, codes and positions, and
 * ChipCases for whole selections.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Clock.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "LanguagSX.h"
#include "RecMemo.h"
#include "StubMainWindow.h"

namespace {

// Counts ResetVoltageChoice calls so a selection can be checked to reset the voltage choice
// exactly once.
struct TVoltRecorder : TStubMainWindow {
    int voltResets = 0;
    void ResetVoltageChoice() override { ++voltResets; }
};

class ChipSet : public ::testing::Test {
  protected:
    TRecMemo memo;
    TVoltRecorder win;
    void SetUp() override {
        // LogMemo and MainWnd are assigned after ResetSharedState, so the fixture's own memo and
        // window are the ones in place during the test body.
        ResetSharedState();
        LogMemo = &memo;
        MainWnd = &win;
    }
    void TearDown() override {
        // A TFixedClock lives on a test's stack, so the clock override is cleared here; no later
        // test can reach a clock that no longer exists.
        MainWnd = nullptr;
        platform::SetClock(nullptr);
        ResetSharedState();
    }
};

// A chip chosen by name, in the order every chip selection uses.
void SelectByName(const std::string& name) {
    // The name is stored and marked selected before the series lookup. FlashPageCnt is four pages
    // per KB: 256 KB gives 1024 pages.
    ChipName = name;
    ChipSelected = 1;
    SetChipSeries(name);
    FlashSizeKB = GetFlashSizeKB(name);
    FlashPageCnt = FlashSizeKB * 4;
    InitOpbDefaults();
    SetChipDefaults();
}

std::string OptionBytes() {
    char buf[32];
    // Eight bytes as two-digit uppercase hex with single spaces take 23 characters, which fits in
    // 32 with the terminator.
    std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X %02X %02X %02X %02X", CfgBuf[0], CfgBuf[1], CfgBuf[2],
                  CfgBuf[3], CfgBuf[4], CfgBuf[5], CfgBuf[6], CfgBuf[7]);
    return buf;
}

// The catalogue as the programmer units know it, row by row: the series name, its code (byte 4 of
// every request) and its parts, each at its position (byte 5), position 0 first.
struct TWireSeries {
    const char* name;
    // Compared with ChipSeriesCodes for the row and with ChipSeriesCode after a lookup; a part's
    // position in parts is the expected ChipPartIdx.
    int code;
    std::vector<std::string> parts;
};
// Rows are in catalogue order, not code order (0x14 follows 0x40), so every check pairs a row
// index with the same row of the program's tables.
const TWireSeries WireCatalogue[] = {
    {"FM33A0XX", 0x00, {"FM33A045", "FM33A048", "FM33A048B", "FM33A068", "FM33A0410", "FM33A0610"}},
    {"FM33G0xx",
     0x02,
     {"FM33G022", "FM33G023", "FM33G025", "FM33G026", "FM33G028", "FM33G048", "FM33G046", "FM33G045",
      "FM33G043", "FM33G042"}},
    {"FM33M0xx", 0x04, {"FM33M026", "FM33M046", "FM33M028", "FM33M048", "FM33M0410"}},
    {"FM33L0xx",
     0x08,
     {"FM33L022", "FM33L023", "FM33L025", "FM33L026", "FM33L012", "FM33L013", "FM33L015", "FM33L016",
      "FM33L048D", "FM33L046D", "FM33L045D", "FM33L043D"}},
    {"FM33LC0xx", 0x10, {"FM33LC022N", "FM33LC016N",  "FM33LC015N", "FM33LC013N", "FM33LC012N", "FM33LC026U",
                         "FM33LC025U", "FM33LC023U",  "FM33LC022U", "FM33LC042N", "FM33LC026N", "FM33LC025N",
                         "FM33LC023N", "FM33LC046U",  "FM33LC045U", "FM33LC043U", "FM33LC042U", "FM33LC046N",
                         "FM33LC045N", "FM33LC044NR", "FM33LC043N"}},
    {"FM33LG0xx",
     0x12,
     {"FM33LG048", "FM33LG046", "FM33LG045", "FM33LG043", "FM33LG042", "FM33LG028", "FM33LG026", "FM33LG025",
      "FM33LG023", "FM33LG022"}},
    {"FM33A0xxE",
     0x20,
     {"FM33A0410EV", "FM33A048EV", "FM33A046EV", "FM33A045EV", "FM33A0610EV", "FM33A068EV", "FM33A066EV",
      "FM33A065EV"}},
    {"FM33LE0xxx",
     0x22,
     {"FM33LE026", "FM33LE025", "FM33LE024F", "FM33LE023C", "FM33LE023", "FM33LE022", "FM33LE016",
      "FM33LE015", "FM33LE014F", "FM33LE013C", "FM33LE013", "FM33LE012"}},
    {"FM33FT0xxx", 0x40, {"FM33FT0510A", "FM33FT056A", "FM33FT026A", "FM33FT023A"}},
    {"FM33LF0xx", 0x14, {"FM33LF016", "FM33LF015", "FM33LF013"}},
    {"FM33FR0xx",
     0x18,
     {"FM33FR0510", "FM33FR0410", "FM33FR058", "FM33FR048", "FM33FR028", "FM33FR056", "FM33FR046",
      "FM33FR026", "FM33FR054", "FM33FR044", "FM33FR024", "FM33FR014", "FM33FR053", "FM33FR043", "FM33FR023",
      "FM33FR013", "FM33FR053-KELMA"}},
    {"FM33FH0xx",
     0x49,
     {"FM33FH0510", "FM33FH0410", "FM33FH056", "FM33FH046", "FM33FH026", "FM33FH055", "FM33FH045",
      "FM33FH025", "FM33FH045-KELMA"}},
    {"FM33FK5xx",
     0x48,
     {"FM33FK5410", "FM33FK546", "FM33FK526", "FM33FK545", "FM33FK525", "FM33FK543", "FM33FK523"}},
    {"FM33FG0Axx",
     0x80,
     {"FM33FG0614A", "FM33FG0610A", "FM33FG066A", "FM33FG065A", "FM33FG0414A", "FM33FG0410A", "FM33FG046A",
      "FM33FG045A"}},
    {"FM33LR0xx",
     0x24,
     {"FM33LR025", "FM33LR024", "FM33LR023", "FM33LR023B", "FM33LR023N", "FM33LR022N", "FM33LR015",
      "FM33LR014", "FM33LR013", "FM33LR013N", "FM33LR012", "FM33LR023B-KELMA"}},
    {"FM33LD5xx", 0x1A, {"FM33LD5410", "FM33LD5210", "FM33LD546", "FM33LD526"}},
    {"FM33LH0xx", 0x28, {"FM33LH026", "FM33LH025", "FM33LH023"}},
};

} // namespace

TEST(ChipCatalogue, HoldsEverySeriesAndPartInItsWireOrder) {
    // The part lists must have exactly ChipSeriesLastIdx + 1 entries. FM33LF0xx, with three parts,
    // needs a last index of 2.
    ASSERT_EQ(std::size(WireCatalogue), size_t{ChipSeriesCount});
    for (int row = 0; row < ChipSeriesCount; ++row) {
        const TWireSeries& series = WireCatalogue[row];
        EXPECT_EQ(ChipSeriesNames[row], std::string(series.name)) << row;
        EXPECT_EQ(ChipSeriesCodes[row], series.code) << series.name;
        ASSERT_EQ(ChipSeriesLastIdx[row] + 1, static_cast<int>(series.parts.size())) << series.name;
        for (size_t idx = 0; idx < series.parts.size(); ++idx)
            EXPECT_EQ(ChipPartNames[row][idx], series.parts[idx]) << series.name << " position " << idx;
    }
}

// Walks the whole MaxSeriesParts grid. Slots past a row's last index must be null, and filled
// slots must hold names no longer than MaxChipNameLen. Because the set size must equal the count,
// a name repeated in two rows fails the test. The rows hold
// 6+10+5+12+21+10+8+12+4+3+17+9+7+8+12+4+3 = 151 parts.
TEST(ChipCatalogue, Holds151UniqueNamesOfAtMost16CharactersEachListFullUpToItsLastIndex) {
    std::set<std::string> names;
    int count = 0;
    for (int row = 0; row < ChipSeriesCount; ++row)
        for (int idx = 0; idx < MaxSeriesParts; ++idx) {
            const char* name = ChipPartNames[row][idx];
            if (idx > ChipSeriesLastIdx[row]) {
                EXPECT_EQ(name, nullptr) << row << "/" << idx;
                continue;
            }
            ASSERT_NE(name, nullptr) << row << "/" << idx;
            EXPECT_LE(std::string(name).size(), MaxChipNameLen) << name;
            names.insert(name);
            ++count;
        }
    EXPECT_EQ(count, ChipPartCount);
    EXPECT_EQ(names.size(), size_t{ChipPartCount});
}

TEST_F(ChipSet, ANameFromTheCatalogueTakesItsOwnSeriesAndPartIndex) {
    for (const TWireSeries& series : WireCatalogue)
        for (size_t idx = 0; idx < series.parts.size(); ++idx) {
            // Both values are seeded with 0xEE, so a lookup that leaves them unchanged fails
            // rather than passing on a value left from the previous name.
            ChipSeriesCode = 0xEE;
            ChipPartIdx = 0xEE;
            SetChipSeries(series.parts[idx]);
            EXPECT_EQ(ChipSeriesCode, series.code) << series.parts[idx];
            EXPECT_EQ(ChipPartIdx, idx) << series.parts[idx];
        }
}

// Each name starts with a known series prefix but is not a listed part. FM33L048 is absent because
// that row lists FM33L048D, so it takes code 0x08 with part 0. ChipPartIdx is preset to 7 to prove
// the fallback resets it, and neither ChipSelected nor CmdLinErrCode may change.
TEST_F(ChipSet, ANameOutsideTheCatalogueFallsBackToTheSeriesPrefixWithPartZero) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"FM33A0999", 0x00},  {"FM33L048", 0x08}, {"FM33LC099", 0x10}, {"FM33FG0XYZ", 0x80},
        {"FM33LD5999", 0x1A}, {"FM33FK5", 0x48},  {"FM33LH0", 0x28},   {"FM33FR0310", 0x18},
    };
    for (const auto& [name, code] : cases) {
        ChipPartIdx = 7;
        ChipSelected = 1;
        SetChipSeries(name);
        EXPECT_EQ(ChipSeriesCode, code) << name;
        EXPECT_EQ(ChipPartIdx, 0) << name;
        EXPECT_EQ(ChipSelected, 1) << name;
        EXPECT_EQ(CmdLinErrCode, 0) << name;
    }
}

TEST_F(ChipSet, ANameWithNoKnownPrefixFailsAndKeepsTheSeriesCode) {
    // The empty name, the lowercase name and the bare FM33 all fail, which shows the prefix match
    // is case-sensitive. Each must set CmdLinErrCode to 0x40, clear ChipSelected and leave the
    // seeded serFM33LG0 code in place.
    for (const std::string name : {"MM32F013", "", "fm33lc046n", "FM33"}) {
        ChipSeriesCode = serFM33LG0;
        ChipSelected = 1;
        CmdLinErrCode = 0;
        SetChipSeries(name);
        EXPECT_EQ(CmdLinErrCode, 0x40) << name;
        EXPECT_EQ(ChipSelected, 0) << name;
        EXPECT_EQ(ChipSeriesCode, serFM33LG0) << name;
    }
}

TEST_F(ChipSet, FlashSizeFollowsTheSizeDigitOfEachSeriesRow) {
    // The cases include unlisted and malformed names, which pin each row's default. FM33FR0310
    // gives 196 but FM33FR0910 gives 64, FM33LF043 gives 256 but FM33LF063 gives 64, and an empty
    // name gives 512.
    const std::vector<std::pair<std::string, int>> cases = {
        {"FM33LC046N", 256}, {"FM33FG0614A", 512}, {"FM33LD5210", 128}, {"FM33A0610", 512},
        {"FM33G022", 128},   {"FM33LH023", 128},   {"FM33LH0", 128},    {"FM33FR0310", 196},
        {"FM33FH0310", 196}, {"FM33LR0310", 196},  {"FM33LD0310", 196}, {"FM33LC0310", 512},
        {"FM33LF013", 64},   {"FM33LF043", 256},   {"FM33LF063", 64},   {"FM33LF093", 64},
        {"FM33FR0910", 64},  {"FM33LD0910", 128},  {"FM33LD0110", 128}, {"FM33LE016", 64},
        {"FM33FT056A", 384}, {"FM33A045", 256},    {"FM33M0310", 512},  {"FM33L013", 64},
        {"", 512},           {"FM33LC", 512},      {"FM33FR0", 64},     {"MM32F013", 64},
    };
    for (const auto& [name, kb] : cases)
        EXPECT_EQ(GetFlashSizeKB(name), kb) << name;
}

TEST_F(ChipSet, TheFhFgFlagBelongsToTheChipChosenLast) {
    // GetFlashSizeKB sets or clears only bit 0x08 of RunCfgFlags. FH and FG names turn 0x95 into
    // 0x9D, while FK and FR names turn it back to 0x95. An FG name followed by an FR name ends
    // clear, so the last name wins.
    RunCfgFlags = 0x95; // other settings stay as they are
    GetFlashSizeKB("FM33FH056");
    EXPECT_EQ(RunCfgFlags, 0x9D);
    GetFlashSizeKB("FM33FG045A");
    EXPECT_EQ(RunCfgFlags, 0x9D);
    GetFlashSizeKB("FM33FK546");
    EXPECT_EQ(RunCfgFlags, 0x95);
    GetFlashSizeKB("FM33FG045A");
    GetFlashSizeKB("FM33FR053");
    EXPECT_EQ(RunCfgFlags, 0x95);
}

namespace {
struct TChipCase {
    const char* Name;
    // Expected values after SelectByName. Opb is compared with the OptionBytes text, FhFg with bit
    // 0x08 of RunCfgFlags, and SeriesFlags with SeriesCfgFlags.
    uint8_t Series, PartIdx;
    uint16_t FlashKB;
    uint16_t EepSize, EepPage;
    uint32_t EepStart, EepEnd;
    uint32_t CfgStart;
    uint16_t CfgPage;
    uint8_t OpbCount, SeriesFlags;
    const char* Opb;
    bool FhFg;
};

// Rows with EepSize 0 expect both EEPROM start and end addresses to read this value.
constexpr uint32_t NoEep = 0xFFFFFFFF;
// EepEnd is start plus size minus one: 0xA0000000 + 8192 - 1 = 0xA0001FFF. FM33L048D and FM33L048
// share series 0x08 but differ in CfgStart (0x1FFFFA00 against 0x1FFFFC00) and CfgPage (128
// against 256), so the map depends on the part, not only the series.
const TChipCase ChipCases[] = {
    {"FM33LR025", 0x24, 0, 128, 14848, 128, 0xA0000000, 0xA0000000 + 14847, 0x1FFFFA00, 128, 3, 4,
     "AA 33 55 CC A0 FF 5F 00", false},
    {"FM33LR023B-KELMA", 0x24, 11, 128, 14848, 128, 0xA0000000, 0xA0000000 + 14847, 0x1FFFFA00, 128, 3, 4,
     "00 33 FF CC A0 FF 5F 00", false},
    {"FM33LD5410", 0x1A, 0, 256, 5120, 256, 0x1FFFE600, 0x1FFFF9FF, 0x1FFFE400, 256, 4, 0,
     "AA 33 55 CC AF FF 50 00", false},
    {"FM33L048D", 0x08, 8, 256, 0, 256, NoEep, NoEep, 0x1FFFFA00, 128, 3, 0, "AA 33 55 CC FF FF 00 00",
     false},
    {"FM33L048", 0x08, 0, 256, 0, 256, NoEep, NoEep, 0x1FFFFC00, 256, 3, 0, "AA 33 55 CC FF FF 00 00", false},
    {"FM33FK546", 0x48, 1, 256, 0, 256, NoEep, NoEep, 0x0010FC00, 256, 4, 0, "AA 33 55 CC FF FF 00 00",
     false},
    {"FM33FR053-KELMA", 0x18, 16, 384, 8192, 256, 0xA0000000, 0xA0001FFF, 0x1FFFFC00, 256, 6, 0,
     "00 33 FF CC AF FF 50 00", false},
    {"FM33FH045-KELMA", 0x49, 8, 256, 16384, 256, 0xA0000000, 0xA0003FFF, 0x1FFFFC00, 256, 6, 0,
     "00 33 FF CC AF FF 50 00", true},
    {"FM33FG0614A", 0x80, 0, 512, 16384, 256, 0xA0000000, 0xA0003FFF, 0x1FFFFC00, 256, 8, 0,
     "AA 33 55 CC AF 55 50 AA", true},
    {"FM33A0410EV", 0x20, 0, 256, 0, 256, NoEep, NoEep, 0x1FFFFC00, 256, 6, 1, "AA 33 55 CC FF FF 00 00",
     false},
    {"FM33A065EV", 0x20, 7, 512, 0, 256, NoEep, NoEep, 0x1FFFFC00, 256, 6, 1, "AA 33 55 CC FF FF 00 00",
     false},
    {"FM33A045", 0x00, 0, 256, 0, 256, NoEep, NoEep, 0x1FFFFA00, 256, 6, 0, "AA 33 55 CC FF FF 00 00", false},
    {"FM33G022", 0x02, 0, 128, 0, 256, NoEep, NoEep, 0x1FFFFA00, 256, 6, 0, "AA 33 55 CC FF FF 00 00", false},
    {"FM33M0410", 0x04, 4, 256, 0, 256, NoEep, NoEep, 0x1FFFFA00, 256, 6, 0, "AA 33 55 CC FF FF 00 00",
     false},
    {"FM33LC043N", 0x10, 20, 256, 0, 256, NoEep, NoEep, 0x1FFFFC00, 256, 4, 0, "AA 33 55 CC FF FF 00 00",
     false},
    {"FM33LG022", 0x12, 9, 128, 0, 256, NoEep, NoEep, 0x1FFFFC00, 256, 4, 0, "AA 33 55 CC AF FF 50 00",
     false},
    {"FM33LE024F", 0x22, 2, 128, 0, 256, NoEep, NoEep, 0x1FFFFC00, 256, 4, 0, "AA 33 55 CC FF FF 00 00",
     false},
    {"FM33FT0510A", 0x40, 0, 384, 8192, 256, 0xA0000000, 0xA0001FFF, 0x1FFFFC00, 256, 5, 4,
     "AA 33 55 CC AF FF 50 00", false},
    {"FM33LF013", 0x14, 2, 64, 0, 256, NoEep, NoEep, 0x1FFFFC00, 256, 6, 0, "AA 33 55 CC AF FF 50 00", false},
    {"FM33LH023", 0x28, 2, 128, 8192, 256, 0xA0000000, 0xA0001FFF, 0x1FFFFC00, 256, 3, 0,
     "AA 33 55 CC AF FF 50 00", false},
};
} // namespace

TEST_F(ChipSet, AChipSelectionDerivesMemoryMapFlagsAndOptionBytesFromTheName) {
    for (const TChipCase& c : ChipCases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from a reset and reseeds the flags with nonzero values. This proves
        // the selection rewrites them: SnCfgFlags goes from 0x7C to 0x70, and ChipCfgFlags and the
        // write and loaded flags go to 0. RunCfgFlags starts at 0x08, so rows with FhFg false
        // prove the bit is cleared.
        ResetSharedState();
        LogMemo = &memo;
        SnCfgFlags = 0x7C;
        RunCfgFlags = 0x08;
        OpbWriteEn = EepLoaded = CfgLoaded = 1;
        ChipCfgFlags = 1;
        // Sentinel past the 256-byte option-byte page; it must survive the selection.
        CfgBuf[300] = 0x5A;
        win.voltResets = 0;
        SelectByName(c.Name);
        EXPECT_EQ(ChipSeriesCode, c.Series);
        EXPECT_EQ(ChipPartIdx, c.PartIdx);
        EXPECT_EQ(FlashSizeKB, c.FlashKB);
        EXPECT_EQ(FlashStartAdr, 0u);
        // FlashEndAdr is KB × 1024 − 1, so 128 KB ends at 0x1FFFF.
        EXPECT_EQ(FlashEndAdr, c.FlashKB * 1024u - 1);
        EXPECT_EQ(EepSize, c.EepSize);
        EXPECT_EQ(EepPageSize, c.EepPage);
        EXPECT_EQ(EepStartAdr, c.EepStart);
        EXPECT_EQ(EepEndAdr, c.EepEnd);
        EXPECT_EQ(CfgStartAdr, c.CfgStart);
        EXPECT_EQ(CfgPageSize, c.CfgPage);
        // For FM33LR025, 0x1FFFFA00 + 128 - 1 = 0x1FFFFA7F.
        EXPECT_EQ(CfgEndAdr, c.CfgStart + c.CfgPage - 1);
        EXPECT_EQ(CfgSize, 512);
        EXPECT_EQ(OpbCountCode, c.OpbCount);
        EXPECT_EQ(SeriesCfgFlags, c.SeriesFlags);
        EXPECT_EQ(OptionBytes(), c.Opb);
        EXPECT_EQ((RunCfgFlags & 0x08) != 0, c.FhFg);
        EXPECT_EQ(SnCfgFlags, 0x70);
        EXPECT_EQ(ChipCfgFlags, 0);
        EXPECT_EQ(OpbWriteEn + EepLoaded + CfgLoaded, 0);
        EXPECT_EQ(win.voltResets, 1);
        // Bytes 0 to 7 are checked through OptionBytes; the rest of the page must be filled with
        // 0xFF.
        for (int i = 8; i < 256; ++i)
            ASSERT_EQ(CfgBuf[i], 0xFF) << i;
        EXPECT_EQ(CfgBuf[300], 0x5A); // beyond the option-byte page nothing is touched
    }
}

// The first line shows bytes 0, 1, 4 and 5 followed by a series-dependent run from byte 8 onward.
// The second shows bytes 0 to 7 followed by the same run. FM33LR025 logs 4 and 16 bytes,
// FM33LC043N logs 12 and 16, and FM33FR053-KELMA logs 16 and 20. Each byte is followed by a space.
TEST_F(ChipSet, OptionByteSummaryShowsTheLockWordsTheSeriesHas) {
    struct TCase {
        const char* Name;
        std::string First, Second;
    };
    // Four untouched bytes as logged; selection leaves byte 8 onward at 0xFF.
    const std::string ff4 = "FF FF FF FF ";
    const TCase cases[] = {
        {"FM33LR025", "> Option Byte : AA 33 A0 FF ",
         "> Option Byte Buffer : AA 33 55 CC A0 FF 5F 00 " + ff4 + ff4},
        {"FM33FR053-KELMA", "> Option Byte : 00 33 AF FF " + ff4 + ff4 + ff4,
         "> Option Byte Buffer : 00 33 FF CC AF FF 50 00 " + ff4 + ff4 + ff4},
        {"FM33LC043N", "> Option Byte : AA 33 FF FF " + ff4 + ff4,
         "> Option Byte Buffer : AA 33 55 CC FF FF 00 00 " + ff4 + ff4},
        {"FM33FT023A", "> Option Byte : AA 33 AF FF " + ff4 + ff4 + ff4,
         "> Option Byte Buffer : AA 33 55 CC AF FF 50 00 " + ff4 + ff4 + ff4},
        {"FM33FH056", "> Option Byte : AA 33 AF FF " + ff4 + ff4 + ff4,
         "> Option Byte Buffer : AA 33 55 CC AF FF 50 00 " + ff4 + ff4 + ff4},
    };
    for (const TCase& c : cases) {
        SelectByName(c.Name);
        // Cleared after selection, so only the two lines from LogOpbData are counted.
        memo.Clear();
        LogOpbData();
        ASSERT_EQ(memo.lines.size(), 2u) << c.Name;
        EXPECT_EQ(memo.lines[0], c.First) << c.Name;
        EXPECT_EQ(memo.lines[1], c.Second) << c.Name;
    }
}

// FM33FH056 alone would log 16 and 20 bytes. Renaming it to an LR0 name cuts both lines to the LR0
// lengths of 4 and 16, so the length follows ChipName. The 0x12 at byte 8 appears only in the
// buffer line.
TEST_F(ChipSet, OptionByteSummaryOfAnLR0NameKeepsSixteenBytesWhateverTheSeries) {
    SelectByName("FM33FH056");
    ChipName = "FM33LR0-TYPED";
    CfgBuf[8] = 0x12;
    LogOpbData();
    ASSERT_EQ(memo.lines.size(), 2u);
    EXPECT_EQ(memo.lines[0], "> Option Byte : AA 33 AF FF ");
    EXPECT_EQ(memo.lines[1], "> Option Byte Buffer : AA 33 55 CC AF FF 50 00 12 FF FF FF FF FF FF FF ");
}

// SetBurnDate writes 0x16 at CfgBuf[35] and the date in BCD at 36 to 39 as century, year, month
// and day, so 2024-05-06 becomes 20 24 05 06. It sets OpbWriteEn and logs an empty line followed
// by the time line. Bytes 34 and 40 are set to 0xFF as guards that must stay untouched.
TEST_F(ChipSet, BurnDateIsStampedInBcdAndLogged) {
    struct TCase {
        platform::TLocalDateTime When;
        uint8_t Bytes[4];
        std::string Line;
    };
    const TCase cases[] = {
        {{1999, 12, 31, 23, 59, 58, 0},
         {0x19, 0x99, 0x12, 0x31},
         "> 23:59:58 Burn Time Setting: 1999-12-31."},
        {{2000, 1, 1, 0, 0, 1, 0}, {0x20, 0x00, 0x01, 0x01}, "> 00:00:01 Burn Time Setting: 2000-01-01."},
        {{2024, 5, 6, 9, 8, 7, 0}, {0x20, 0x24, 0x05, 0x06}, "> 09:08:07 Burn Time Setting: 2024-05-06."},
    };
    IsEnglish = 1;
    for (const TCase& c : cases) {
        platform::TFixedClock clock(c.When);
        platform::SetClock(&clock);
        memo.Clear();
        OpbWriteEn = 0;
        CfgBuf[34] = 0xFF;
        CfgBuf[40] = 0xFF;
        SetBurnDate();
        EXPECT_EQ(OpbWriteEn, 1);
        EXPECT_EQ(CfgBuf[35], 0x16);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(CfgBuf[36 + i], c.Bytes[i]) << c.Line << " byte " << i;
        EXPECT_EQ(CfgBuf[34], 0xFF);
        EXPECT_EQ(CfgBuf[40], 0xFF);
        ASSERT_EQ(memo.lines.size(), 2u);
        EXPECT_EQ(memo.lines[0], "");
        EXPECT_EQ(memo.lines[1], c.Line);
    }
    // The clock from the last case goes out of scope with the loop, so the override is cleared at
    // once.
    platform::SetClock(nullptr);
}

TEST_F(ChipSet, BurnDateLineIsChineseInChinese) {
    platform::TFixedClock clock({2026, 12, 15, 10, 30, 0, 0});
    platform::SetClock(&clock);
    IsEnglish = 0;
    SetBurnDate();
    ASSERT_EQ(memo.lines.size(), 2u);
    EXPECT_EQ(memo.lines[1], "> 10:30:00 烧写时间设置 :  2026-12-15.");
    // Restores English for any later test that reads IsEnglish.
    IsEnglish = 1;
}

namespace {
struct TCrcCall {
    const uint8_t* Buf;
    uint16_t Init;
    uint32_t Len;
};
std::vector<TCrcCall> crcCalls;
// Records each call. The first returns 0x1A2B and any later call 0x00C3, so the test can see the
// second checksum seeded with the first.
uint16_t RecordingCrc(const uint8_t* buf, uint16_t init, uint32_t len) {
    crcCalls.push_back({buf, init, len});
    return crcCalls.size() == 1 ? 0x1A2B : 0x00C3;
}
} // namespace

TEST_F(ChipSet, ReadBackOptionBytesAreLoggedWithoutCrcsUntilACodeFlashReadCompleted) {
    // The lowercase 0xaf is still logged as AF. Unit index 1 appears as chip 2 in the line, and
    // only bytes 0, 1, 4 and 5 of the eight read back are shown.
    const uint8_t reply[8] = {0xAA, 0x33, 0x55, 0xCC, 0xaf, 0xFF, 0x50, 0x00};
    std::copy(reply, reply + 8, CmdBuf[1] + 8);
    FlashEndAdr = 0x3FF;
    crcCalls.clear();
    LogRdCfgChk(1, RecordingCrc);
    ASSERT_EQ(memo.lines.size(), 1u);
    EXPECT_EQ(memo.lines[0], "    > 读取芯片2配置数据为 : AA 33 AF FF ");
    EXPECT_TRUE(crcCalls.empty());

    // After a code-flash read, two checksums are logged. The first covers FlashBuf from seed
    // 0xFFFF over FlashEndAdr + 1 = 0x400 bytes. The second covers the eight read-back bytes
    // seeded with the first result.
    FlashReadDone = 1;
    memo.Clear();
    LogRdCfgChk(1, RecordingCrc);
    ASSERT_EQ(memo.lines.size(), 3u);
    EXPECT_EQ(memo.lines[0], "    > 读取芯片2配置数据为 : AA 33 AF FF ");
    EXPECT_EQ(memo.lines[1], "    > 读取芯片不带配置字数据的校验和为： 0x1A2B.");
    EXPECT_EQ(memo.lines[2], "    > 读取芯片带配置字数据的校验和为： 0x00C3.");
    ASSERT_EQ(crcCalls.size(), 2u);
    EXPECT_EQ(crcCalls[0].Buf, FlashBuf);
    EXPECT_EQ(crcCalls[0].Init, 0xFFFF);
    EXPECT_EQ(crcCalls[0].Len, 0x400u);
    EXPECT_EQ(crcCalls[1].Buf, CmdBuf[1] + 8);
    EXPECT_EQ(crcCalls[1].Init, 0x1A2B);
    EXPECT_EQ(crcCalls[1].Len, 8u);
}

TEST_F(ChipSet, ReadBackCrcNeverRunsPastTheCodeImage) {
    FlashReadDone = 1;
    // With an end address far past the buffer, the first checksum length must be capped at
    // FlashBufSize.
    FlashEndAdr = 0x7FFFFFFF;
    crcCalls.clear();
    LogRdCfgChk(0, RecordingCrc);
    ASSERT_EQ(crcCalls.size(), 2u);
    EXPECT_EQ(crcCalls[0].Len, FlashBufSize);
}
