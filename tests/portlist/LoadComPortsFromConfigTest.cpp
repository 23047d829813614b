// LoadComPortsFromConfig: the section and its lines, the open test, the caller's array and count.
#include "PortListKit.h"
#include "SerialTty.h"

using namespace portlist_test;

namespace {

using Names = std::vector<std::string>;

// The fixture holds COM5 open for its whole life, so an exclusive open of COM5 fails.
class LoadComPortsFromConfig : public PortListTest {
  protected:
    // COM3, COM4 and COM6 exist; COM5 exists but is held by someone else.
    LoadComPortsFromConfig() {
        // Each port gets only a COM link to a pty, with no tty class entry, which is enough for a
        // configuration file to name it.
        for (int com : {3, 4, 5, 6})
            AddLinkOnly(com);
        held_ = platform::OpenComTty("COM5");
    }
    // Closes the COM5 handle that the constructor opened.
    ~LoadComPortsFromConfig() override { platform::CloseComTty(held_); }

    struct TResult {
        int32_t code;
        Names ports;
    };
    // Writes text as ConfigQkt.ini and gives a fresh array of maxCount records plus a guard
    // record, all bytes 0xAB, with count starting at -1.
    TResult Load(const std::string& text, int maxCount = 8) {
        const fs::path file = WriteFile("ConfigQkt.ini", text);
        TRecords recs(maxCount);
        int32_t count = -1;
        const int32_t code = lib.LoadCfg(file.c_str(), recs.Data(), maxCount, &count);
        // Records from count up to maxCount must be zeroed by the library.
        EXPECT_TRUE(recs.ZeroFrom(static_cast<size_t>(count), static_cast<size_t>(maxCount)));
        // The guard record after maxCount must be left unwritten.
        EXPECT_TRUE(recs.UntouchedFrom(static_cast<size_t>(maxCount)));
        return {code, recs.Ports(count)};
    }

  private:
    int held_ = -1;
};

TEST_F(LoadComPortsFromConfig, TheSectionIsReadWithTheLibrarysOwnRules) {
    struct Case {
        const char* what;
        std::string file;
        int32_t code;
        Names ports;
    };
    // Each entry gives its file text, the code expected and the ports in the order they must
    // appear. For example, the first case keeps COM3 and drops COM250 because no link exists for
    // it. In the "trailing text" case, "com4 ; note" as a whole is the value and names no port.
    const std::vector<Case> cases{
        {"the usual file; a missing port is left out",
         "x\n[Connection]\nTOTDEV=2\nDEV1=COM3\nDEV2=COM250\n",
         tlOk,
         {"COM3"}},
        {"entries in file order, numbers unused",
         "x\n[Connection]\nDEV2=COM6\nDEV1=COM3\nDEV7=COM4\n",
         tlOk,
         {"COM6", "COM3", "COM4"}},
        {"the header on line 1 is never seen", "[Connection]\nDEV1=COM3\n", tlCfgNoPort, {}},
        {"no header", "x\n[Other]\nDEV1=COM3\n", tlCfgNoPort, {}},
        {"an empty file", "", tlCfgNoPort, {}},
        {"a header and nothing after it", "x\n[Connection]\n", tlCfgNoPort, {}},
        {"only ports in use", "x\n[Connection]\nDEV1=COM5\n", tlCfgNoPort, {}},
        {"trailing text is part of the port", "x\n[Connection]\nDEV1 = com4 ; note\n", tlCfgNoPort, {}},
        {"the next section ends the entries",
         "x\n[Connection]\nDEV1=COM3\n[Other]\nDEV2=COM4\n",
         tlOk,
         {"COM3"}},
        {"a header with blanks around it, lower case lines",
         "x\n  [Connection] \t\n  dev1 = com4  \n",
         tlOk,
         {"COM4"}},
        {"a header in other case is no header", "x\n[CONNECTION]\nDEV1=COM3\n", tlCfgNoPort, {}},
        {"blank, ';' and '#' lines are skipped",
         "x\n[Connection]\n\n; DEV1=COM3 [x\n   # [DEV2=COM4\nDEV3=COM6\n",
         tlOk,
         {"COM6"}},
        {"CR LF and CR line ends", "x\r\n[Connection]\r\nDEV1=COM3\rDEV2=COM4\r\n", tlOk, {"COM3", "COM4"}},
        {"the last line needs no line end", "x\n[Connection]\nDEV1=COM3", tlOk, {"COM3"}},
        {"lines not beginning with DEV are skipped",
         "x\n[Connection]\nPORT=COM3\nTOTDEV=COM4\nDEV1=COM6\n",
         tlOk,
         {"COM6"}},
        {"DEVICE counts as DEV; its value follows the first '=' after the C",
         "x\n[Connection]\nDEVICE=COM3\n",
         tlOk,
         {"COM3"}},
        {"a line without '=' takes the text from its first C",
         "x\n[Connection]\nDEV1 COM4\n",
         tlOk,
         {"COM4"}},
        {"a value without a C is no COM port", "x\n[Connection]\nDEV1=/DEV/TTYS0\nDEV2=4\n", tlCfgNoPort, {}},
        {"COM alone is too short", "x\n[Connection]\nDEV1=COM\n", tlCfgNoPort, {}},
        {"a COM-like value that names no port",
         "x\n[Connection]\nDEV1=COMX\nDEV2=COM3/../COM4\n",
         tlCfgNoPort,
         {}},
        {"a second header ends the section too",
         "x\n[Connection]\nDEV1=COM3\n[Connection]\nDEV2=COM4\n",
         tlOk,
         {"COM3"}},
        {"NUL bytes in a line",
         "x\n[Connection]\nDEV1=COM3" + std::string(1, '\0') + "X\nDEV2=COM4\n",
         tlOk,
         {"COM4"}},
    };
    // Each case gets its own file write and a fresh record array.
    for (const Case& c : cases) {
        const TResult got = Load(c.file);
        EXPECT_EQ(got.code, c.code) << c.what;
        EXPECT_EQ(got.ports, c.ports) << c.what;
    }
}

// A COM link to a character device that is no tty (a memory device, a watchdog) names no port:
// it is never opened, let alone listed.
TEST_F(LoadComPortsFromConfig, OnlyATtyIsListed) {
    // Both links point to character devices that are not ttys.
    root.Link("COM7", "/dev/zero");
    root.Link("COM8", "/dev/null");
    const std::string file = "x\n[Connection]\nDEV1=COM7\nDEV2=COM3\nDEV3=COM8\n";
    // The first load runs before any sys/dev/char entry exists for them.
    EXPECT_EQ(Load(file).ports, Names{"COM3"}) << "no sys/dev/char entry";
    // The two devices are registered under the mem class, and they must still be left out.
    root.AddCharClass(makedev(1, 5), "mem", "zero");
    root.AddCharClass(makedev(1, 3), "mem", "null");
    EXPECT_EQ(Load(file).ports, Names{"COM3"}) << "sys/dev/char names their class";
}

// A port that the caller itself holds open is in use, as an exclusive open would find it, also
// when the caller's open took no lock.
TEST_F(LoadComPortsFromConfig, APortTheCallerHoldsOpenIsInUse) {
    const std::string file = "x\n[Connection]\nDEV1=COM3\nDEV2=COM4\n";
    // Opens the pty behind COM4 directly, without any lock, and O_NOCTTY keeps it from becoming
    // the controlling terminal.
    const int fd = ::open(fs::read_symlink(root.Root() / "dev/COM4").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // While that descriptor is open, COM4 counts as in use.
    EXPECT_EQ(Load(file).ports, Names{"COM3"});
    ::close(fd);
    EXPECT_EQ(Load(file).ports, (Names{"COM3", "COM4"})) << "free once the caller has closed it";
}

TEST_F(LoadComPortsFromConfig, AConfiguredPortsRecordNamesItAndNothingElse) {
    const fs::path file = WriteFile("ports.ini", "x\n[Connection]\nDEV1=COM3\nDEV2=COM250\n");
    TRecords recs(2);
    int32_t count = -1;
    ASSERT_EQ(lib.LoadCfg(file.c_str(), recs.Data(), 2, &count), tlOk);
    ASSERT_EQ(count, 1);
    // A configured port gets "Configured Port (COMn)" as its friendly name and "Unknown" as its
    // manufacturer, empty VID, PID and hardware ID fields, and Valid set to 1.
    EXPECT_TRUE(
        SameRecord(recs.items[0], ExpectedRecord("COM3", "Configured Port (COM3)", "", "", "Unknown", "")));
    // The one record not filled must be zeroed.
    EXPECT_TRUE(recs.ZeroFrom(1, 2));
}

TEST_F(LoadComPortsFromConfig, MoreEntriesThanRecordsFillExactlyTheRecordsGiven) {
    const std::string file = "x\n[Connection]\nDEV1=COM3\nDEV2=COM4\nDEV3=COM6\n";
    // With three usable entries and two records, the first two in file order are kept.
    EXPECT_EQ(Load(file, 2).ports, (Names{"COM3", "COM4"}));
    const TResult one = Load(file, 1);
    // Running out of records is not an error.
    EXPECT_EQ(one.code, tlOk);
    EXPECT_EQ(one.ports, Names{"COM3"});
}

TEST_F(LoadComPortsFromConfig, AMissingFileLeavesTheArrayUntouched) {
    TRecords recs(2);
    int32_t count = 5;
    // A missing file gives tlCfgMissing and count 0, and no record is written, not even zeroed.
    EXPECT_EQ(lib.LoadCfg((root.Root() / "none.ini").c_str(), recs.Data(), 2, &count), tlCfgMissing);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(recs.UntouchedFrom(0));
}

TEST_F(LoadComPortsFromConfig, AFolderOfThatNameIsNoFileAndLeavesTheArrayUntouched) {
    fs::create_directories(root.Root() / "folder.ini");
    TRecords recs(2);
    int32_t count = 5;
    // A directory at the path is treated the same as a missing file.
    EXPECT_EQ(lib.LoadCfg((root.Root() / "folder.ini").c_str(), recs.Data(), 2, &count), tlCfgMissing);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(recs.UntouchedFrom(0));
}

TEST_F(LoadComPortsFromConfig, AFileThatCannotBeReadListsNothing) {
    TRecords recs(2);
    int32_t count = 5;
    // A regular file whose first bytes cannot be read: the unmapped page at address 0.
    EXPECT_EQ(lib.LoadCfg("/proc/self/mem", recs.Data(), 2, &count), tlCfgNoPort);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(recs.ZeroFrom(0, 2));
    EXPECT_TRUE(recs.UntouchedFrom(2));
}

TEST_F(LoadComPortsFromConfig, ThePathIsTakenAsTheCallerGivesIt) {
    const fs::path file = WriteFile("sub/cfg.ini", "x\n[Connection]\nDEV1=COM3\n");
    TRecords recs(1);
    int32_t count = -1;
    const std::string relative = "cfg.ini";
    const fs::path before = fs::current_path();
    // A relative path is resolved against the working directory, so the working directory is
    // switched to the file's folder.
    fs::current_path(file.parent_path());
    EXPECT_EQ(lib.LoadCfg(relative.c_str(), recs.Data(), 1, &count), tlOk);
    // The working directory is restored before any further checks.
    fs::current_path(before);
    EXPECT_EQ(count, 1);
    // The path is used as written, and "$ZQ_DEVICE_ROOT" is not expanded.
    EXPECT_EQ(lib.LoadCfg("$ZQ_DEVICE_ROOT/sub/cfg.ini", recs.Data(), 1, &count), tlCfgMissing);
}

} // namespace
