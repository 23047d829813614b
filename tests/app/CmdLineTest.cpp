// The command line of an unattended download, run as the device search hands over to it.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>

#include "ChoosePart.h"
#include "DefFlags.h"
#include "FM33xChipSet.h"
#include "HdlCmdLinParmX.h"
#include "HdlPrjRdWtRT.h"
#include "MainWindowFixture.h"
#include "ParseFilVyr.h"

namespace {

// Arguments arrive upper-cased; the files are named relative to the working folder (the test's
// temp folder), in upper case unless a case says otherwise.
class CmdLine : public MainWindow {
  protected:
    // Each test runs inside the temp folder, so that bare file names in the arguments resolve
    // there; the old working folder is kept for TearDown.
    void SetUp() override {
        MainWindow::SetUp();
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // A.HEX is the good image. Each other file carries one quirk that the download cases name:
        // a wrong checksum (BAD, SUMCMT), a wrong extension (A.TXT), no data (EMPTY, END), an
        // extended-address record (OUT, PART), a text line before the records (SKIP), lone CR line
        // ends (CR) or a lower-case name.
        Put("A.HEX", ":0400000001020304F2\r\n:00000001FF\r\n");
        Put("A=B.HEX", ":0100000055AA\r\n");
        Put("BAD.HEX", ":0400000001020304F3\r\n");
        Put("A.BIN", std::string("\x11\x22", 2));
        Put("A.TXT", ":0400000001020304F2\r\n");
        Put("EMPTY.HEX", "");
        Put("EMPTY.BIN", "");
        Put("END.HEX", ":00000001FF\r\n");
        Put("OUT.HEX", ":020000040800F2\r\n:0400000001020304F2\r\n:00000001FF\r\n");
        Put("PART.HEX", ":0400000001020304F2\r\n:020000040800F2\r\n:0400000001020304F2\r\n");
        Put("SUMCMT.HEX", ":0400000001020304F3\r\n; checksum by hand\r\n:00000001FF\r\n");
        Put("SKIP.HEX", "built by hand\r\n:0400000001020304F2\r\n");
        Put("CR.HEX", ":0400000001020304F2\r:0400040005060708DE\r:00000001FF\r");
        Put("lower.hex", ":0400000001020304F2\r\n");
    }
    void TearDown() override {
        // The saved working folder is restored before the base tear-down runs.
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
        MainWindow::TearDown();
    }

    void Put(const std::string& name, const std::string& content) {
        // Binary mode keeps CR-only and CR LF line ends exactly as given.
        std::ofstream(folder + "/" + name, std::ios::binary) << content;
    }

    // Starts the window with the arguments, with unit 0 linked and idle, and hands over.
    TQuorinVyrPrg& Run(std::vector<std::string> args) {
        TQuorinVyrPrg& w = Start(std::move(args), platform::LANGID_EN_US);
        // Unit 0 is linked before the arguments are handled, so a run whose arguments succeed
        // finds a unit to start the download on.
        LinkUnit0();
        HdlCmdLinParm();
        return w;
    }

    void LinkUnit0() {
        CommArr[0]->OpenComm();
        DevLinked[0] = 1;
        TotDev = 1;
    }

    // A started download shows as unit 0 busy.
    bool Downloading() const { return UnitBusy[0] != 0; }

    bool Logged(const std::string& text) const {
        const auto lines = LogLines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            // Matches the end of a line, so the time prefix need not be given: "Address Out of
            // Chip!" finds "> 09:05:07 Address Out of Chip!".
            return l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0;
        });
    }

    // A project of chip FM33LC046N whose code begins 5A A5, saved as `name` from a window without
    // arguments; then the window with the arguments starts as at start-up, so the project is there
    // when its start-up checks them.
    TQuorinVyrPrg& StartWithProject(std::vector<std::string> args, const std::string& name = "P.PZQ") {
        TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
        ChoosePart("FM33LC046N");
        FlashBuf[0] = 0x5A;
        FlashBuf[1] = 0xA5;
        w.RefreshImgViews();
        SavePrjFile(folder + "/" + name, PrgModelCode, nullptr);
        // Clearing the shared state after saving means the chip and the image seen later can only
        // come back from the project file.
        ResetSharedState();
        return Start(std::move(args), platform::LANGID_EN_US);
    }

    std::string oldCwd;
};

// Kind 0 is a plain argument, whose whole text becomes the value; kind 1 is a switch without a
// value and kind 2 a switch with one. The value starts after the first '=', an empty value counts
// as none, and the name keeps its first 15 characters: ABCDEFGHIJKLMNO out of twenty letters.
TEST_F(CmdLine, ArgumentsAreParsedIntoANameOfAtMostFifteenCharactersAndAValue) {
    const struct {
        const char* arg;
        uint8_t kind;
        const char* name;
        const char* value;
    } cases[] = {
        {"-5V", 1, "5V", ""},
        {"-CP=FM33LC046N", 2, "CP", "FM33LC046N"},
        {"-LF=A=B.HEX", 2, "LF", "A=B.HEX"},
        {"-CP=", 1, "CP", ""},
        {"-ABCDEFGHIJKLMNOPQRST=1", 2, "ABCDEFGHIJKLMNO", "1"},
        {"-", 1, "", ""},
        {"P.PZQ", 0, "", "P.PZQ"},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(ParseCmdLinArg(c.arg), c.kind);
        EXPECT_STREQ(CmdLinName, c.name);
        EXPECT_EQ(CmdLinValue, c.value);
    }
    // Only ASCII letters are upper-cased; the byte above 0x7F passes unchanged.
    EXPECT_EQ(UpperCaseArg("-lf=a\xE4z.hex"), "-LF=A\xE4Z.HEX");
}

// The auto-close flag is set by a -LF that names an existing file, even one that then fails to
// parse, and cleared by a later -KPAP. A bad switch is logged by its value when it has one and
// otherwise by its name: "-XY=12" gives 12 and "-CP=" gives CP.
TEST_F(CmdLine, EachCommandLineEndsWithItsFlagsAndStartsTheDownloadOnlyWithChipAndData) {
    const struct {
        std::vector<std::string> args;
        // The error flag, the error code and the auto-close flag expected once the run has been
        // handled.
        uint8_t errFlag, errCode, autoClose;
        bool download;
        const char* logged;
    } cases[] = {
        {{"-CP=FM33LC046N", "-LF=A.HEX"}, 0, 0, 1, true, "Chip Flash Size=256 KB,No EEP Data."},
        {{"-cp=fm33lc046n", "-lf=a.hex"}, 0, 0, 1, true, "CmdLin: Load Object File=\"A.HEX\""},
        // Before a chip is chosen every record lies outside it.
        {{"-LF=A.HEX", "-CP=FM33LC046N"}, 1, ceFileMissing, 1, false, "Address Out of Chip!"},
        {{"-CP=FM33LC046N", "-LF=A.HEX", "-KPAP"}, 0, 0, 0, true, nullptr},
        {{"-KPAP", "-CP=FM33LC046N", "-LF=A.HEX"}, 0, 0, 1, true, nullptr},
        {{"-CP=FM33LC046N", "-LF=A.BIN"}, 0, 0, 1, true, nullptr},
        {{"-XY"}, 1, ceBadSwitch, 0, false, "Not Supported Command Line Command : XY"},
        {{"-XY=12"}, 1, ceBadSwitch, 0, false, "Not Supported Command Line Command : 12"},
        {{"-CP="}, 1, ceBadSwitch, 0, false, "Not Supported Command Line Command : CP"},
        {{"-5V=1"}, 1, ceBadSwitch, 0, false, "Not Supported Command Line Command : 1"},
        {{"-ABCDEFGHIJKLMNOPQRST"},
         1,
         ceBadSwitch,
         0,
         false,
         "Not Supported Command Line Command : ABCDEFGHIJKLMNO"},
        {{"-CP=FM99X", "-LF=A.HEX"}, 1, ceBadChip, 1, false, nullptr},
        // The first mistake is the run's: no later argument withdraws it, nothing is downloaded.
        {{"-XY", "-CP=FM33LC046N", "-LF=A.HEX"}, 1, ceBadSwitch, 1, false, nullptr},
        {{"-CP=FM33LC046N", "-LF=A.HEX", "-XY"}, 1, ceBadSwitch, 1, false, nullptr},
        {{"-CP", "-LF", "-XY"}, 1, ceBadSwitch, 0, false, "Not Supported Command Line Command : CP"},
        {{"-CP=FM99X", "-XY", "-CP=FM33LC046N", "-LF=A.HEX"}, 1, ceBadChip, 1, false, nullptr},
        {{"-LF=MISSING.HEX", "-CP=FM33LC046N", "-LF=A.HEX"}, 1, ceFileMissing, 1, false, nullptr},
        {{"-CP=FM33LC046N", "-LF=MISSING.HEX", "-LF=A.HEX"}, 1, ceFileMissing, 1, false, nullptr},
        {{"-LF=MISSING.HEX", "-CP=FM33LC046N"},
         1,
         ceFileMissing,
         0,
         false,
         "CmdLin: Load Object File=\"MISSING.HEX\""},
        {{"-CP=FM33LC046N", "-LF=MISSING.HEX"}, 1, ceFileMissing, 0, false, nullptr},
        {{"-CP=FM33LC046N", "-LF=BAD.HEX"}, 1, ceFileMissing, 1, false, "Parse Data Has CheckSum Error!"},
        {{"-CP=FM33LC046N", "-LF=A.TXT"}, 1, ceFileMissing, 1, false, "File format not matched!"},
        {{"-CP=FM33LC046N", "-LF=EMPTY.HEX"},
         1,
         ceFileMissing,
         1,
         false,
         "No data for the chip in this file!"},
        {{"-CP=FM33LC046N", "-LF=EMPTY.BIN"},
         1,
         ceFileMissing,
         1,
         false,
         "No data for the chip in this file!"},
        {{"-CP=FM33LC046N", "-LF=END.HEX"}, 1, ceFileMissing, 1, false, "No data for the chip in this file!"},
        {{"-CP=FM33LC046N", "-LF=OUT.HEX"}, 1, ceFileMissing, 1, false, "Address Out of Chip!"},
        {{"-CP=FM33LC046N", "-LF=PART.HEX"}, 1, ceFileMissing, 1, false, "Address Out of Chip!"},
        {{"-CP=FM33LC046N", "-LF=SUMCMT.HEX"}, 1, ceFileMissing, 1, false, "Parse Data Has CheckSum Error!"},
        {{"-CP=FM33LC046N", "-LF=SKIP.HEX"}, 1, ceFileMissing, 1, false, "File format not matched!"},
        {{"-CP=FM33LC046N", "-LF=BAD.HEX", "-LF=A.HEX"}, 1, ceFileMissing, 1, false, nullptr},
        {{"-CP=FM33LC046N", "-LF=BAD.HEX", "-CP=FM33LC046N", "-LF=A.HEX"},
         1,
         ceFileMissing,
         1,
         false,
         nullptr},
        {{"-CP=FM33LC046N", "-LF=CR.HEX"}, 0, 0, 1, true, nullptr},
        {{"-CP=FM33LC046N", "-LF=LOWER.HEX"}, 0, 0, 1, true, "File \"LOWER.HEX\" has been loaded!"},
        {{""}, 1, ceFileMissing, 0, false, "File of  is not found!"},
        {{"NONE.PZQ", "OFF"}, 1, ceFileMissing, 1, false, "File of NONE.PZQ is not found!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Shared state and messages are cleared, so no case sees what the one before left.
        ResetSharedState();
        dialogs.Messages.clear();
        Run(c.args);
        EXPECT_EQ(CmdLinErrFlag, c.errFlag);
        EXPECT_EQ(CmdLinErrCode, c.errCode);
        EXPECT_EQ(CmdLinAutoClose, c.autoClose);
        EXPECT_EQ(Downloading(), c.download);
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << c.logged;
        }
        // Failures go to the log only; no case may raise a message box.
        EXPECT_TRUE(dialogs.Messages.empty());
    }
}

TEST_F(CmdLine, TheChipSwitchSelectsByTheChipRulesAndTurnsOffAutomaticDetection) {
    TQuorinVyrPrg& w = Run({"-CP=FM33FR0510"});
    EXPECT_EQ(ChipName, "FM33FR0510");
    EXPECT_EQ(ChipSelected, 1);
    EXPECT_EQ(ChipSeriesCode, serFM33FR0);
    EXPECT_EQ(FlashSizeKB, 384);
    // 384 KB at four pages per KB gives 1536 pages.
    EXPECT_EQ(FlashPageCnt, 384 * 4);
    EXPECT_EQ(CfgSize, 512);
    EXPECT_EQ(w.MCUNameEdit->Text(), "FM33FR0510");
    // Choosing the chip by switch unticks automatic detection.
    EXPECT_FALSE(w.ChkBoxAuto->Checked());
    EXPECT_TRUE(Logged("Chip Flash Size=384 KB,EEP Size=8192Bytes."));
    EXPECT_TRUE(Logged("Chip \"FM33FR0510\" has been selected!"));
}

TEST_F(CmdLine, TheChipSwitchUndoesEarlierVoltageAndEraseSwitchesButNotLaterOnes) {
    {
        // The chip switch after -5v and -BKES puts the voltage back to row 0, clears the low two
        // bits of PrgCfgFlags and bit 0x10 of EraseCfgFlags, and unticks the chip box, though the
        // log shows both switches were handled.
        TQuorinVyrPrg& w = Run({"-5v", "-BKES", "-CP=FM33LC046N"});
        EXPECT_EQ(w.RadioGpVolt->ItemIndex(), 0);
        EXPECT_EQ(PrgCfgFlags & 0x03, 0);
        EXPECT_FALSE(w.ChkBoxChip->Checked());
        EXPECT_EQ(EraseCfgFlags & 0x10, 0);
        EXPECT_TRUE(Logged("CmdLin: Set Interface Voltage is 5.0V"));
        EXPECT_TRUE(Logged("CmdLin: Use Block Erase Mode(According to Data"));
    }
    ResetSharedState();
    TQuorinVyrPrg& w = Run({"-CP=FM33LC046N", "-5V", "-BKES"});
    EXPECT_EQ(w.RadioGpVolt->ItemIndex(), 1);
    EXPECT_EQ(PrgCfgFlags & 0x03, 1);
    EXPECT_TRUE(w.ChkBoxChip->Checked());
    EXPECT_EQ(EraseCfgFlags & 0x10, 0x10);
}

TEST_F(CmdLine, TheLastVoltageAndEraseSwitchesHold) {
    // -3V and -CPES come after -5V and -BKES and undo them.
    TQuorinVyrPrg& w = Run({"-CP=FM33LC046N", "-5V", "-BKES", "-3V", "-CPES"});
    EXPECT_EQ(w.RadioGpVolt->ItemIndex(), 0);
    EXPECT_EQ(PrgCfgFlags & 0x03, 0);
    EXPECT_FALSE(w.ChkBoxChip->Checked());
    EXPECT_EQ(EraseCfgFlags & 0x10, 0);
    EXPECT_TRUE(Logged("CmdLin: Set Interface Voltage is 3.3V"));
    EXPECT_TRUE(Logged("CmdLin: Use Whole Chip Erase Mode!"));
}

TEST_F(CmdLine, AValueMayHoldAnEqualsSignAndTheFileNameIsKeptWithoutFolder) {
    TQuorinVyrPrg& w = Run({"-CP=FM33LC046N", "-LF=a=b.hex"});
    // "a=b.hex" is upper-cased and split only at its first '=', so the name is A=B.HEX and its one
    // data byte, 0x55, lands at address 0.
    EXPECT_EQ(ObjFileName, "A=B.HEX");
    EXPECT_EQ(w.StatusBar1->PanelText(2), "A=B.HEX");
    EXPECT_EQ(FlashBuf[0], 0x55);
}

TEST_F(CmdLine, FilesAreFoundAsACaseInsensitiveFileSystemWouldFindThem) {
    std::filesystem::create_directories(folder + "/Fw/Old");
    Put("Fw/App.Hex", ":0400000001020304F2\r\n");
    Put("Fw/Old/app.hex", ":0400000009090909D8\r\n");
    Put("Fw/Old/APP.HEX", ":0400000009090909D8\r\n");
    // The whole argument, temp folder included, is upper-cased, so every folder on the path is
    // matched ignoring case; Fw/App.Hex is the only match.
    TQuorinVyrPrg& w = Run({"-CP=FM33LC046N", "-LF=" + folder + "/fw/app.hex"});
    EXPECT_EQ(CmdLinErrFlag, 0);
    EXPECT_TRUE(Downloading());
    EXPECT_EQ(std::vector<uint8_t>(FlashBuf, FlashBuf + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // The panel shows the upper-cased path as given, not the name found on disk.
    EXPECT_EQ(w.StatusBar1->PanelText(2), UpperCaseArg(folder + "/fw/app.hex")) << "the name as given";
    ResetSharedState();
    Run({"-CP=FM33LC046N", "-LF=FW/OLD/APP.HEX"});
    EXPECT_EQ(CmdLinErrCode, ceFileMissing) << "two files match it ignoring case";
    EXPECT_FALSE(Downloading());
}

TEST_F(CmdLine, TwoObjectFilesAddUpInTheImage) {
    // A.HEX puts 1 2 3 4 at address 0, then A.BIN overwrites the first two bytes with 11 22 and
    // leaves bytes 3 and 4 from the first file.
    Run({"-CP=FM33LC046N", "-LF=A.HEX", "-LF=A.BIN"});
    EXPECT_EQ(std::vector<uint8_t>(FlashBuf, FlashBuf + 4), (std::vector<uint8_t>{0x11, 0x22, 3, 4}));
    EXPECT_TRUE(Downloading());
}

// The flag is set only when the project is the first argument and OFF the second. After switches
// the project still loads and replaces the image (first byte 0x5A), but the window stays open.
TEST_F(CmdLine, AProjectArgumentOpensTheProjectDownloadsAndClosesOnlyWithOffAsSecondArgument) {
    const struct {
        std::vector<std::string> args;
        uint8_t autoClose;
    } cases[] = {
        {{"P.PZQ", "OFF"}, 1},
        {{"p.pzq", "off"}, 1},
        {{"P.PZQ"}, 0},
        {{"-5V", "P.PZQ", "OFF"}, 0},
        {{"-CP=FM33LC046N", "-LF=A.HEX", "P.PZQ"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        ResetSharedState();
        StartWithProject(c.args);
        // The arguments are handed over here rather than through Run, which would start another
        // window.
        LinkUnit0();
        HdlCmdLinParm();
        EXPECT_EQ(CmdLinAutoClose, c.autoClose);
        EXPECT_EQ(ChipSelected, 1);
        EXPECT_EQ(DataLoaded, 1);
        EXPECT_EQ(FlashBuf[0], 0x5A);
        EXPECT_TRUE(Downloading());
        EXPECT_EQ(CmdLinErrFlag, 0);
        EXPECT_TRUE(Logged("Project File Open Success!"));
    }
}

TEST_F(CmdLine, ThePlainArgumentEndsTheScan) {
    // -XY after the project name is neither logged nor counted as an error, so the scan stopped at
    // the name.
    StartWithProject({"P.PZQ", "-XY", "-KPAP"});
    HdlCmdLinParm();
    EXPECT_EQ(CmdLinErrFlag, 0);
    EXPECT_EQ(CmdLinErrCode, 0);
    EXPECT_FALSE(Logged("Not Supported Command Line Command : XY"));
}

TEST_F(CmdLine, AProjectThatFailsToLoadEndsTheRunWithAFailure) {
    Put("BAD.PZQ", "Trelvo but nothing else");
    Run({"BAD.PZQ", "OFF"});
    EXPECT_EQ(ChipSelected, 0);
    EXPECT_EQ(DataLoaded, 0);
    EXPECT_EQ(CmdLinErrFlag, 1);
    // A failed project gives the file-missing code, leaves no chip and no image, and raises no
    // message box.
    EXPECT_EQ(CmdLinErrCode, ceFileMissing);
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(CmdLine, AProjectFileIsFoundIgnoringCase) {
    // Saved as Job.pzq and named job.pzq; upper-cased to JOB.PZQ, the argument still finds it.
    StartWithProject({"job.pzq", "off"}, "Job.pzq");
    LinkUnit0();
    HdlCmdLinParm();
    EXPECT_EQ(CmdLinErrFlag, 0);
    EXPECT_EQ(CmdLinAutoClose, 1);
    EXPECT_EQ(DataLoaded, 1);
    EXPECT_EQ(FlashBuf[0], 0x5A);
    EXPECT_TRUE(Downloading());
}

TEST_F(CmdLine, AFileWhoseLinesEndInALoneCrLoadsEveryRecord) {
    Run({"-CP=FM33LC046N", "-LF=CR.HEX"});
    // The two 4-byte records at 0 and 4 fill bytes 0 to 7 and byte 8 stays 0xFF, so each lone CR
    // ended a record; FileEndAdr is the last address written, 7.
    EXPECT_EQ(std::vector<uint8_t>(FlashBuf, FlashBuf + 9),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0xFF}));
    EXPECT_EQ(FileEndAdr, 7u);
}

} // namespace
