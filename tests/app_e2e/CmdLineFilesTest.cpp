// Unattended runs whose object file the chip cannot take, and file names as the operator typed
// them: the real command line against simulated units, ending with the result file.
#include <unistd.h>

#include <climits>

#include "ChoosePart.h"
#include "GangWindowFixture.h"
#include "HdlPrjRdWtRT.h"

namespace {

using zqsim::TSimReq;

// Expected contents of the result file: the success line, and the error 0x10 line for an object
// file the chip cannot take.
const std::string Success = "Download Success\r\n";
const std::string FileFault = "Download Failed, Error=0x10.\r\n";

// One unattended run. `what` names the case in test output, and the same text becomes the
// test-name suffix.
struct TRunCase {
    const char* what;
    std::string fileName, content; // written into the program folder
    std::string lf;                // the value of -LF; "<dir>" stands for the program folder
    // The exact text the result file must hold after the run.
    std::string result;
};

// gtest prints the case by its name instead of dumping the struct's bytes.
void PrintTo(const TRunCase& c, std::ostream* os) {
    *os << c.what;
}

// The tests run with the program folder as working directory, so relative -LF values and project
// names resolve there.
class CmdLineFiles : public GangWindow, public ::testing::WithParamInterface<TRunCase> {
  protected:
    void SetUp() override {
        GangWindow::SetUp();
        char cwd[PATH_MAX];
        // The old working directory is saved so TearDown can restore it for the tests that follow.
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(::chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(oldCwd.c_str()), 0);
        GangWindow::TearDown();
    }
    void Put(const std::string& name, const std::string& content) {
        // Parent directories are created so that names such as Fw/App.hex can be written.
        std::filesystem::create_directories(std::filesystem::path(folder + "/" + name).parent_path());
        std::ofstream(folder + "/" + name, std::ios::binary) << content;
    }
    // 10 ms ticks until the result file is written (at most a minute of them).
    int TicksToResult() {
        int ticks = 0;
        // Each pass calls Timer1Timer once, up to 6000 calls. A result file present before any
        // call gives 0.
        while (ResultFile().empty() && ticks < 6000) {
            window->Timer1Timer();
            ++ticks;
        }
        return ticks;
    }

    std::string oldCwd;
};

TEST_P(CmdLineFiles, TheRunEndsAtTheNextTickWithTheFilesResult) {
    const TRunCase& c = GetParam();
    Plug(2);
    Put(c.fileName, c.content);
    std::string lf = c.lf;
    // A starts-with test: a leading "<dir>" is replaced by the folder's absolute path.
    if (lf.rfind("<dir>", 0) == 0) lf.replace(0, 5, folder);
    // The part is given in lower case.
    Start({"-cp=fm33lc046n", "-lf=" + lf});
    ASSERT_TRUE(TickTimer2UntilStopped());
    const bool success = c.result == Success;
    // A successful run waits until both units report their download done. The result is then due
    // at the very next tick.
    if (success) {
        ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 2; }));
    }
    // Exactly one tick means the result is written without waiting out a time-out.
    EXPECT_EQ(TicksToResult(), 1) << "the result needs no time-out";
    EXPECT_EQ(ResultFile(), c.result);
    EXPECT_FALSE(window->isVisible());
    for (int u = 0; u < 2; ++u) {
        zqsim::TSimUnit& unit = gang->Unit(u);
        // A code-download request reaches a unit exactly when the run is expected to succeed.
        EXPECT_EQ(unit.RequestCount(TSimReq::DnldCode) > 0, success) << "unit " << u;
        if (success) {
            const zqsim::TBytes code = unit.DownloadedCode();
            ASSERT_GE(code.size(), 9u);
            // The first eight bytes come from Records (01..08); the ninth is erased.
            EXPECT_EQ(zqsim::TBytes(code.begin(), code.begin() + 9),
                      (zqsim::TBytes{1, 2, 3, 4, 5, 6, 7, 8, 0xFF}));
        }
        EXPECT_TRUE(unit.Violations().empty()) << "unit " << u;
    }
}

// Two Intel HEX records, 01..04 at 0 and 05..08 at 4, with no end record.
const std::string Records = ":0400000001020304F2\r\n:0400040005060708DE\r\n";

// -LF names differ in case from the written files (end.hex, fw/app.hex), so lookup must ignore
// case. The 04 record 0800 moves data to 0x08000000, outside the chip. F3 is a wrong checksum, and
// the lone-CR file uses only \r as line end.
INSTANTIATE_TEST_SUITE_P(
    Files, CmdLineFiles,
    ::testing::Values(TRunCase{"AnEmptyFile", "EMPTY.HEX", "", "EMPTY.HEX", FileFault},
                      TRunCase{"AnEndRecordOnly", "END.HEX", ":00000001FF\r\n", "end.hex", FileFault},
                      TRunCase{"EveryRecordOutsideTheChip", "OUT.S19",
                               "S3090800000001020304E4\r\nS70500000000FA\r\n", "OUT.S19", FileFault},
                      TRunCase{"SomeDataOutsideTheChip", "PART.HEX",
                               Records + ":020000040800F2\r\n:0100000009F6\r\n", "PART.HEX", FileFault},
                      TRunCase{"AChecksumErrorThenAComment", "SUMCMT.HEX",
                               ":0400000001020304F3\r\n; patched by hand\r\n:00000001FF\r\n", "SUMCMT.HEX",
                               FileFault},
                      TRunCase{"LinesEndedByALoneCr", "CR.HEX",
                               ":0400000001020304F2\r:0400040005060708DE\r:00000001FF\r", "CR.HEX", Success},
                      TRunCase{"ALowerCaseAbsolutePath", "Fw/App.hex", Records, "<dir>/fw/app.hex", Success}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(GangWindow, TheProgramsOwnFilesAreFoundIgnoringCase) {
    PutFirmware();
    std::filesystem::rename(folder + "/ZQ100VYR.FWR", folder + "/zq100vyr.fwr");
    zqsim::TSimConfig old;
    old.Version = "V1.01";
    Plug(1, old);
    std::filesystem::rename(folder + "/ConfigQkt.ini", folder + "/CONFIGQKT.INI");
    Start({"-KPAP"});
    // FmWrValid is expected at 1 once the lower-case firmware file has been found.
    EXPECT_EQ(FmWrValid, 1);
    ASSERT_TRUE(TickTimer2UntilStopped());
    EXPECT_TRUE(gang->Unit(0).UpgradeEnded());
    EXPECT_EQ(gang->Unit(0).DeviceText(), "ZQ100VYR V1.03,");
    EXPECT_EQ(PortBoxItems(), std::vector<std::string>{"COM1"}) << "the units of the connection file";
}

// Data running past the end of an area of the FM33LC046N (256 KiB of code flash, the option-byte
// page 0x1FFFFC00..0x1FFFFCFF): the run downloads nothing.
INSTANTIATE_TEST_SUITE_P(
    ChipEnd, CmdLineFiles,
    ::testing::Values(TRunCase{"ABinaryFileOneByteLargerThanTheChip", "BIG.BIN",
                               std::string(256 * 1024 + 1, '\x01'), "BIG.BIN", FileFault},
                      TRunCase{"ARecordRunningPastTheFlashEnd", "END.HEX",
                               Records + ":020000040003F7\r\n:08FFFC000102030405060708D9\r\n", "END.HEX",
                               FileFault},
                      TRunCase{"ARecordEndingAtTheFlashEnd", "FITS.HEX",
                               Records + ":020000040003F7\r\n:08FFF8000102030405060708DD\r\n", "FITS.HEX",
                               Success},
                      TRunCase{"AnOptionByteRecordRunningPastItsPage", "OPB.HEX",
                               Records + ":020000041FFFDC\r\n:10FCF80055555555555555555555555555555555AC\r\n",
                               "OPB.HEX", FileFault}),
    [](const auto& info) { return std::string(info.param.what); });

// Text files as editors leave them: a byte-order mark, records indented by blanks or tabs.
const std::string Bom = "\xEF\xBB\xBF";
// Two S1 records, 01..04 at 0 and 05..08 at 4, with no termination record.
const std::string SRecords = "S107000001020304EE\r\nS107000405060708DA\r\n";

// A byte-order mark and leading blanks or tabs are skipped, so each file downloads like its plain
// form.
INSTANTIATE_TEST_SUITE_P(
    TextLayout, CmdLineFiles,
    ::testing::Values(
        TRunCase{"AHexFileWithAByteOrderMark", "BOM.HEX", Bom + Records, "BOM.HEX", Success},
        TRunCase{"AHexFileWithIndentedRecords", "IND.HEX",
                 "  :0400000001020304F2\r\n\t:0400040005060708DE\r\n \t:00000001FF\r\n", "IND.HEX", Success},
        TRunCase{"AnSRecordFileWithAByteOrderMark", "BOM.S19", Bom + SRecords, "BOM.S19", Success},
        TRunCase{"AnSRecordFileWithIndentedRecords", "IND.S19",
                 "\tS107000001020304EE\r\n  S107000405060708DA\r\n S9030000FC\r\n", "IND.S19", Success}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CmdLineFiles, AProjectWhoseSerialNumberLiesOutsideTheChipEndsTheRunBeforeAnyDownload) {
    // The project is built from the shared state, saved, and then the state is cleared. The run
    // can therefore only learn the serial-number settings from the file.
    ChoosePart("FM33LC046N"); // 256 KiB of code flash, no data flash
    FlashBuf[0] = 0x5A;
    SnEnable = 15;
    SnStep = 1;
    // Four bytes from 0x3FFFE occupy 0x3FFFE..0x40001; the last two lie past 0x3FFFF.
    SnAddr = 0x3FFFE; // two of its four bytes beyond the flash
    SavePrjFile(folder + "/SN.PZQ", 74, nullptr);
    ResetSharedState();
    Plug(2);
    Start({"sn.pzq", "off"});
    ASSERT_TRUE(TickTimer2UntilStopped());
    EXPECT_EQ(TicksToResult(), 1);
    // Error 0x50 ends the run. Neither a configuration request nor a code request reaches a unit.
    EXPECT_EQ(ResultFile(), "Download Failed, Error=0x50.\r\n");
    for (int u = 0; u < 2; ++u) {
        zqsim::TSimUnit& unit = gang->Unit(u);
        EXPECT_EQ(unit.RequestCount(TSimReq::DnldCfg), 0) << "unit " << u;
        EXPECT_EQ(unit.RequestCount(TSimReq::DnldCode), 0) << "unit " << u;
    }
    EXPECT_TRUE(Logged("Address Out of Chip!"));
}

TEST_F(CmdLineFiles, AProjectWhoseSerialNumberGainIsTooLargeForTheUnitsEndsTheRunBeforeAnyDownload) {
    // Two units are tried first and must fail; then one unit must succeed. Each pass tears the
    // window and gang down itself and deletes ResDW.Txt, so the next pass reads only its own
    // result.
    for (const int units : {2, 1}) {
        SCOPED_TRACE(testing::Message() << units << " units");
        ChoosePart("FM33LC046N");
        FlashBuf[0] = 0x5A;
        SnEnable = 15;
        SnStep = 0x8000; // two units would need a step of 0x10000
        SnStart = 0x100;
        SnAddr = 0x3F00;
        PrgModelCode = 0x4A; // the window's model code, which the project carries
        SavePrjFile(folder + "/GAIN.PZQ", 74, nullptr);
        ResetSharedState();
        Plug(units);
        Start({"gain.pzq", "off"});
        ASSERT_TRUE(TickTimer2UntilStopped());
        if (units == 1) {
            // With one unit the download must finish before the single tick can write success.
            ASSERT_TRUE(PumpUntil([] { return DnldDoneCnt == 1; }));
        }
        EXPECT_EQ(TicksToResult(), 1);
        EXPECT_EQ(ResultFile(), units == 1 ? Success : "Download Failed, Error=0x50.\r\n");
        for (int u = 0; u < units; ++u) {
            // A configuration block is sent only on the single-unit pass.
            EXPECT_EQ(gang->Unit(u).RequestCount(TSimReq::DnldCfg), units == 1 ? 1u : 0u) << "unit " << u;
        }
        EXPECT_EQ(Logged("The S/N Gain is too large for this number of programmers!"), units == 2);
        window.reset();
        handOver.Pump();
        gang.reset();
        std::filesystem::remove(folder + "/ResDW.Txt");
        ResetSharedState();
    }
}

} // namespace
