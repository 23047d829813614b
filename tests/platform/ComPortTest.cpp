/*
 * Exercises the platform layer that maps COM names to serial ttys under a device root: name
 * resolution, the integer text conversions, opening and in-use tests, the fault an open reports,
 * and the listing of ports with their properties. Each test builds its own fake root with
 * TDeviceRoot and pty pairs with TPty, links COM names to them and then calls the functions under
 * test, so the machine's real ports are not touched. Ports are held open by this process, by a
 * TForeignOpen in another process, or by a plain flock, to show which kinds of hold count as busy.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <memory>

#include "ComName.h"
#include "ComPortEnum.h"
#include "FakeDevices.h"
#include "IntText.h"
#include "SerialTty.h"

using namespace platform;
using fakedev::TDeviceRoot;
using fakedev::TPty;

// ResolveComName gives /dev/COMn, under ZQ_DEVICE_ROOT when that is set, only for an upper-case
// COM followed by digits and nothing else. A four-digit number, blanks, lower case, a path or
// another device name give an empty result.
TEST(ComName, OnlyComNamesResolveAndOnlyToTheirLinkUnderTheDeviceRoot) {
    ::unsetenv("ZQ_DEVICE_ROOT");
    EXPECT_EQ(ResolveComName("COM3"), "/dev/COM3");
    ::setenv("ZQ_DEVICE_ROOT", "/tmp/root", 1);
    EXPECT_EQ(ResolveComName("COM3"), "/tmp/root/dev/COM3");
    EXPECT_EQ(ResolveComName("COM255"), "/tmp/root/dev/COM255");
    for (const char* bad : {"", "COM", "COM3 ", " COM3", "com3", "COM1234", "COM3a", "/dev/ttyS0", "CONOUT$",
                            "COM1/../../etc/passwd", "..", "LPT1", "COM 3"})
        EXPECT_EQ(ResolveComName(bad), "") << bad;
    ::unsetenv("ZQ_DEVICE_ROOT");
}

TEST(IntText, ConvertsLikeThePlatformAndNamesTheBadText) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading blanks and a sign are allowed, and $, x, 0x and 0X mark hexadecimal. A hex text of
    // up to 32 bits is taken as its bit pattern, so 0xFFFFFFFF gives -1, while decimal stops at
    // INT32_MAX.
    for (const Case& c :
         {Case{"3", 3}, Case{"  3", 3}, Case{"-5", -5}, Case{"+7", 7}, Case{"$1A", 26}, Case{"0x1a", 26},
          Case{"0X10", 16}, Case{"x10", 16}, Case{"-$10", -16}, Case{"2147483647", 2147483647},
          Case{"-2147483648", INT32_MIN}, Case{"0xFFFFFFFF", -1}})
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    // Trailing blanks, a bare prefix, a blank after the sign, a fraction and any overflow are
    // refused with an EConvertError whose message quotes the text.
    for (const char* bad :
         {"", " ", "3 ", "3x", "abc", "0x", "$", "2147483648", "0x100000000", "- 3", "1.5"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(IntText, SixtyFourBitTextsReachBeyondThirtyTwoBitsAndStillRefuseOverflow) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // The 64-bit form reads the same syntax: 4294967295 fits, and 16 hex digits are taken as a bit
    // pattern, so $FFFFFFFFFFFFFFFF is -1.
    for (const Case& c : {Case{"4294967295", 4294967295LL}, Case{" -3", -3},
                          Case{"0x1FFFFFFFF", 0x1FFFFFFFFLL}, Case{"9223372036854775807", INT64_MAX},
                          Case{"-9223372036854775808", INT64_MIN}, Case{"$FFFFFFFFFFFFFFFF", -1}})
        EXPECT_EQ(StrToInt64(c.text), c.value) << c.text;
    // One past INT64_MAX, a 17-digit hex text, 2^64 in decimal and exponent notation are all
    // refused.
    for (const char* bad : {"", "9223372036854775808", "0x10000000000000000", "18446744073709551616", "1e3"})
        EXPECT_THROW(StrToInt64(bad), EConvertError) << bad;
}

TEST(IntText, ABoxTextMayHaveBlanksAfterTheNumberALockTextNoSignedOrLongHexadecimal) {
    struct Case {
        const char* text;
        int64_t box, lock; // kBad: refused
    };
    // No valid conversion in the table yields INT64_MIN, so a text that should be refused but
    // converts still fails the comparison against it.
    constexpr int64_t kBad = INT64_MIN;
    // BoxToInt also allows trailing blanks. LockBoxToInt refuses a sign before a hex prefix and
    // more than 8 hex digits even for a small value, as 0x000000001 shows. Both refuse 4294967295
    // as a 32-bit decimal overflow.
    const Case cases[] = {
        {"0x7F00 ", 0x7F00, 0x7F00},
        {"  12  ", 12, 12},
        {"-1 ", -1, -1},
        {"$ABCD ", 0xABCD, 0xABCD},
        {"0xFFFFFFFF", -1, -1},
        {"-0x10", -16, kBad},
        {"+$10", 16, kBad},
        {"0x000000001", 1, kBad},
        {"x12345678", 0x12345678, 0x12345678},
        {"", kBad, kBad},
        {"  ", kBad, kBad},
        {"1 2", kBad, kBad},
        {"0x ", kBad, kBad},
        {"12a ", kBad, kBad},
        {"4294967295", kBad, kBad},
    };
    for (const Case& c : cases) {
        // Each text goes through both conversions, each paired with the value expected from that
        // one.
        for (const auto& [convert, want] : {std::pair{&BoxToInt, c.box}, std::pair{&LockBoxToInt, c.lock}}) {
            try {
                EXPECT_EQ(convert(c.text), want) << '\'' << c.text << '\'';
            } catch (const EConvertError& e) {
                // A throw is right only where the table says kBad, and its message must still
                // quote the text exactly.
                EXPECT_EQ(want, kBad) << '\'' << c.text << '\'';
                EXPECT_EQ(std::string(e.what()),
                          "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
    }
    // The 64-bit box conversion takes the value that the 32-bit one refuses, trailing blank
    // included.
    EXPECT_EQ(BoxToInt64("4294967295 "), 4294967295LL);
    EXPECT_THROW(StrToInt("3 "), EConvertError) << "the platform's own conversion stays as it is";
}

TEST(SerialTty, TheExclusiveOpenTestFailsWhileAnotherOpenHoldsThePort) {
    TDeviceRoot root;
    TPty pty;
    root.Link("COM3", pty.SlavePath());
    // A free port passes the test and is left closed again, since the OpenComTty that follows
    // succeeds.
    EXPECT_TRUE(ExclusiveOpenTest("COM3"));
    EXPECT_FALSE(ExclusiveOpenTest("COM5")) << "no such link";
    // OpenComTty holds the port, so both the test and a second open fail until CloseComTty.
    const int held = OpenComTty("COM3");
    ASSERT_GT(held, 0);
    EXPECT_FALSE(ExclusiveOpenTest("COM3"));
    EXPECT_EQ(OpenComTty("COM3"), -1);
    CloseComTty(held);
    EXPECT_TRUE(ExclusiveOpenTest("COM3")) << "closing releases the port";
    // The link resolves to a real character device, so the refusal comes from its not being a tty.
    root.Link("COM6", "/dev/null");
    EXPECT_EQ(OpenComTty("COM6"), -1) << "a character device that is no tty";
}

TEST(SerialTty, ATtyThatAnotherProcessHoldsOpenWithoutLockingIsInUse) {
    TDeviceRoot root;
    TPty pty, other;
    root.Link("COM3", pty.SlavePath());
    root.Link("COM4", other.SlavePath());
    // TForeignOpen holds the slave open from another process without a lock, and reset ends that
    // hold.
    auto holder = std::make_unique<fakedev::TForeignOpen>(pty.SlavePath());
    EXPECT_FALSE(ExclusiveOpenTest("COM3"));
    EXPECT_EQ(OpenComTty("COM3"), -1);
    EXPECT_TRUE(ExclusiveOpenTest("COM4")) << "only the held tty is in use";
    holder.reset();
    EXPECT_TRUE(ExclusiveOpenTest("COM3")) << "free once the other process is gone";
    const int fd = OpenComTty("COM3");
    EXPECT_GT(fd, 0);
    CloseComTty(fd);
}

namespace {

// The fault of OpenComTty(com); the port is closed again when it opened.
int OpenFault(const std::string& com) {
    // Because fault starts at -1, a call that never sets it cannot pass for 0 or for any errno.
    int fault = -1;
    const int fd = OpenComTty(com, fault);
    CloseComTty(fd);
    return fault;
}

// The faults of opening each COM name as a user without privileges: in a child that gives up
// root's rights (which ignore permissions and exclusive flags) when the test runs as root. Only
// the child's own faults come back, through a pipe.
std::vector<int> UnprivilegedOpenFaults(const std::vector<std::string>& coms) {
    int pipeFds[2];
    // Without a pipe no faults come back, and the caller's comparison fails.
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A child that cannot give up root's rights exits before writing anything, so the parent
        // gets an empty list rather than privileged results.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
        for (const std::string& com : coms) {
            const int fault = OpenFault(com);
            // Each fault goes over as one raw int, in the order of coms.
            [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &fault, sizeof fault);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::vector<int> faults;
    int fault = 0;
    // Reading stops at end of file or at a short read, so only whole faults are kept.
    while (::read(pipeFds[0], &fault, sizeof fault) == sizeof fault)
        faults.push_back(fault);
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    return faults;
}

} // namespace

// Why a COM name did not open comes from the open itself, so that the search can tell the
// operator what to do about it.
TEST(SerialTty, AnOpenThatFailsTellsWhy) {
    TDeviceRoot root;
    // Reachable for a user without privileges, as /dev is.
    std::filesystem::permissions(root.Root(), std::filesystem::perms(0755));
    TPty held, foreign, locked, unheld, barred, flagged;
    const std::string file = (root.Root() / "plain.bin").string();
    fakedev::WriteText(file, "x");
    root.Link("COM1", held.SlavePath());
    root.Link("COM2", foreign.SlavePath());
    root.Link("COM3", locked.SlavePath());
    root.Link("COM4", unheld.SlavePath());
    root.Link("COM6", file);
    // COM7 points at a path that does not exist.
    root.Link("COM7", (root.Root() / "gone").string());
    root.Link("COM8", "/dev/null");
    root.Link("COM9", root.Root().string());
    root.Link("COM10", barred.SlavePath());
    root.Link("COM11", flagged.SlavePath());
    const int own = OpenComTty("COM1"); // flock and the exclusive flag
    ASSERT_GT(own, 0);
    fakedev::TForeignOpen other(foreign.SlavePath()); // plainly, in another process
    // COM3's tty is opened directly and flock-ed, so it is busy without the exclusive flag.
    const int lockedFd = ::open(locked.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_EQ(::flock(lockedFd, LOCK_EX | LOCK_NB), 0);
    // A missing link, or a link to a missing path, a file or a folder, reads as ENOENT. A
    // character device that is no tty reads as ENOTTY, a name that is not a COM name as EINVAL,
    // and each kind of hold as EBUSY; a free tty gives 0.
    const struct {
        const char* com;
        int fault;
    } cases[] = {
        {"COM1", EBUSY},  {"COM2", EBUSY},   {"COM3", EBUSY},  {"COM4", 0},
        {"COM5", ENOENT}, {"COM6", ENOENT},  {"COM7", ENOENT}, {"COM8", ENOTTY},
        {"COM9", ENOENT}, {"COM3 ", EINVAL}, {"", EINVAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenFault(c.com), c.fault) << "'" << c.com << "'";
    // Without privileges: a tty whose permissions keep the user out, and one that another open
    // holds with the exclusive flag, which only the kernel's open sees (no other user's
    // process can be looked into).
    ASSERT_EQ(::chmod(barred.SlavePath().c_str(), 0), 0);
    // Read and write for everyone lets the child get past the permission check, so its EBUSY comes
    // from the exclusive flag that OpenComTty sets below.
    ASSERT_EQ(::chmod(flagged.SlavePath().c_str(), 0666), 0);
    int flaggedFd = OpenComTty("COM11");
    ASSERT_GT(flaggedFd, 0);
    EXPECT_EQ(UnprivilegedOpenFaults({"COM10", "COM11"}), (std::vector<int>{EACCES, EBUSY}));
    // Every hold is let go before the ptys and the fake root are destroyed at the end of the
    // scope.
    CloseComTty(flaggedFd);
    ::close(lockedFd);
    CloseComTty(own);
}

using fakedev::TOpenWatch;

TEST(SerialTty, AComLinkToAnythingButACharacterDeviceIsNeverOpened) {
    TDeviceRoot root;
    const std::string file = (root.Root() / "plain.bin").string();
    const std::string fifo = (root.Root() / "line.fifo").string();
    fakedev::WriteText(file, "x");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    root.Link("COM4", file);
    root.Link("COM5", fifo);
    // COM6 links to the root folder itself; it is checked for refusal but not watched.
    root.Link("COM6", root.Root().string());
    // Each watched target is tried through all three names, so an open of it through any link
    // would be counted.
    for (const std::string& target : {file, fifo}) {
        TOpenWatch watch(target);
        for (const char* com : {"COM4", "COM5", "COM6"}) {
            EXPECT_FALSE(ExclusiveOpenTest(com)) << com;
            EXPECT_EQ(OpenComTty(com), -1) << com;
        }
        EXPECT_EQ(watch.Opens(), 0) << target;
    }
}

namespace {

// Two FTDI adapters, a CP210x, a CDC-ACM device, a built-in UART and a Bluetooth link, each behind
// a pty, linked as COM3, COM12, COM4, COM7, COM1 and COM9; and a tty without a COM link.
struct TFakeMachine {
    TDeviceRoot root;
    TPty ftdi, ftdi2, silabs, acm, uart, rfcomm, unlinked;
    TFakeMachine() {
        root.MakeSysTree();
        // The arguments after the device number are the vendor id, the product id, the product
        // text and the driver; the expectations below show how each is used.
        root.AddUsbTty("ttyUSB0", ftdi.SlaveDevice(), "0403", "6001", "FT232R USB UART", "ftdi_sio");
        // An empty product text leaves the friendly name to the description, as COM12 shows.
        root.AddUsbTty("ttyUSB1", ftdi2.SlaveDevice(), "0403", "6015", "", "ftdi_sio");
        root.AddUsbTty("ttyUSB2", silabs.SlaveDevice(), "10c4", "ea60", "CP2102 USB to UART Bridge",
                       "cp210x");
        // The optional last text becomes the port's description in place of USB Serial Device.
        root.AddUsbTty("ttyACM0", acm.SlaveDevice(), "2341", "0043", "Arduino Uno", "cdc_acm", "CDC Data");
        root.AddPlainTty("ttyS0", uart.SlaveDevice(), "serial8250");
        // rfcomm0 has no driver and comes out described as a Bluetooth serial port.
        root.AddPlainTty("rfcomm0", rfcomm.SlaveDevice(), "");
        // ttyS1 gets no COM link and must not be listed.
        root.AddPlainTty("ttyS1", unlinked.SlaveDevice(), "serial8250");
        root.Link("COM3", ftdi.SlavePath());
        root.Link("COM12", ftdi2.SlavePath());
        root.Link("COM4", silabs.SlavePath());
        root.Link("COM7", acm.SlavePath());
        root.Link("COM1", uart.SlavePath());
        root.Link("COM9", rfcomm.SlavePath());
    }
};

} // namespace

TEST(ComPortEnum, ListsEveryTtyWithAComLinkInComNumberOrderWithItsProperties) {
    TFakeMachine m;
    // PresentComPorts' result tests false only when the tty class tree is missing, as a later test
    // shows.
    const auto nodes = PresentComPorts();
    ASSERT_TRUE(nodes);
    std::vector<std::string> names;
    for (const auto& n : *nodes)
        names.push_back(n.PortName + "=" + n.TtyName);
    // The order is by COM number, not by text: COM12 comes after COM9, where string order would
    // put it between COM1 and COM3.
    EXPECT_EQ(names, (std::vector<std::string>{"COM1=ttyS0", "COM3=ttyUSB0", "COM4=ttyUSB2", "COM7=ttyACM0",
                                               "COM9=rfcomm0", "COM12=ttyUSB1"}));
    struct Want {
        const char* friendly;
        const char* desc;
        const char* hwid;
    };
    // A friendly name is the product text or, failing that, the description, followed by the COM
    // name in parentheses. The lower-case ids appear upper-cased in the hardware id, and ports
    // without USB ids have an empty one.
    const std::vector<Want> want{
        {"Serial Port (COM1)", "Serial Port", ""},
        {"FT232R USB UART (COM3)", "USB Serial Device", "USB\\VID_0403&PID_6001"},
        {"CP2102 USB to UART Bridge (COM4)", "USB Serial Device", "USB\\VID_10C4&PID_EA60"},
        {"Arduino Uno (COM7)", "CDC Data", "USB\\VID_2341&PID_0043"},
        {"Bluetooth Serial Port (COM9)", "Bluetooth Serial Port", ""},
        {"USB Serial Device (COM12)", "USB Serial Device", "USB\\VID_0403&PID_6015"},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        // ReadComPortDevice reads each node's properties apart from the listing itself.
        const TComPortDevice d = ReadComPortDevice((*nodes)[i]);
        EXPECT_EQ(d.FriendlyName, want[i].friendly);
        EXPECT_EQ(d.DeviceDesc, want[i].desc);
        EXPECT_EQ(d.HardwareId, want[i].hwid);
        EXPECT_EQ(d.PortName, (*nodes)[i].PortName);
    }
}

TEST(ComPortEnum, TheSerialDeviceMapNamesEachPortAfterItsDriver) {
    TFakeMachine m;
    TPty wch;
    // ch341-uart, a driver outside the named set, gives the port a name made from the driver
    // itself plus index 0.
    m.root.AddUsbTty("ttyUSB3", wch.SlaveDevice(), "1a86", "7523", "USB Serial", "ch341-uart");
    m.root.Link("COM20", wch.SlavePath());
    TPty uart2;
    // A port on the serial base driver is counted together with the serial8250 ones, so COM1 is
    // Serial0 and COM2 is Serial1.
    m.root.AddSerialBaseTty("ttyS2", uart2.SlaveDevice(), "serial");
    m.root.Link("COM2", uart2.SlavePath());
    const auto map = SerialDeviceMap();
    ASSERT_TRUE(map);
    std::vector<std::string> entries;
    for (const auto& e : *map)
        entries.push_back(e.ValueName + "=" + e.Port);
    // Indexes run per name in COM order, so the FTDI ports on COM3 and COM12 become VCP0 and VCP1.
    EXPECT_EQ(entries, (std::vector<std::string>{"\\Device\\Serial0=COM1", "\\Device\\Serial1=COM2",
                                                 "\\Device\\VCP0=COM3", "\\Device\\Silabser0=COM4",
                                                 "\\Device\\USBSER000=COM7", "\\Device\\BthModem0=COM9",
                                                 "\\Device\\VCP1=COM12", "\\Device\\ch341-uart0=COM20"}));
}

TEST(ComPortEnum, WithoutATtyClassTreeNeitherListIsAvailable) {
    TDeviceRoot root;
    // Without a sys tree both results test false, unlike a list that is present but empty.
    EXPECT_FALSE(PresentComPorts());
    EXPECT_FALSE(SerialDeviceMap());
}

TEST(ComPortEnum, ADeviceTreeThatCannotBeFollowedRaisesForThatPortOnly) {
    TDeviceRoot root;
    TPty good, bad;
    root.MakeSysTree();
    root.AddUsbTty("ttyUSB0", good.SlaveDevice(), "0403", "6001", "FT232R USB UART", "ftdi_sio");
    // AddBrokenTty builds a tty whose device tree cannot be followed.
    root.AddBrokenTty("ttyUSB1", bad.SlaveDevice());
    root.Link("COM3", good.SlavePath());
    root.Link("COM4", bad.SlavePath());
    const auto nodes = PresentComPorts();
    ASSERT_TRUE(nodes);
    // The broken port is still listed, and its failure shows only when its properties are read.
    ASSERT_EQ(nodes->size(), 2u);
    EXPECT_EQ(ReadComPortDevice((*nodes)[0]).HardwareId, "USB\\VID_0403&PID_6001");
    // The filesystem_error reaches the caller, and the read of the good port before it is
    // unaffected.
    EXPECT_THROW(ReadComPortDevice((*nodes)[1]), std::filesystem::filesystem_error);
}

// Only a tty is ever opened: a COM link to any other character device (a memory device, a
// watchdog, whose open alone starts it) is refused before any open, whatever sys/dev/char says of
// it or whether it says anything. A pty slave, which the kernel lists nowhere in sys/dev/char, is a
// tty by its device number.
TEST(SerialTty, OnlyATtyIsEverOpened) {
    TDeviceRoot root;
    TPty pty, listed, misnamed;
    root.Link("COM3", pty.SlavePath());
    root.Link("COM4", "/dev/zero");
    root.Link("COM5", "/dev/null");
    root.Link("COM7", listed.SlavePath());
    root.Link("COM8", misnamed.SlavePath());
    // A node of its own for the memory device, so that only our opens of it are counted.
    const std::string node = (root.Root() / "zero").string();
    // mknod may fail without privileges. COM6 is then never linked, its checks still expect
    // refusal, and no opens are watched.
    const bool ownNode = ::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    if (ownNode) root.Link("COM6", node);
    const std::string devices[] = {"COM4", "COM5", "COM6"};
    // The second pass adds sys/dev/char entries that stay in place, and the first pass shows that
    // the refusal does not depend on them.
    for (const bool sysTree : {false, true}) {
        SCOPED_TRACE(sysTree ? "sys/dev/char names the class" : "no sys/dev/char entry");
        if (sysTree) {
            root.AddCharClass(makedev(1, 5), "mem", "zero");
            root.AddCharClass(makedev(1, 3), "mem", "null");
            // A pty listed in the tty class opens in both passes.
            root.AddCharClass(listed.SlaveDevice(), "tty", "pts7");
            // A pty listed under another class is refused once that entry exists, though its
            // device number alone makes it a tty in the first pass.
            root.AddCharClass(misnamed.SlaveDevice(), "watchdog", "watchdog0");
        }
        std::unique_ptr<TOpenWatch> watch;
        if (ownNode) watch = std::make_unique<TOpenWatch>(node);
        for (const std::string& com : devices) {
            EXPECT_FALSE(ExclusiveOpenTest(com)) << com;
            EXPECT_EQ(OpenComTty(com), -1) << com;
        }
        if (watch) {
            EXPECT_EQ(watch->Opens(), 0) << "never opened";
        }
        for (const char* com : {"COM3", "COM7"}) {
            EXPECT_TRUE(ExclusiveOpenTest(com)) << com;
            const int fd = OpenComTty(com);
            EXPECT_GT(fd, 0) << com;
            CloseComTty(fd);
        }
        EXPECT_EQ(ExclusiveOpenTest("COM8"), !sysTree) << "sys/dev/char decides where it speaks";
    }
}
