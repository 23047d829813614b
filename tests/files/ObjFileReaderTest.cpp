/*
 * Drives the Intel HEX and S-record parsers on text built by the fixture's record builders. It
 * checks the returned status, the min and max address outputs, the running sum, the flash, EEP and
 * CFG images, the loaded flags, FlashMaxAdr, the memo lines and the message-box texts. Table rows
 * run through one parameterized test per format, and CheckCase compares every field of a
 * TReadCase. Single tests cover buffer and area ends, each chip family, the count of stored bytes,
 * line counting, language, I/O errors, whole-file reading and the hex-pair and fill helpers. The
 * fixture tests start on the FM33FR053 bounds with flash and EEP images at 0xFF, and tests that
 * change the bounds or images set them again themselves.
 */
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <thread>

#include "ObjFileFixture.h"

namespace {

// Selects which image buffer a byte expectation refers to; AreaBuf maps it to the buffer.
enum class TAreaId { Flash, Eep, Cfg };

// Bytes expected at an index into an area's buffer, not at a chip address: for EEP and CFG the
// index is the address minus the area's start.
struct TBytesAt {
    TAreaId Area;
    // Buffer index, e.g. EEP address 0xA0000010 on the default chip is index 0x10.
    uint32_t Idx;
    std::vector<uint8_t> Bytes;
};

// One table row: the file text and everything a single parse should leave behind. The trailing
// fields have defaults, so a row that logs nothing can leave out Memo.
struct TReadCase {
    const char* Name;
    std::string Text;
    // The expected return code, one of the ps constants. It also decides the single box text the
    // parameterized tests expect, through ParseStatusText.
    uint8_t Status;
    // Min and Max are the expected address outputs. DataSum is what the parse must add to the
    // caller's sum: every data byte of the records it accepts, including records outside the chip
    // and records with a bad checksum.
    uint32_t Min, Max, DataSum;
    // Spot checks only. A 0xFF or 0 placed next to the data shows that nothing spilled past the
    // record, because the images start at 0xFF and CfgBuf at 0.
    std::vector<TBytesAt> Bytes;
    // Expected values of the EepLoaded and CfgLoaded globals after the parse.
    uint8_t EepLoaded = 0, CfgLoaded = 0;
    // The highest code-flash address stored, or 0 when no code-flash byte was stored. Bytes
    // dropped past the flash end do not raise it.
    uint32_t FlashMaxAdr = 0;
    // Exact memo lines in order. The out-of-chip line names the 1-based line and the record's
    // first address.
    std::vector<std::string> Memo = {};
};

// Lets gtest show a failing parameter by its row name instead of dumping the whole struct.
void PrintTo(const TReadCase& c, std::ostream* os) {
    *os << c.Name;
}

// Any value other than Flash or Eep falls through to CfgBuf.
uint8_t* AreaBuf(TAreaId a) {
    return a == TAreaId::Flash ? FlashBuf : a == TAreaId::Eep ? EepBuf : CfgBuf;
}

// Each case runs on a chip with all three areas (code flash 0..0x5FFFF, EEP 0xA0000000..0xA0001FFF,
// CFG 0x1FFFFC00..0x1FFFFCFF) with the images at 0xFF and CfgBuf at 0.
void CheckCase(const TReadCase& c, uint8_t status, uint32_t minAdr, uint32_t maxAdr, uint32_t sum,
               const TMemoRecorder& memo) {
    EXPECT_EQ(status, c.Status);
    // Min and Max are compared exactly, while the callers seed them with 0xDEAD and 0xBEEF. The
    // parser must therefore set both, to 0 when no data record was read, as the empty-file row
    // shows.
    EXPECT_EQ(minAdr, c.Min);
    EXPECT_EQ(maxAdr, c.Max);
    EXPECT_EQ(sum, 0x1000u + c.DataSum) << "the sum is added to, not cleared";
    // These are globals rather than outputs of the call, so they are read straight after the
    // parse, before anything else can change them.
    EXPECT_EQ(EepLoaded, c.EepLoaded);
    EXPECT_EQ(CfgLoaded, c.CfgLoaded);
    EXPECT_EQ(FlashMaxAdr, c.FlashMaxAdr);
    // The whole memo is compared, so an extra line fails as surely as a missing one.
    EXPECT_EQ(memo.Lines, c.Memo);
    // Only the listed indices are checked; the rest of each image is not compared.
    for (const TBytesAt& b : c.Bytes)
        for (size_t k = 0; k < b.Bytes.size(); ++k)
            EXPECT_EQ(AreaBuf(b.Area)[b.Idx + k], b.Bytes[k])
                << "area " << int(b.Area) << " index " << b.Idx + k;
}

// Parameterized over TReadCase and inheriting the fixture's temp folder, recorders and FR053
// bounds.
class HexReader : public ObjFileTest, public ::testing::WithParamInterface<TReadCase> {};

// The Intel HEX rows show how statuses rank. A checksum error gives psSumErr, and a later
// out-of-chip record or line without a colon does not replace it. An out-of-chip record followed
// by a checksum error also gives psSumErr. A type 4 record whose address field is not 0 stops the
// reading with psFormatErr, even after a checksum error. A record shorter than its length, or one
// with a non-hex digit, stores and counts nothing and gives psSumErr.
TEST_P(HexReader, FillsTheImagesAndGivesTheStatus) {
    const TReadCase& c = GetParam();
    // Recognizable seeds let CheckCase tell whether the parser set the addresses and added to the
    // sum.
    uint32_t minAdr = 0xDEAD, maxAdr = 0xBEEF, sum = 0x1000;
    // The text goes through a real file, and the box recorder collects what the parser would show
    // to the user.
    uint8_t status = ParseHexFile(WriteFile("in.hex", c.Text), minAdr, maxAdr, sum, &Box);
    CheckCase(c, status, minAdr, maxAdr, sum, Memo);
    std::vector<std::string> boxes;
    // A status with an empty text, such as psOk or psNoColon, is expected to show no box at all.
    if (!ParseStatusText(c.Status).empty()) boxes.push_back(ParseStatusText(c.Status));
    EXPECT_EQ(Box.Texts, boxes) << "one box for the final status only";
}

// The Intel HEX end-of-file record: no data, address 0, type 1 and checksum 0xFF. The first row
// shows that data after it is still loaded.
const std::string Eof = ":00000001FF";

// Worked numbers from the rows follow. Type 2 adds 16 times its value, so 0x1000 moves offset
// 0x0004 to 0x10004. With segment value 0x0010 and linear value 0x0001 both applied, offset 2
// lands at 0x100 + 0x10000 + 2 = 0x10102. A checksum is 0x100 minus the low byte of the field sum,
// e.g. 02+00+10+00+AB+CD = 0x18A gives 0x76. Sixteen bytes at 0x5FFFD keep three, up to the flash
// end 0x5FFFF, yet Max still reaches 0x5FFFD + 15 = 0x6000C.
INSTANTIATE_TEST_SUITE_P(
    Records, HexReader,
    ::testing::Values(
        TReadCase{"DataAfterTheEndRecordIsLoadedToo",
                  Lines({HexRec(0, 0x0000, {1, 2, 3}), Eof, HexRec(0, 0x0010, {4})}),
                  psOk,
                  0,
                  0x10,
                  10,
                  {{TAreaId::Flash, 0, {1, 2, 3, 0xFF}}, {TAreaId::Flash, 0x10, {4, 0xFF}}},
                  0,
                  0,
                  0x10},
        TReadCase{"ExtendedSegmentAddressAddsSixteenTimesItsValue",
                  Lines({HexRec(2, 0, {0x10, 0x00}), HexRec(0, 0x0004, {0xAA}), Eof}),
                  psOk,
                  0x10004,
                  0x10004,
                  0xAA,
                  {{TAreaId::Flash, 0x10004, {0xAA}}},
                  0,
                  0,
                  0x10004},
        TReadCase{"SegmentAndLinearBasesApplyTogether",
                  Lines({HexRec(2, 0, {0x00, 0x10}), HexRec(4, 0, {0x00, 0x01}), HexRec(0, 0x0002, {7, 8})}),
                  psOk,
                  0x10102,
                  0x10103,
                  15,
                  {{TAreaId::Flash, 0x10102, {7, 8}}},
                  0,
                  0,
                  0x10103},
        TReadCase{"StartAddressRecordsChangeNoAddress",
                  Lines({HexRec(0, 0x0100, {1}), HexRec(3, 0, {0x12, 0x34, 0x56, 0x78}),
                         HexRec(5, 0, {0x00, 0x00, 0x01, 0x00}), HexRec(0, 0x0101, {2})}),
                  psOk,
                  0x100,
                  0x101,
                  3,
                  {{TAreaId::Flash, 0x100, {1, 2}}},
                  0,
                  0,
                  0x101},
        TReadCase{"LinearBaseReachesTheEepArea",
                  Lines({HexRec(4, 0, {0xA0, 0x00}), HexRec(0, 0x0010, {5, 6})}),
                  psOk,
                  0xA0000010,
                  0xA0000011,
                  11,
                  {{TAreaId::Eep, 0x0F, {0xFF, 5, 6, 0xFF}}},
                  1,
                  0,
                  0},
        TReadCase{"OptionBytesFillTheCfgImage",
                  Lines({HexRec(4, 0, {0x1F, 0xFF}), HexRec(0, 0xFC00, {0xAA, 0x33, 0x55, 0xCC})}),
                  psOk,
                  0x1FFFFC00,
                  0x1FFFFC03,
                  0x1FE,
                  {{TAreaId::Cfg, 0, {0xAA, 0x33, 0x55, 0xCC, 0}}},
                  0,
                  1,
                  0},
        TReadCase{"AWrongChecksumKeepsTheBytesAndGivesStatus7",
                  Lines({HexRec(0, 0x0000, {9, 9}, 1), Eof}),
                  psSumErr,
                  0,
                  1,
                  18,
                  {{TAreaId::Flash, 0, {9, 9}}},
                  0,
                  0,
                  1},
        TReadCase{"AWrongChecksumInALinearRecordStillSetsTheBase",
                  Lines({HexRec(4, 0, {0xA0, 0x00}, 3), HexRec(0, 0x0000, {1})}),
                  psSumErr,
                  0xA0000000,
                  0xA0000000,
                  1,
                  {{TAreaId::Eep, 0, {1}}},
                  1,
                  0,
                  0},
        TReadCase{"ALineWithoutColonIsSkippedWithStatus3",
                  Lines({"garbage line", HexRec(0, 0x0020, {0x55}), "x"}),
                  psNoColon,
                  0x20,
                  0x20,
                  0x55,
                  {{TAreaId::Flash, 0x20, {0x55}}},
                  0,
                  0,
                  0x20},
        TReadCase{"ShortLinesAndEmptyLinesAreSkippedQuietly",
                  Lines({"", ":00", "abcd", HexRec(0, 0x0000, {1})}),
                  psOk,
                  0,
                  0,
                  1,
                  {{TAreaId::Flash, 0, {1}}},
                  0,
                  0,
                  0},
        TReadCase{"ANonDataRecordWithAnAddressFieldEndsTheReadingWithStatus5",
                  Lines({HexRec(0, 0x0000, {1}), HexRec(4, 0x0001, {0, 1}), HexRec(0, 0x0002, {2})}),
                  psFormatErr,
                  0,
                  0,
                  1,
                  {{TAreaId::Flash, 0, {1, 0xFF, 0xFF}}},
                  0,
                  0,
                  0},
        TReadCase{"ARecordShorterThanItsLengthIsAFormatErrorAndStoresNothing",
                  Lines({":04000000010203F6", HexRec(0, 0x0008, {3})}),
                  psSumErr,
                  8,
                  8,
                  3,
                  {{TAreaId::Flash, 0, {0xFF, 0xFF, 0xFF}}},
                  0,
                  0,
                  8},
        TReadCase{"ANonHexDigitIsAFormatErrorAndStoresNothing",
                  Lines({":0300000001G203F9", ":0300000001 203F9"}),
                  psSumErr,
                  0,
                  0,
                  0,
                  {{TAreaId::Flash, 0, {0xFF, 0xFF, 0xFF}}},
                  0,
                  0,
                  0},
        TReadCase{"LowerCaseDigitsAndCrLfLineEndsLoadLikeUpperCase",
                  ":02001000abcd76\r\n:00000001ff\r\n",
                  psOk,
                  0x10,
                  0x11,
                  0xAB + 0xCD,
                  {{TAreaId::Flash, 0x10, {0xAB, 0xCD}}},
                  0,
                  0,
                  0x11},
        TReadCase{"ARecordRunningPastTheFlashEndKeepsOnlyWhatTheFlashHolds",
                  Lines({HexRec(4, 0, {0x00, 0x05}), HexRec(0, 0xFFFD, std::vector<uint8_t>(16, 0x11))}),
                  psOutOfChip,
                  0x5FFFD,
                  0x6000C,
                  16 * 0x11,
                  {{TAreaId::Flash, 0x5FFFD, {0x11, 0x11, 0x11, 0xFF, 0xFF}}},
                  0,
                  0,
                  0x5FFFF,
                  {"Has Data out of Chip memory: Line=2,Adr=0x0005FFFD."}},
        TReadCase{"TheLowestAndHighestAddressesCoverEveryRecord",
                  Lines({HexRec(0, 0x0100, {1, 2, 3, 4}), HexRec(0, 0x0000, {5})}),
                  psOk,
                  0,
                  0x103,
                  15,
                  {},
                  0,
                  0,
                  0x103},
        TReadCase{"AnEmptyFileGivesNoAddressesAndNoStatus", "", psOk, 0, 0, 0, {}, 0, 0, 0},
        TReadCase{"ARecordOutsideEveryAreaIsCountedLoggedAndGivesStatus16",
                  Lines({HexRec(4, 0, {0x30, 0x00}), HexRec(0, 0x0000, {4, 4})}),
                  psOutOfChip,
                  0x30000000,
                  0x30000001,
                  8,
                  {},
                  0,
                  0,
                  0,
                  {"Has Data out of Chip memory: Line=2,Adr=0x30000000."}},
        TReadCase{"AChecksumErrorIsNotHiddenByALaterOutOfChipRecord",
                  Lines({HexRec(0, 0x0000, {1}, 1), "", HexRec(4, 0, {0x40, 0x00}), HexRec(0, 0x1234, {2})}),
                  psSumErr,
                  0,
                  0x40001234,
                  3,
                  {},
                  0,
                  0,
                  0,
                  {"Has Data out of Chip memory: Line=4,Adr=0x40001234."}},
        TReadCase{"AChecksumErrorIsNotHiddenByALaterLineWithoutColon",
                  Lines({HexRec(0, 0x0000, {1, 2}, 1), "; built by the linker", Eof}),
                  psSumErr,
                  0,
                  1,
                  3,
                  {{TAreaId::Flash, 0, {1, 2}}},
                  0,
                  0,
                  1},
        TReadCase{"AFormatErrorAfterAChecksumErrorEndsTheReadingWithStatus5",
                  Lines({HexRec(0, 0x0000, {1}, 1), HexRec(4, 0x0001, {0, 1}), HexRec(0, 0x0002, {2})}),
                  psFormatErr,
                  0,
                  0,
                  1,
                  {{TAreaId::Flash, 0, {1, 0xFF, 0xFF}}},
                  0,
                  0,
                  0},
        TReadCase{"LinesEndedByALoneCrAreReadOneByOne",
                  HexRec(0, 0x0000, {1, 2}) + "\r" + HexRec(0, 0x0002, {3}) + "\r\r" + Eof + "\r" +
                      HexRec(0, 0x0003, {4}) + "\r\n" + HexRec(0, 0x0004, {5}),
                  psOk,
                  0,
                  4,
                  15,
                  {{TAreaId::Flash, 0, {1, 2, 3, 4, 5, 0xFF}}},
                  0,
                  0,
                  4},
        TReadCase{"CrLfEndsOneLineSoTheLogGivesTheLineAnEditorShows",
                  HexRec(0, 0x0000, {1}) + "\r\n\r\n" + HexRec(4, 0, {0x30, 0x00}) + "\r\n" +
                      HexRec(0, 0x0010, {2}) + "\r\n" + Eof + "\r\n",
                  psOutOfChip,
                  0,
                  0x30000010,
                  3,
                  {{TAreaId::Flash, 0, {1, 0xFF}}},
                  0,
                  0,
                  0,
                  {"Has Data out of Chip memory: Line=4,Adr=0x30000010."}},
        TReadCase{"AnOutOfChipRecordBeforeAChecksumErrorGivesStatus7",
                  Lines({HexRec(4, 0, {0x40, 0x00}), HexRec(0, 0x0000, {2}), HexRec(4, 0, {0, 0}),
                         HexRec(0, 0x0000, {1}, 1)}),
                  psSumErr,
                  0,
                  0x40000000,
                  3,
                  {},
                  0,
                  0,
                  0,
                  {"Has Data out of Chip memory: Line=2,Adr=0x40000000."}},
        TReadCase{"AByteOrderMarkBeforeTheFirstRecordIsSkipped",
                  "\xEF\xBB\xBF" + Lines({HexRec(0, 0x0000, {1, 2}), HexRec(0, 0x0002, {3})}),
                  psOk,
                  0,
                  2,
                  6,
                  {{TAreaId::Flash, 0, {1, 2, 3, 0xFF}}},
                  0,
                  0,
                  2},
        TReadCase{"BlanksAndTabsBeforeTheColonAreSkipped",
                  Lines({"  " + HexRec(0, 0x0000, {1}), "\t" + HexRec(0, 0x0001, {2}), " \t " + Eof}),
                  psOk,
                  0,
                  1,
                  3,
                  {{TAreaId::Flash, 0, {1, 2, 0xFF}}},
                  0,
                  0,
                  1},
        TReadCase{"AByteOrderMarkAfterTheFirstLineIsNoColon",
                  Lines({HexRec(0, 0x0000, {1}), "\xEF\xBB\xBF" + HexRec(0, 0x0001, {2})}),
                  psNoColon,
                  0,
                  0,
                  1,
                  {{TAreaId::Flash, 0, {1, 0xFF}}},
                  0,
                  0,
                  0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Runs the same checks for S-records through ParseSRecFile. Here each record carries its full
// address, so no base record is involved.
class SRecReader : public ObjFileTest, public ::testing::WithParamInterface<TReadCase> {};

// In the first row, types 1, 2 and 3 carry 2-, 3- and 4-byte addresses. 0x1FFFFC01 is CFG index 1,
// hence the check {0, 5, 0}. Max is the EEP address, the highest one, while FlashMaxAdr is the S2
// address 0x12345. The S0 and S5 records store nothing.
TEST_P(SRecReader, FillsTheImagesAndGivesTheStatus) {
    const TReadCase& c = GetParam();
    uint32_t minAdr = 0xDEAD, maxAdr = 0xBEEF, sum = 0x1000;
    uint8_t status = ParseSRecFile(WriteFile("in.s19", c.Text), minAdr, maxAdr, sum, &Box);
    CheckCase(c, status, minAdr, maxAdr, sum, Memo);
    std::vector<std::string> boxes;
    if (!ParseStatusText(c.Status).empty()) boxes.push_back(ParseStatusText(c.Status));
    EXPECT_EQ(Box.Texts, boxes);
}

// An S-record checksum is 0xFF minus the low byte of count, address and data. For S1050010abcd72
// that is 05+00+10+AB+CD = 0x18D, and 0xFF - 0x8D = 0x72. A termination record does not stop the
// reading. A line that starts, after blanks, with any other character than an upper-case S, the
// lower-case s included, ends it with psFormatErr.
INSTANTIATE_TEST_SUITE_P(
    Records, SRecReader,
    ::testing::Values(
        TReadCase{"EveryAddressWidthReachesItsArea",
                  Lines({SRec(0, 0, {'h', 'd', 'r'}), SRec(1, 0x0100, {1, 2}), SRec(2, 0x012345, {3}),
                         SRec(3, 0xA0000004, {4}), SRec(3, 0x1FFFFC01, {5}), SRec(5, 4, {}), SRec(7, 0, {})}),
                  psOk,
                  0x100,
                  0xA0000004,
                  15,
                  {{TAreaId::Flash, 0x100, {1, 2}},
                   {TAreaId::Flash, 0x12345, {3}},
                   {TAreaId::Eep, 4, {4}},
                   {TAreaId::Cfg, 0, {0, 5, 0}}},
                  1,
                  1,
                  0x12345},
        TReadCase{"ATerminationRecordDoesNotEndTheReading",
                  Lines({SRec(1, 0x0000, {1}), SRec(9, 0, {}), SRec(1, 0x0010, {2}), SRec(8, 0, {})}),
                  psOk,
                  0,
                  0x10,
                  3,
                  {{TAreaId::Flash, 0, {1}}, {TAreaId::Flash, 0x10, {2}}},
                  0,
                  0,
                  0x10},
        TReadCase{"AChecksumErrorBeforeTheTerminationGivesStatus7",
                  Lines({SRec(1, 0x0000, {1, 2}, 1), SRec(9, 0, {})}),
                  psSumErr,
                  0,
                  1,
                  3,
                  {{TAreaId::Flash, 0, {1, 2}}},
                  0,
                  0,
                  1},
        TReadCase{"ABlankLineIsSkipped",
                  Lines({SRec(1, 0x0000, {1}), "", SRec(1, 0x0001, {2})}),
                  psOk,
                  0,
                  1,
                  3,
                  {{TAreaId::Flash, 0, {1, 2}}},
                  0,
                  0,
                  1},
        TReadCase{"BlanksAndTabsBeforeTheSAreSkipped",
                  Lines({SRec(1, 0x0000, {1}), " " + SRec(1, 0x0001, {2}), "\t " + SRec(1, 0x0002, {3})}),
                  psOk,
                  0,
                  2,
                  6,
                  {{TAreaId::Flash, 0, {1, 2, 3, 0xFF}}},
                  0,
                  0,
                  2},
        TReadCase{"AByteOrderMarkBeforeTheFirstRecordIsSkipped",
                  "\xEF\xBB\xBF" + Lines({SRec(0, 0, {'h'}), SRec(1, 0x0000, {1}), SRec(9, 0, {})}),
                  psOk,
                  0,
                  0,
                  1,
                  {{TAreaId::Flash, 0, {1, 0xFF}}},
                  0,
                  0,
                  0},
        TReadCase{"ALineBeginningWithAnyOtherCharacterEndsTheReadingWithStatus5",
                  Lines({SRec(1, 0x0000, {1}), "#" + SRec(1, 0x0001, {2}), SRec(1, 0x0002, {3})}),
                  psFormatErr,
                  0,
                  0,
                  1,
                  {{TAreaId::Flash, 0, {1, 0xFF, 0xFF}}},
                  0,
                  0,
                  0},
        TReadCase{"ACountBelowTheAddressLengthIsAFormatError",
                  Lines({"S1020000FD", SRec(1, 0x0004, {7})}),
                  psSumErr,
                  4,
                  4,
                  7,
                  {{TAreaId::Flash, 4, {7}}},
                  0,
                  0,
                  4},
        TReadCase{"ADataRecordWithoutDataChangesNoAddress",
                  Lines({SRec(1, 0x0100, {}), SRec(3, 0xA0000000, {})}),
                  psOk,
                  0,
                  0,
                  0,
                  {},
                  0,
                  0,
                  0},
        TReadCase{"ARecordShorterThanItsCountIsAFormatErrorAndStoresNothing",
                  Lines({"S1060000010203", SRec(1, 0x0010, {1})}),
                  psSumErr,
                  0x10,
                  0x10,
                  1,
                  {{TAreaId::Flash, 0, {0xFF, 0xFF}}},
                  0,
                  0,
                  0x10},
        TReadCase{"ANonHexDigitIsAFormatErrorAndStoresNothing",
                  Lines({"S1050000010XF9"}),
                  psSumErr,
                  0,
                  0,
                  0,
                  {{TAreaId::Flash, 0, {0xFF}}},
                  0,
                  0,
                  0},
        TReadCase{"LowerCaseDigitsLoadLikeUpperCase",
                  Lines({"S1050010abcd72"}),
                  psOk,
                  0x10,
                  0x11,
                  0xAB + 0xCD,
                  {{TAreaId::Flash, 0x10, {0xAB, 0xCD}}},
                  0,
                  0,
                  0x11},
        TReadCase{"ALowerCaseRecordMarkIsNotAnSRecord",
                  Lines({"s1050010ABCD72"}),
                  psFormatErr,
                  0,
                  0,
                  0,
                  {},
                  0,
                  0,
                  0},
        TReadCase{"AChecksumErrorIsNotHiddenByALaterOutOfChipRecord",
                  Lines({SRec(1, 0x0000, {1}, 1), SRec(3, 0x08000000, {2}), SRec(9, 0, {})}),
                  psSumErr,
                  0,
                  0x08000000,
                  3,
                  {{TAreaId::Flash, 0, {1}}},
                  0,
                  0,
                  0,
                  {"Has Data out of Chip memory: Line=2,Adr=0x08000000."}},
        TReadCase{"LinesEndedByALoneCrAreReadOneByOne",
                  SRec(0, 0, {}) + "\r" + SRec(1, 0x0000, {1}) + "\r" + SRec(1, 0x0001, {2}) + "\r\n" +
                      SRec(9, 0, {}) + "\r",
                  psOk,
                  0,
                  1,
                  3,
                  {{TAreaId::Flash, 0, {1, 2, 0xFF}}},
                  0,
                  0,
                  1},
        TReadCase{"CrLfEndsOneLineSoTheLogGivesTheLineAnEditorShows",
                  SRec(0, 0, {}) + "\r\n" + SRec(1, 0x0000, {1}) + "\r\n\r\n" + SRec(3, 0x08000000, {2, 3}) +
                      "\r\n" + SRec(9, 0, {}) + "\r\n",
                  psOutOfChip,
                  0,
                  0x08000001,
                  6,
                  {{TAreaId::Flash, 0, {1, 0xFF}}},
                  0,
                  0,
                  0,
                  {"Has Data out of Chip memory: Line=4,Adr=0x08000000."}},
        TReadCase{"ARecordOutsideEveryAreaIsLoggedWithItsLine",
                  Lines({SRec(0, 0, {}), SRec(3, 0x08000000, {1, 2, 3})}),
                  psOutOfChip,
                  0x08000000,
                  0x08000002,
                  6,
                  {},
                  0,
                  0,
                  0,
                  {"Has Data out of Chip memory: Line=2,Adr=0x08000000."}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A chip whose areas end where their buffers end, so a record can run past a buffer.
class BufferBounds : public ObjFileTest {};

// CFG is widened to 0x1FFFF000..0x1FFFFFFF and flash to 2048 KB ending at 0x1FFFFF, so each area
// ends at the last byte of its buffer. Each 16-byte record then has 8 bytes inside and 8 beyond
// both the area and the buffer.
TEST_F(BufferBounds, BytesBeyondABufferAreDroppedAndTheStateBehindItStays) {
    CfgStartAdr = 0x1FFFF000;
    CfgEndAdr = 0x1FFFFFFF;
    FlashSizeKB = 2048;
    FlashEndAdr = 0x1FFFFF;
    uint32_t minAdr, maxAdr, sum = 0;
    std::string text = Lines({SRec(3, 0x1FFFFFF8, std::vector<uint8_t>(16, 0x5A)),
                              SRec(3, 0x001FFFF8, std::vector<uint8_t>(16, 0xA5))});
    // The code flash ends with its buffer: the bytes behind it are data outside the chip.
    EXPECT_EQ(ParseSRecText(text, minAdr, maxAdr, sum), psOutOfChip);
    EXPECT_EQ(CfgBuf[CfgBufSize - 1], 0x5A);
    EXPECT_EQ(FlashBuf[FlashBufSize - 1], 0xA5);
    // Writes beyond a buffer could reach neighbouring globals. Reading the area starts afterwards
    // shows they kept their values.
    EXPECT_EQ(CfgStartAdr, 0x1FFFF000u);
    EXPECT_EQ(FlashStartAdr, 0u);
    EXPECT_EQ(EepStartAdr, 0xA0000000u);
    // The sum counts all 32 bytes: 16 x 0x5A + 16 x 0xA5 = 0x5A0 + 0xA50 = 0xFF0.
    EXPECT_EQ(sum, 16u * 0x5A + 16u * 0xA5) << "dropped bytes still count";
}

// With FlashEndAdr at the top of the address space, a record at 0xFFFFFFF8 lies far beyond
// FlashBuf. Its last 8 addresses would wrap to 0..7 in 32 bits, and the check of FlashBuf's first
// 16 bytes shows nothing landed there.
TEST_F(BufferBounds, AnIndexNearTheTopOfTheAddressSpaceDoesNotWrapToTheBufferStart) {
    FlashEndAdr = 0xFFFFFFFF;
    uint32_t minAdr, maxAdr, sum = 0;
    // The bytes behind the last address lie outside the chip.
    EXPECT_EQ(ParseSRecText(Lines({SRec(3, 0xFFFFFFF8, std::vector<uint8_t>(16, 0))}), minAdr, maxAdr, sum),
              psOutOfChip);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(FlashBuf[i], 0xFF) << i;
    // maxAdr stops at 0xFFFFFFFF instead of wrapping, since 0xFFFFFFF8 + 15 is 0x7 in 32 bits.
    EXPECT_EQ(maxAdr, 0xFFFFFFFFu);
}

// LC046 has EepStartAdr 0xFFFFFFFF and size 0, and SelectChipBounds keeps the end at 0xFFFFFFFF. A
// byte at exactly that address, base 0xFFFF with offset 0xFFFF, must still not count as EEP.
TEST_F(BufferBounds, AChipWithoutEepAreaTakesNoDataAtTheNoAreaMark) {
    SelectChipBounds(ChipLC046);
    uint32_t minAdr, maxAdr, sum = 0;
    std::string text = Lines({HexRec(4, 0, {0xFF, 0xFF}), HexRec(0, 0xFFFF, {0x42})});
    EXPECT_EQ(ParseHexText(text, minAdr, maxAdr, sum), psOutOfChip);
    EXPECT_EQ(EepLoaded, 0);
    EXPECT_EQ(EepBuf[0], 0xFF);
    EXPECT_EQ(Memo.Lines, std::vector<std::string>{"Has Data out of Chip memory: Line=2,Adr=0xFFFFFFFF."});
}

// Each chip's own EEP and CFG starts are used, so the EepBuf and CfgBuf indices are offsets from
// those starts. The byte at EepStartAdr + EepSize - 1 shows that the last EEP address still
// belongs to the area.
TEST_F(ObjFileTest, EepAndCfgRecordsLandByteForByteOnEveryChipFamily) {
    for (const TChipBounds& chip : {ChipFR053, ChipLD5410, ChipLR025}) {
        SCOPED_TRACE(chip.Name);
        SelectChipBounds(chip);
        // Cleared per chip, so that the later checks reflect this chip's parse alone.
        EepLoaded = CfgLoaded = 0;
        uint32_t minAdr, maxAdr, sum = 0;
        std::string text =
            Lines({SRec(3, chip.EepStartAdr + 3, {0x11, 0x22}), SRec(3, chip.CfgStartAdr + 5, {0x33}),
                   SRec(3, chip.EepStartAdr + chip.EepSize - 1, {0x44})});
        EXPECT_EQ(ParseSRecText(text, minAdr, maxAdr, sum), psOk);
        EXPECT_EQ(EepBuf[3], 0x11);
        EXPECT_EQ(EepBuf[4], 0x22);
        EXPECT_EQ(EepBuf[chip.EepSize - 1], 0x44);
        EXPECT_EQ(CfgBuf[5], 0x33);
        EXPECT_EQ(EepLoaded, 1);
        EXPECT_EQ(CfgLoaded, 1);
        // No record here falls in code flash, so FlashMaxAdr stays 0.
        EXPECT_EQ(FlashMaxAdr, 0u);
    }
}

// Every area ends where the chip's memory ends: of a record that runs past it, the chip keeps the
// bytes up to the area's last address, and the rest is data outside the chip.
TEST_F(ObjFileTest, ARecordRunningPastItsAreasEndKeepsWhatFitsAndIsDataOutsideTheChip) {
    // The bytes 1..16 sum to 136, the sum every pass expects.
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const struct {
        const char* what;
        const TChipBounds& chip;
        TAreaId area;
        uint32_t first;     // the area's first address
        uint32_t adr, kept; // the record's first address, and how many of its bytes fit
    } cases[] = {
        {"code flash, 4 bytes inside", ChipFR053, TAreaId::Flash, 0, 0x5FFFC, 4},
        {"code flash, the last byte one past the end", ChipFR053, TAreaId::Flash, 0, 0x5FFF1, 15},
        {"code flash, up to the last address", ChipFR053, TAreaId::Flash, 0, 0x5FFF0, 16},
        {"data flash, 8 bytes past", ChipLR025, TAreaId::Eep, 0xA0000000, 0xA00039F8, 8},
        {"data flash, the last byte one past the end", ChipLR025, TAreaId::Eep, 0xA0000000, 0xA00039F1, 15},
        {"data flash, up to the last address", ChipLR025, TAreaId::Eep, 0xA0000000, 0xA00039F0, 16},
        {"option bytes, 8 bytes past the page", ChipLR025, TAreaId::Cfg, 0x1FFFFA00, 0x1FFFFA78, 8},
        {"option bytes, up to the page's end", ChipLR025, TAreaId::Cfg, 0x1FFFFA00, 0x1FFFFA70, 16},
    };
    // Example kept counts. FR053 flash ends at 384 x 1024 - 1 = 0x5FFFF, so 0x5FFFC keeps 4 bytes.
    // LR025 EEP ends at 0xA0000000 + 14848 - 1 = 0xA00039FF, so 0xA00039F8 keeps 8. LR025 CFG ends
    // at 0x1FFFFA00 + 128 - 1 = 0x1FFFFA7F, so 0x1FFFFA78 keeps 8.
    for (const auto& c : cases) {
        // Whether some bytes run past the area alone decides the status, the box and the memo
        // line.
        const bool outside = c.kept < data.size();
        // The same record in both formats: Intel HEX as a type 4 base holding the upper 16 address
        // bits plus a data record at the lower 16, and S-records as an S3 with the full 32-bit
        // address.
        const std::vector<std::pair<std::string, std::string>> files = {
            {"in.hex", Lines({HexRec(4, 0, {uint8_t(c.adr >> 24), uint8_t(c.adr >> 16)}),
                              HexRec(0, uint16_t(c.adr), data)})},
            {"in.s19", Lines({SRec(0, 0, {}), SRec(3, c.adr, data)})},
        };
        for (const auto& [name, text] : files) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            // All cases and both formats share one fixture instance, so the bounds, images, flags
            // and recorders are set again for each pass.
            SelectChipBounds(c.chip);
            FillBuf(FlashBuf, FlashBufSize, 0xFF);
            FillBuf(EepBuf, EepBufSize, 0xFF);
            FillBuf(CfgBuf, CfgBufSize, 0xFF);
            EepLoaded = CfgLoaded = 0;
            Memo.Lines.clear();
            Box.Texts.clear();
            uint32_t minAdr, maxAdr, sum = 0, chipBytes = 0;
            const std::string file = WriteFile(name, text);
            // Both file readers take a last pointer that receives the count of bytes stored in
            // chip areas.
            const uint8_t status = name == "in.hex"
                                       ? ParseHexFile(file, minAdr, maxAdr, sum, &Box, &chipBytes)
                                       : ParseSRecFile(file, minAdr, maxAdr, sum, &Box, &chipBytes);
            EXPECT_EQ(status, outside ? psOutOfChip : psOk);
            EXPECT_EQ(Box.Texts, outside ? std::vector<std::string>{"Address Out of Chip!"}
                                         : std::vector<std::string>{});
            // The formatted line has 51 characters, so 64 bytes hold it with its terminator.
            char memoLine[64];
            std::snprintf(memoLine, sizeof memoLine, "Has Data out of Chip memory: Line=2,Adr=0x%08X.",
                          c.adr);
            EXPECT_EQ(Memo.Lines, outside ? std::vector<std::string>{memoLine} : std::vector<std::string>{});
            // The buffer index is the record address minus the area start, e.g. 0xA00039F8 -
            // 0xA0000000 = 0x39F8.
            const uint8_t* area = AreaBuf(c.area) + (c.adr - c.first);
            EXPECT_EQ(std::vector<uint8_t>(area, area + c.kept),
                      std::vector<uint8_t>(data.begin(), data.begin() + c.kept));
            EXPECT_TRUE(std::all_of(area + c.kept, area + data.size(), [](uint8_t b) { return b == 0xFF; }))
                << "nothing is kept behind the area's end";
            // chipBytes counts only the bytes that were kept, while sum below counts all 16.
            EXPECT_EQ(chipBytes, c.kept);
            // The last code-flash address stored, e.g. 0x5FFFC + 4 - 1 = 0x5FFFF. EEP and CFG
            // cases leave it at 0.
            EXPECT_EQ(FlashMaxAdr, c.area == TAreaId::Flash ? c.adr + c.kept - 1 : 0u);
            EXPECT_EQ(EepLoaded, c.area == TAreaId::Eep ? 1 : 0);
            EXPECT_EQ(CfgLoaded, c.area == TAreaId::Cfg ? 1 : 0);
            // The address outputs span the whole record, the dropped part included.
            EXPECT_EQ(minAdr, c.adr);
            EXPECT_EQ(maxAdr, c.adr + 15);
            EXPECT_EQ(sum, 136u) << "every byte of the file counts";
        }
    }
}

// FlashMaxAdr carries over between parses here: the first parse stores 0..15 and sets 15. The
// second stores only index 4 and must not lower it.
TEST_F(ObjFileTest, FlashMaxAdrRisesOnlyWithCodeFlashRecords) {
    uint32_t minAdr, maxAdr, sum = 0;
    EXPECT_EQ(ParseHexText(Lines({HexRec(0, 0, std::vector<uint8_t>(16, 1))}), minAdr, maxAdr, sum), psOk);
    EXPECT_EQ(FlashMaxAdr, 15u);
    EXPECT_EQ(ParseHexText(Lines({HexRec(0, 4, {1})}), minAdr, maxAdr, sum), psOk);
    EXPECT_EQ(FlashMaxAdr, 15u) << "a later, lower record leaves it";
}

TEST_F(ObjFileTest, TheBytesStoredForTheChipAreCountedSoAFileWithNoneIsKnown) {
    struct Case {
        const char* what;
        std::string hex, srec;
        uint32_t chipBytes;
    };
    // In the mixed case, 1 and 2 go to flash, 3 to EEP, 4 to CFG and 5 to 0x30000000 outside every
    // area, which gives 4. 0x1FFFFCFF is the last address of FR053's 256-byte CFG page at
    // 0x1FFFFC00, so only one of its 16 bytes is counted.
    const std::vector<Case> cases{
        {"an empty file", "", "", 0},
        {"an end record only", Lines({Eof}), Lines({SRec(0, 0, {'h'}), SRec(9, 0, {})}), 0},
        {"every record outside the chip", Lines({HexRec(4, 0, {0x30, 0x00}), HexRec(0, 0, {1, 2}), Eof}),
         Lines({SRec(3, 0x30000000, {1, 2}), SRec(7, 0, {})}), 0},
        {"code flash, EEP and CFG bytes",
         Lines({HexRec(0, 0x10, {1, 2}), HexRec(4, 0, {0xA0, 0x00}), HexRec(0, 0, {3}),
                HexRec(4, 0, {0x1F, 0xFF}), HexRec(0, 0xFC00, {4}), HexRec(4, 0, {0x30, 0x00}),
                HexRec(0, 0, {5})}),
         Lines({SRec(1, 0x10, {1, 2}), SRec(3, 0xA0000000, {3}), SRec(3, 0x1FFFFC00, {4}),
                SRec(3, 0x30000000, {5})}),
         4},
        {"a record that runs past its area's end counts the bytes the area holds",
         Lines({HexRec(4, 0, {0x1F, 0xFF}), HexRec(0, 0xFCFF, std::vector<uint8_t>(16, 1))}),
         Lines({SRec(3, 0x1FFFFCFF, std::vector<uint8_t>(16, 1))}), 1},
    };
    for (const Case& c : cases) {
        // Seeded with 77, so a parse that stores nothing must write 0 rather than leave the value.
        uint32_t minAdr, maxAdr, sum = 0, chipBytes = 77;
        ParseHexText(c.hex, minAdr, maxAdr, sum, &chipBytes);
        EXPECT_EQ(chipBytes, c.chipBytes) << c.what << " (Intel HEX)";
        chipBytes = 77;
        // The Intel HEX text is passed as a string, while the S-record text goes through a file,
        // so both entry points are covered.
        ParseSRecFile(WriteFile("in.s19", c.srec), minAdr, maxAdr, sum, &Box, &chipBytes);
        EXPECT_EQ(chipBytes, c.chipBytes) << c.what << " (S-records)";
    }
    CfgStartAdr = 0x1FFFF000; // the area ends where its buffer ends
    CfgEndAdr = 0x1FFFFFFF;
    uint32_t minAdr, maxAdr, sum = 0, chipBytes = 0;
    // Of the 16 bytes at 0x1FFFFFF8, only the 8 up to 0x1FFFFFFF fit the widened area.
    ParseSRecText(Lines({SRec(3, 0x1FFFFFF8, std::vector<uint8_t>(16, 1))}), minAdr, maxAdr, sum, &chipBytes);
    EXPECT_EQ(chipBytes, 8u) << "the bytes beyond the buffer are dropped, not counted";
}

// The first parse sets a linear base of 0x10000 and a segment base of 0x0100 x 16 = 0x1000. The
// second file's record at 0x0020 must still land at 0x20, so each parse starts its bases from
// zero.
TEST_F(ObjFileTest, BasesAreNotCarriedFromOneFileToTheNext) {
    uint32_t minAdr, maxAdr, sum = 0;
    ParseHexText(Lines({HexRec(4, 0, {0x00, 0x01}), HexRec(2, 0, {0x01, 0x00})}), minAdr, maxAdr, sum);
    EXPECT_EQ(ParseHexText(Lines({HexRec(0, 0x0020, {9})}), minAdr, maxAdr, sum), psOk);
    EXPECT_EQ(minAdr, 0x20u);
    EXPECT_EQ(FlashBuf[0x20], 9);
}

TEST_F(ObjFileTest, LineNumbersDoNotWrapInLongFiles) {
    std::string text(70000, '\n');
    text += Lines({SRec(3, 0x50000000, {1})});
    uint32_t minAdr, maxAdr, sum = 0;
    EXPECT_EQ(ParseSRecText(text, minAdr, maxAdr, sum), psOutOfChip);
    EXPECT_EQ(Memo.Lines,
              std::vector<std::string>{"Has Data out of Chip memory: Line=70001,Adr=0x50000000."});
}

// With IsEnglish at 0, the box and the status texts come out in the other language. A null sink
// still returns the status, only without a box.
TEST_F(ObjFileTest, TheBoxSpeaksTheCurrentLanguageAndAnUnattendedCallerGetsNone) {
    IsEnglish = 0;
    uint32_t minAdr, maxAdr, sum = 0;
    std::string bad = WriteFile("bad.hex", Lines({HexRec(0, 0, {1}, 1)}));
    EXPECT_EQ(ParseHexFile(bad, minAdr, maxAdr, sum, &Box), psSumErr);
    EXPECT_EQ(Box.Texts, std::vector<std::string>{"解析数据校验和错误！"});
    EXPECT_EQ(ParseHexFile(bad, minAdr, maxAdr, sum, nullptr), psSumErr);
    EXPECT_EQ(ParseStatusText(psFormatErr), "文件格式不匹配！");
    EXPECT_EQ(ParseStatusText(psOutOfChip), "地址超出芯片范围！");
    IsEnglish = 1;
    // psNoColon and psOk have no text, so their parses raise no box.
    EXPECT_EQ(ParseStatusText(psNoColon), "");
    EXPECT_EQ(ParseStatusText(psOk), "");
}

// Both a missing file and a directory fail to be read. Each parser throws EInOutError, the seeded
// outputs keep their values and no box appears.
TEST_F(ObjFileTest, AFileThatCannotBeReadRaisesAnIoErrorAndLeavesTheOutputs) {
    for (const std::string& name : {PathOf("missing.hex"), Dir.string()}) {
        uint32_t minAdr = 0x11, maxAdr = 0x22, sum = 0x33;
        EXPECT_THROW(ParseHexFile(name, minAdr, maxAdr, sum, &Box), EInOutError) << name;
        EXPECT_THROW(ParseSRecFile(name, minAdr, maxAdr, sum, &Box), EInOutError) << name;
        EXPECT_EQ(minAdr, 0x11u);
        EXPECT_EQ(maxAdr, 0x22u);
        EXPECT_EQ(sum, 0x33u);
    }
    EXPECT_TRUE(Box.Texts.empty());
}

TEST_F(ObjFileTest, AFileIsReadWholeWhateverItsSizeAlsoFromAPipe) {
    // Sizes of 0, 1, on either side of 65536 and 300001 check that no byte is lost or repeated at
    // any boundary. The content cycles through i % 43, so shifted or repeated bytes change the
    // text.
    for (const size_t size :
         {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{300001}}) {
        std::string content(size, 'x');
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('0' + i % 43);
        EXPECT_EQ(ReadFileText(WriteFile("f.hex", content)), content) << size;
    }
    // A pipe tells no size: what the writer sends is read on to its end.
    const std::string pipe = PathOf("pipe.hex");
    // A FIFO has no size to query, so the reader has to keep reading until the writer closes it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string content(200000, 'p');
    // Opening a FIFO for writing blocks until a reader opens it, and ReadFileText is that reader,
    // so the writer needs its own thread.
    std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << content; });
    const std::string read = ReadFileText(pipe);
    // Joined before the check, so the thread has ended whatever the read returned.
    writer.join();
    EXPECT_EQ(read, content);
}

// The characters are mapped arithmetically with no range check, so characters that are not hex
// digits still give a byte, computed as 16 times the high value plus the low value in 8 bits.
TEST(HexPairToByte, TakesLettersOfEitherCaseAndValidatesNothing) {
    EXPECT_EQ(HexPairToByte('0', '0'), 0x00);
    EXPECT_EQ(HexPairToByte('a', 'F'), 0xAF);
    EXPECT_EQ(HexPairToByte('F', 'f'), 0xFF);
    EXPECT_EQ(HexPairToByte('G', '0'), 0x00) << "16 x 16 modulo 256";
    EXPECT_EQ(HexPairToByte('1', ' '), 0x00) << "16 - 16";
}

// A count of 0 writes nothing. On a 4-byte span, a count of 100 fills only those 4 bytes and
// leaves buf[4] at 0.
TEST(FillBuf, FillsTheCountButNeverBeyondTheBuffer) {
    uint8_t buf[8] = {};
    FillBuf(buf, 0, 0xFF);
    EXPECT_EQ(buf[0], 0);
    FillBuf(std::span(buf).first(4), 100, 0xEE);
    EXPECT_EQ(buf[3], 0xEE);
    EXPECT_EQ(buf[4], 0);
}

} // namespace
