// The port list of the device search: ConfigQkt.ini and the COM-port detection over a fake device
// root (dev/COMn links to pty slaves, a fake sys/class/tty tree).
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DefGlobals.h"
#include "FakeDevices.h"
#include "HdlDevCfgRT.h"
#include "IntText.h"
#include "LanguagSX.h"
#include "SerialTty.h"
#include "StubMainWindow.h"

using fakedev::TDeviceRoot;
using fakedev::TPty;
using Lines = std::vector<std::string>;

namespace {

// Keeps the name a DEV line or a detection gives each unit; it starts as "COM2" so a renamed port
// shows. The other calls do nothing.
struct TRecPort : ICommPort {
    std::string name = "COM2";
    uintptr_t Handle() const override { return 0; }
    std::string GetCommName() const override { return name; }
    void SetCommName(const std::string& n) override { name = n; }
    void OpenComm() override {}
    void CloseComm() override {}
    bool SendCommData(const uint8_t*, uint16_t) override { return false; }
};

// Records log messages and port box items in order, and keeps the last box text, starting at the
// prompt.
struct TRecWindow : TStubMainWindow {
    Lines log, items;
    std::string text = "Select Device......";
    TRecPort ports[MaxUnits];
    void AddInfoMsg(const std::string& t) override { log.push_back(t); }
    ICommPort* CommComponent(int n) override { return &ports[n]; }
    void ClearPortBoxItems() override { items.clear(); }
    void AddPortBoxItem(const std::string& item) override { items.push_back(item); }
    int PortBoxItemCount() const override { return static_cast<int>(items.size()); }
    std::string PortBoxItem(int i) const override { return items.at(i); }
    void SetPortBoxText(const std::string& t) override { text = t; }
};

class DevCfg : public ::testing::Test {
  protected:
    // Wires the main window and each unit's CommArr entry to the recording ports, and points
    // AppDir at the fake root so ConfigQkt.ini is looked up there.
    void SetUp() override {
        ResetSharedState();
        MainWnd = &win;
        for (int n = 0; n < MaxUnits; ++n)
            CommArr[n] = &win.ports[n];
        AppDir = root.Root().string() + "/";
        SetLangFlag(1);
    }
    void TearDown() override {
        MainWnd = nullptr;
        ResetSharedState();
    }
    void WriteCfg(const std::string& text) { fakedev::WriteText(root.Root() / "ConfigQkt.ini", text); }
    Lines Slots() const { return Lines(ComPortName, ComPortName + MaxUnits); }

    TDeviceRoot root;
    TRecWindow win;
};

} // namespace

TEST_F(DevCfg, TheConnectionFileIsReadWithAllItsQuirks) {
    struct Case {
        const char* what;
        std::string file;
        Lines items;
        int totDev;  // TotDev starts at 7 and slot 0 at "COM9"
        Lines slots; // ComPortName[0..] (the rest stay empty)
        const char* text;
    };
    // In these cases a list entry is the DEV line's text from its first 'C' onward: "DEVICE=COM4"
    // gives "CE=COM4" and "X5" gives "". DEVn sets slot n-1 only for n from 1 to 10.
    const std::vector<Case> cases{
        {"the usual file",
         "any\n[Connection]\nTOTDEV=2\nDEV1=COM3\nDEV2=COM4\n",
         {"COM3", "COM4"},
         2,
         {"COM3", "COM4"},
         "COM3"},
        {"a header on line 1 is never seen", "[Connection]\nDEV1=COM3\n", {}, 7, {"COM9"}, "COM9"},
        {"an empty file", "", {}, 7, {"COM9"}, "COM9"},
        {"lower case is read upper-cased",
         "x\r\n[Connection]\r\ndev1=com5\r\ntotdev = 3\r\n",
         {"COM5"},
         3,
         {"COM5"},
         "COM5"},
        {"file order decides the list, the DEV1 slot the text",
         "x\n[Connection]\nDEV2=COM8\nDEV1=COM6\n",
         {"COM8", "COM6"},
         7,
         {"COM6", "COM8"},
         "COM6"},
        {"DEV0 and DEV11 are listed but set no slot",
         "x\n[Connection]\nDEV0=COM1\nDEV11=COM2\nDEV10=COM7\n",
         {"COM1", "COM2", "COM7"},
         7,
         {"COM9", "", "", "", "", "", "", "", "", "COM7"},
         "COM9"},
        {"DEVICE counts as a DEV line without a unit",
         "x\n[Connection]\nDEVICE=COM4\n",
         {"CE=COM4"},
         7,
         {"COM9"},
         "COM9"},
        {"a DEV line without C gives an empty entry", "x\n[Connection]\nDEV1=X5\n", {""}, 7, {""}, ""},
        {"the port name is not trimmed", "x\n[Connection]\nDEV1 = COM3 \n", {"COM3 "}, 7, {"COM3 "}, "COM3 "},
        {"a later section does not end it; blank and comment lines are ignored",
         "x\n[Connection]\n\n; c\n[Other]\nDEV3=COM9\n",
         {"COM9"},
         7,
         {"COM9", "", "COM9"},
         "COM9"},
        {"the header must match exactly",
         "x\n[Connection] \n[connection]\nDEV1=COM3\n",
         {},
         7,
         {"COM9"},
         "COM9"},
        {"a last line without an end counts; lone CR ends lines",
         "x\r[Connection]\rDEV1=COM4",
         {"COM4"},
         7,
         {"COM4"},
         "COM4"},
        {"TOTDEV above ten is held to ten", "x\n[Connection]\nTOTDEV=20\n", {}, 10, {"COM9"}, "COM9"},
        {"TOTDEV 256 cannot wrap to 0", "x\n[Connection]\nTOTDEV=256\n", {}, 10, {"COM9"}, "COM9"},
        {"TOTDEV 0 is taken as 1", "x\n[Connection]\nTOTDEV=0\n", {}, 1, {"COM9"}, "COM9"},
        {"a negative TOTDEV is taken as 1", "x\n[Connection]\nTOTDEV=-3\n", {}, 1, {"COM9"}, "COM9"},
        {"TOTDEV in hexadecimal", "x\n[Connection]\nTOTDEV=0x0a\nTOTDEV=$3\n", {}, 3, {"COM9"}, "COM9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSharedState();
        // After ResetSharedState the ports, AppDir, TotDev 7 and slot 0 "COM9" are set again, so
        // each case starts from the same state.
        for (int n = 0; n < MaxUnits; ++n) {
            CommArr[n] = &win.ports[n];
            win.ports[n].name = "COM2";
        }
        AppDir = root.Root().string() + "/";
        TotDev = 7;
        ComPortName[0] = "COM9";
        win.items = {"stale"};
        WriteCfg(c.file);
        FindDevPorts();
        EXPECT_EQ(win.items, c.items);
        EXPECT_EQ(TotDev, c.totDev);
        Lines want = c.slots;
        want.resize(MaxUnits);
        EXPECT_EQ(Slots(), want);
        EXPECT_EQ(win.text, c.text);
        for (int n = 0; n < MaxUnits; ++n)
            if (win.ports[n].name != "COM2") { // named by a DEV line: the same name as its slot
                EXPECT_EQ(win.ports[n].name, ComPortName[n]) << "unit " << n;
            }
        EXPECT_TRUE(win.log.empty()) << "reading the file logs nothing";
    }
    // The usual file renames ports 0 and 1, and port 2 keeps "COM2".
    WriteCfg(cases[0].file);
    FindDevPorts();
    EXPECT_EQ(win.ports[0].name, "COM3");
    EXPECT_EQ(win.ports[1].name, "COM4");
    EXPECT_EQ(win.ports[2].name, "COM2");
}

// The error names the file and the key besides the value, in the language in force.
TEST_F(DevCfg, ABadTotdevValueOrAnUnreadableFileRaisesAndKeepsTheEntriesReadBefore) {
    // Written in another case than the name looked for, so the message shows the path as found on
    // disk.
    const std::string path = root.Root().string() + "/configqkt.INI"; // the name as found
    // Each line is a TOTDEV value that does not parse: spaces around it, no '=', nothing after it,
    // a word (quoted upper-cased), and a number too large.
    for (const auto& [line, value] : {std::pair{"TOTDEV=3 ", "3 "},
                                      {"TOTDEV= 3 ", " 3 "},
                                      {"TOTDEV", ""},
                                      {"TOTDEV=", ""},
                                      {"TOTDEV=two", "TWO"},
                                      {"TOTDEV=99999999999", "99999999999"}}) {
        for (const uint8_t english : {1, 0}) {
            SCOPED_TRACE(std::string(line) + (english ? " (English)" : " (Chinese)"));
            SetLangFlag(english);
            // DEV1 comes before the bad line and DEV2 after it, so only COM3 is listed, TotDev
            // stays 5 and reading stops at the error.
            fakedev::WriteText(path, std::string("x\n[Connection]\nDEV1=COM3\n") + line + "\nDEV2=COM4\n");
            TotDev = 5;
            const std::string invalid = "'" + std::string(value) + "'" +
                                        (english ? " is not a valid integer value" : " 不是有效的整数值");
            try {
                FindDevPorts();
                ADD_FAILURE() << line;
            } catch (const platform::EConvertError& e) {
                EXPECT_EQ(std::string(e.what()),
                          english ? "Cannot read the key TOTDEV of " + path + ": " + invalid + "!"
                                  : "无法读取 " + path + " 的键 TOTDEV：" + invalid + "！");
            }
            EXPECT_EQ(win.items, Lines{"COM3"});
            EXPECT_EQ(TotDev, 5);
        }
    }
    SetLangFlag(1);
    std::filesystem::remove(path);
    std::filesystem::remove(root.Root() / "ConfigQkt.ini");
    // A regular file whose first bytes cannot be read: the unmapped page at address 0.
    std::filesystem::create_symlink("/proc/self/mem", root.Root() / "ConfigQkt.ini");
    // An unreadable file raises instead of falling back to detection.
    EXPECT_THROW(FindDevPorts(), std::runtime_error) << "a file that exists but cannot be read";
}

TEST_F(DevCfg, TheConnectionFileIsFoundIgnoringCaseAndOnlyAsAFile) {
    const auto cfg = root.Root() / "ConfigQkt.ini";
    fakedev::WriteText(root.Root() / "configqkt.INI", "x\n[Connection]\nDEV1=COM3\n");
    FindDevPorts();
    EXPECT_EQ(win.items, Lines{"COM3"}) << "found ignoring case";
    std::filesystem::remove(root.Root() / "configqkt.INI");
    // A folder with the file's name counts as no file, so detection runs, finds nothing, shows the
    // prompt and falls back to the serial device map.
    std::filesystem::create_directory(cfg);
    win.items = {"stale"};
    EXPECT_NO_THROW(FindDevPorts());
    EXPECT_TRUE(win.items.empty()) << "a folder counts as no file: detection ran";
    EXPECT_EQ(win.text, "No available COM port");
    EXPECT_EQ(win.log.back(), "Detecting COM ports using Registry method...");
}

namespace {

// A machine with USB adapters behind ptys; each port is COM<number>.
class Detect : public DevCfg {
  protected:
    void SetUp() override {
        DevCfg::SetUp();
        // Builds the fake sys/class/tty tree that the detection reads.
        root.MakeSysTree();
    }
    TPty& Usb(int com, const std::string& vid, const std::string& product = "USB Serial",
              const std::string& driver = "ftdi_sio") {
        // The ptys stay in the vector, so their slaves exist for the whole test.
        TPty& p = *ptys.emplace_back(std::make_unique<TPty>());
        // Registers ttyUSB<com> with the given vendor id, product id 6001, product text and
        // driver; the COM<com> link then points at the pty slave.
        root.AddUsbTty("ttyUSB" + std::to_string(com), p.SlaveDevice(), vid, "6001", product, driver);
        root.Link("COM" + std::to_string(com), p.SlavePath());
        return p;
    }
    TPty& Plain(int com, const std::string& tty, const std::string& driver) {
        TPty& p = *ptys.emplace_back(std::make_unique<TPty>());
        root.AddPlainTty(tty, p.SlaveDevice(), driver);
        root.Link("COM" + std::to_string(com), p.SlavePath());
        return p;
    }
    // Holds the port the way another program would.
    void Hold(int com) {
        // The descriptor stays open until TearDown, so the port counts as in use.
        const int fd = platform::OpenComTty("COM" + std::to_string(com));
        ASSERT_GT(fd, 0);
        held.push_back(fd);
    }
    void TearDown() override {
        // The held ports are closed before the base TearDown resets the shared state.
        for (int fd : held)
            platform::CloseComTty(fd);
        DevCfg::TearDown();
    }

    std::vector<std::unique_ptr<TPty>> ptys;
    std::vector<int> held;
};

} // namespace

TEST_F(Detect, ListsFreeAdaptersOfTheAcceptedVendorsAndBuiltInPortsAndShowsTheLastOne) {
    Usb(3, "0403", "FT232R USB UART");
    Usb(4, "067b", "USB-Serial Controller", "pl2303"); // Prolific: filtered
    Usb(5, "1a86", "USB Serial", "ch341-uart");
    Usb(6, "0403", "Bluetooth Dongle"); // skipped by its name
    Usb(7, "10C4", "CP2102 USB to UART Bridge", "cp210x");
    Plain(1, "ttyS0", "serial8250"); // no VID: never filtered
    Plain(9, "rfcomm0", "");         // Bluetooth link
    Usb(8, "0403");
    Hold(8); // in use elsewhere
    TotDev = 0;
    DetectComPorts();
    // COM4's vendor is filtered, COM6 is skipped for "Bluetooth" in its product, COM9 is an rfcomm
    // link and COM8 is held. The vendor "10C4" is accepted in upper case, and the box shows the
    // last item listed.
    EXPECT_EQ(win.items, (Lines{"COM1", "COM3", "COM5", "COM7"}));
    EXPECT_EQ(TotDev, 4);
    EXPECT_EQ(win.text, "COM7");
    EXPECT_EQ(Slots(), (Lines{"COM1", "COM3", "COM5", "COM7", "", "", "", "", "", ""}));
    EXPECT_TRUE(win.log.empty()) << "the registry method did not run";
}

TEST_F(Detect, AProductTextHoldingComStillGivesThePortItsComName) {
    Usb(3, "0403", "ZQ Programmer Comm Port");
    Usb(4, "1A86", "USB Composite Device", "ch341-uart");
    Usb(5, "10C4", "Communications Port", "cp210x");
    DetectComPorts();
    // Product texts that contain "Com" do not change the COM names listed.
    EXPECT_EQ(win.items, (Lines{"COM3", "COM4", "COM5"}));
    EXPECT_TRUE(win.log.empty());
}

TEST_F(Detect, APortThatAnotherProcessHoldsOpenWithoutLockingIsNotListedByEitherMethod) {
    TPty& held = Usb(3, "0403");
    Usb(4, "0403");
    // COM3 is open without a lock and is left out; once COM4 is held as well, enumeration finds
    // nothing and the map reports both as not available.
    fakedev::TForeignOpen elsewhere(held.SlavePath());
    DetectComPorts();
    EXPECT_EQ(win.items, Lines{"COM4"});
    Hold(4);
    win.log.clear();
    DetectComPorts();
    EXPECT_TRUE(win.items.empty());
    EXPECT_EQ(win.log,
              (Lines{"Detecting COM ports using Registry method...", "COM3 [FTDI VCP: \\Device\\VCP0]",
                     "  COM3 is not available (in use or access denied)", "COM4 [FTDI VCP: \\Device\\VCP1]",
                     "  COM4 is not available (in use or access denied)"}));
}

TEST_F(Detect, MoreThanTenPortsAreAllListedButOnlyTenGetUnits) {
    for (int com = 3; com <= 14; ++com)
        Usb(com, "0403");
    DetectComPorts();
    // Twelve ports are listed, but only ten units get one: slots 0..9 hold COM3..COM12.
    ASSERT_EQ(win.items.size(), 12u);
    EXPECT_EQ(win.items.front(), "COM3");
    EXPECT_EQ(win.text, "COM14");
    EXPECT_EQ(TotDev, 10);
    EXPECT_EQ(ComPortName[9], "COM12");
    EXPECT_EQ(ComPortName[10], "") << "the spare slot stays untouched";
}

// Enumeration finds nothing: COM3 and COM1 are held, vendors 067B, 2341 and 1234 are not accepted
// and COM9 is an rfcomm link. The map then logs each port with its label, and the available ones,
// COM4 to COM6, become the list.
TEST_F(Detect, WhenEnumerationFindsNothingTheSerialDeviceMapIsListedWithItsLogLines) {
    Usb(3, "0403", "FT232R USB UART");
    Hold(3);
    Usb(4, "067B", "USB-Serial Controller", "pl2303");
    Usb(5, "2341", "Arduino Uno", "cdc_acm");
    Plain(9, "rfcomm0", "");
    Plain(1, "ttyS0", "serial8250");
    Hold(1);
    Usb(6, "1234", "CP2102 USB to UART Bridge", "cp210x"); // a vendor outside the filter
    TotDev = 3;
    DetectComPorts();
    EXPECT_EQ(win.log, (Lines{
                           "Detecting COM ports using Registry method...",
                           "COM1 [Standard Serial: \\Device\\Serial0]",
                           "  COM1 is not available (in use or access denied)",
                           "COM3 [FTDI VCP: \\Device\\VCP0]",
                           "  COM3 is not available (in use or access denied)",
                           "COM4 [\\Device\\ProlificSerial0]",
                           "  COM4 is available",
                           "COM5 [USB Serial: \\Device\\USBSER000]",
                           "  COM5 is available",
                           "COM6 [Silicon Labs: \\Device\\Silabser0]",
                           "  COM6 is available",
                           "COM9 [Bluetooth: \\Device\\BthModem0] - SKIPPED",
                       }));
    EXPECT_EQ(win.items, (Lines{"COM4", "COM5", "COM6"}));
    EXPECT_EQ(TotDev, 3);
    EXPECT_EQ(win.text, "COM6");
    EXPECT_EQ(Slots(), (Lines{"COM4", "COM5", "COM6", "", "", "", "", "", "", ""}));
}

// Finding nothing leaves TotDev at 4. In Chinese only the prompt and the heading line change, and
// the port lines stay in English.
TEST_F(Detect, NothingFoundLeavesTheCountAndPromptsInTheChosenLanguage) {
    Usb(3, "067B", "USB-Serial Controller", "pl2303");
    Hold(3);
    TotDev = 4;
    DetectComPorts();
    EXPECT_TRUE(win.items.empty());
    EXPECT_EQ(TotDev, 4);
    EXPECT_EQ(win.text, "No available COM port");
    SetLangFlag(0);
    win.log.clear();
    DetectComPorts();
    EXPECT_EQ(win.text, "无可用的串口");
    EXPECT_EQ(win.log, (Lines{"使用注册表方法检测串口设备...", "COM3 [\\Device\\ProlificSerial0]",
                              "  COM3 is not available (in use or access denied)"}));
}

TEST_F(Detect, WithoutADeviceListOnlyTheFallbacksFirstLineIsWritten) {
    // Without the sys tree the device list cannot be read, so both lines are logged and the map
    // lists nothing.
    std::filesystem::remove_all(root.Root() / "sys");
    DetectComPorts();
    EXPECT_EQ(win.log,
              (Lines{"SetupAPI: Failed to get device list", "Detecting COM ports using Registry method..."}));
    EXPECT_TRUE(win.items.empty());
}

TEST_F(Detect, ADeviceThatCannotBeReadIsLoggedAndTheOthersAreStillListed) {
    Usb(3, "0403");
    TPty bad;
    root.AddBrokenTty("ttyUSB4", bad.SlaveDevice());
    root.Link("COM4", bad.SlavePath());
    Usb(5, "0403");
    // One broken tty gives one log line, and the ports around it are still listed, with no
    // fallback.
    DetectComPorts();
    ASSERT_EQ(win.log.size(), 1u);
    EXPECT_EQ(win.log[0].rfind("Device enumeration error: ", 0), 0u) << win.log[0];
    EXPECT_EQ(win.items, (Lines{"COM3", "COM5"}));
}

TEST_F(Detect, TheConnectionFileWinsOverDetectionWhenItExists) {
    Usb(3, "0403");
    WriteCfg("x\n[Connection]\nDEV1=COM7\n");
    // FindDevPorts returns true when the file names the ports and false when detection ran.
    EXPECT_TRUE(FindDevPorts()) << "the file names the units";
    EXPECT_EQ(win.items, Lines{"COM7"});
    std::filesystem::remove(root.Root() / "ConfigQkt.ini");
    EXPECT_FALSE(FindDevPorts()) << "detected ports";
    EXPECT_EQ(win.items, Lines{"COM3"});
}

namespace {

// The port box items ("item COMn") and log lines of a detection run by a user outside the group
// that owns the ttys: in a child that gives up root's rights (which ignore permissions) when the
// test runs as root; what it found comes back through a pipe, one line each.
std::string UnprivilegedDetection(TRecWindow& win, const std::filesystem::path& root, bool english) {
    // The other user must be able to enter and read the fake root to see the ports at all.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // setgid comes before setuid because once the uid is dropped the group can no longer be
        // changed; if dropping fails the child exits and the parent reads nothing.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
        SetLangFlag(english ? 1 : 0);
        DetectComPorts();
        std::string out;
        for (const std::string& l : win.items)
            out += "item " + l + "\n";
        for (const std::string& l : win.log)
            out += l + "\n";
        // The child reports through the pipe, and _exit skips the test framework's cleanup in the
        // copied process.
        [[maybe_unused]] const ssize_t n = ::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[512];
    // The parent closed its write end, so the read ends when the child exits.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return got;
}

} // namespace

// A port the operator's account may not open is still left out, by either method, and the log
// says why with the fix, in the language in force.
TEST_F(Detect, APortTheUserMayNotOpenIsLeftOutWithTheFixNamed) {
    TPty& barred = Usb(3, "0403");
    TPty& free = Usb(4, "0403");
    // Mode 0 bars COM3 for the other user and 0666 opens COM4 to anyone, so COM4 is listed and
    // COM3 is logged with the group to join.
    ASSERT_EQ(::chmod(barred.SlavePath().c_str(), 0), 0);
    ASSERT_EQ(::chmod(free.SlavePath().c_str(), 0666), 0);
    EXPECT_EQ(UnprivilegedDetection(win, root.Root(), true),
              "item COM4\nCannot open COM3: permission denied, add the user to the group dialout!\n");
    EXPECT_EQ(UnprivilegedDetection(win, root.Root(), false), "item COM4\n无法打开 COM3：没有权限，请将用户加入 dialout 组！\n");
}

TEST_F(Detect, ThroughTheSerialDeviceMapAPortTheUserMayNotOpenIsNamedWithTheFix) {
    // Both ports have a filtered vendor, so enumeration finds nothing and the map lists them; the
    // barred COM3 gets the permission line after its not-available line.
    TPty& barred = Usb(3, "067B", "USB-Serial Controller", "pl2303"); // filtered: the map lists it
    TPty& free = Usb(4, "067B", "USB-Serial Controller", "pl2303");
    ASSERT_EQ(::chmod(barred.SlavePath().c_str(), 0), 0);
    ASSERT_EQ(::chmod(free.SlavePath().c_str(), 0666), 0);
    EXPECT_EQ(UnprivilegedDetection(win, root.Root(), true),
              "item COM4\nDetecting COM ports using Registry method...\n"
              "COM3 [\\Device\\ProlificSerial0]\n  COM3 is not available (in use or access denied)\n"
              "Cannot open COM3: permission denied, add the user to the group dialout!\n"
              "COM4 [\\Device\\ProlificSerial1]\n  COM4 is available\n");
}
