// EnumComPorts over a fake device root: which ports are listed, what their records hold, and the
// caller's array and count.
#include "PortListKit.h"
#include "SerialTty.h"

using namespace portlist_test;

namespace {

// Adds a mix of ports and a checked listing to PortListTest's fake root and loaded library.
class EnumComPorts : public PortListTest {
  protected:
    // FTDI, Silicon Labs, WCH and Prolific adapters, and a built-in UART.
    void AddMixedPorts() {
        AddUsb(3, "0403", "6001", "FT232R USB UART");
        AddUsb(4, "10c4", "ea60", "CP2102 USB to UART Bridge Controller");
        AddUsb(5, "1a86", "7523", "USB Serial");
        AddUsb(6, "067b", "2303", "USB-Serial Controller");
        AddBuiltIn(1);
    }
    // Calls Enum with maxCount records and a count of -1. It checks that the records past the
    // returned count are zeroed and that nothing past maxCount was written, then returns the
    // listed port names.
    std::vector<std::string> Listed(int maxCount = 8) {
        TRecords recs(maxCount);
        int32_t count = -1;
        EXPECT_EQ(lib.Enum(recs.Data(), maxCount, &count), tlOk);
        EXPECT_TRUE(recs.ZeroFrom(static_cast<size_t>(count), static_cast<size_t>(maxCount)));
        EXPECT_TRUE(recs.UntouchedFrom(static_cast<size_t>(maxCount)));
        return recs.Ports(count);
    }
};

using Names = std::vector<std::string>;

// Of the four USB adapters, the default filter leaves out VID 067b on COM6, and the built-in COM1
// has no USB ids.
TEST_F(EnumComPorts, AFreshlyLoadedLibraryListsFtdiSiliconLabsAndWchAdaptersOnly) {
    AddMixedPorts();
    EXPECT_EQ(Listed(), (Names{"COM3", "COM4", "COM5"}));
}

TEST_F(EnumComPorts, TheVidFilterAcceptsWhatTheCallerSets) {
    struct Case {
        const char* what;
        uint8_t enable;
        const char* filter;
        Names listed;
    };
    const Names allUsb{"COM3", "COM4", "COM5", "COM6"};
    // The filter text is split at ';' and blanks into VID items that are compared without case,
    // and quotes around an item are dropped. A text with no items matches nothing, while a null or
    // empty text lets every USB port through.
    const std::vector<Case> cases{
        {"filter off", 0, "0403", allUsb},
        {"null filter", 1, nullptr, allUsb},
        {"empty filter", 1, "", allUsb},
        {"lower-case digits match as upper case", 1, "1a86", {"COM5"}},
        {"a VID:PID item matches nothing", 1, "0403:6001", {}},
        {"items split at ';' and blanks", 1, " 067b;\t10C4 ", {"COM4", "COM6"}},
        {"a text without items matches nothing", 1, " ; ;", {}},
        {"quoted item", 1, "\"0403\"", {"COM3"}},
    };
    AddMixedPorts();
    for (const Case& c : cases) {
        EXPECT_EQ(lib.SetFilter(c.enable, c.filter), tlOk) << c.what;
        EXPECT_EQ(Listed(), c.listed) << c.what;
        // The second call shows that the filter set by SetFilter stays in force until it is set
        // again.
        EXPECT_EQ(Listed(), c.listed) << c.what << " (holds for later calls)";
    }
}

TEST_F(EnumComPorts, APortWithoutUsbIdsIsNeverListed) {
    AddBuiltIn(1);
    AddUsb(2, "0403", "6001", "FT232R USB UART");
    lib.SetFilter(0, nullptr);
    // Even with the filter off, COM1, a built-in port, is left out.
    EXPECT_EQ(Listed(), Names{"COM2"});
}

TEST_F(EnumComPorts, BluetoothPortsAreSkippedWhateverTheirVid) {
    // Both the product text and the description are searched for Bluetooth words, in either case,
    // so only COM5 remains.
    AddUsb(2, "0403", "6001", "CSR bluetooth Dongle");
    AddUsb(3, "0403", "6002", "\xE8\x93\x9D\xE7\x89\x99 Adapter"); // the Chinese word for Bluetooth
    AddUsb(4, "0403", "6003", "Dongle", "Bluetooth SPP");          // in the description
    AddUsb(5, "0403", "6004", "FT232R USB UART");
    EXPECT_EQ(Listed(), Names{"COM5"});
}

TEST_F(EnumComPorts, APortInUseIsNotListed) {
    AddUsb(3, "0403", "6001", "FT232R USB UART");
    AddUsb(4, "0403", "6001", "FT232R USB UART");
    AddUsb(5, "0403", "6001", "FT232R USB UART");
    // COM3 is held through OpenComTty in this process and COM5 by a plain open in another one, so
    // both drop out of the list until released.
    const int held = platform::OpenComTty("COM3");
    ASSERT_GE(held, 0);
    auto elsewhere = std::make_unique<fakedev::TForeignOpen>(fs::read_symlink(root.Root() / "dev/COM5"));
    EXPECT_EQ(Listed(), Names{"COM4"}) << "COM5 is open in another process without a lock";
    platform::CloseComTty(held);
    elsewhere.reset();
    EXPECT_EQ(Listed(), (Names{"COM3", "COM4", "COM5"}));
}

TEST_F(EnumComPorts, APortTheCallerHoldsOpenWithoutALockIsInUse) {
    AddUsb(3, "0403", "6001", "FT232R USB UART");
    AddUsb(4, "0403", "6001", "FT232R USB UART");
    // A plain open of the tty by the calling process, with no lock or exclusive flag, also makes
    // COM4 count as in use.
    const int fd = ::open(fs::read_symlink(root.Root() / "dev/COM4").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Listed(), Names{"COM3"});
    ::close(fd);
    EXPECT_EQ(Listed(), (Names{"COM3", "COM4"}));
}

TEST_F(EnumComPorts, AProductTextHoldingComStillGivesThePortItsComName) {
    AddUsb(3, "0403", "6001", "ZQ Programmer Comm Port");
    AddUsb(4, "1a86", "7523", "USB Composite Device");
    AddUsb(5, "10c4", "ea60", "Communications Port");
    // Words like Comm or Communications in the product text do not change the port name taken from
    // the link.
    EXPECT_EQ(Listed(), (Names{"COM3", "COM4", "COM5"}));
}

TEST_F(EnumComPorts, MorePortsThanRecordsFillExactlyTheRecordsGiven) {
    AddMixedPorts();
    lib.SetFilter(0, nullptr);
    // With records for fewer ports than are present, the first ports in COM order fill them.
    EXPECT_EQ(Listed(2), (Names{"COM3", "COM4"}));
    EXPECT_EQ(Listed(1), Names{"COM3"});
}

TEST_F(EnumComPorts, ARecordHoldsThePortsTextsWithZeroTails) {
    AddUsb(7, "10c4", "ea60", "CP2102 USB to UART Bridge Controller");
    TRecords recs(2);
    int32_t count = -1;
    ASSERT_EQ(lib.Enum(recs.Data(), 2, &count), tlOk);
    ASSERT_EQ(count, 1);
    // The expected record has the VID and PID upper-cased, a vendor name for the VID, and the
    // hardware id built from them, and the unused second record must stay all zeros.
    EXPECT_TRUE(
        SameRecord(recs.items[0], ExpectedRecord("COM7", "CP2102 USB to UART Bridge Controller (COM7)",
                                                 "10C4", "EA60", "Silicon Labs", "USB\\VID_10C4&PID_EA60")));
    EXPECT_TRUE(recs.ZeroFrom(1, 2));
}

TEST_F(EnumComPorts, ALongFriendlyNameIsCutToItsField) {
    const std::string product(300, 'x');
    AddUsb(3, "0403", "6001", product);
    TRecords recs(1);
    int32_t count = -1;
    ASSERT_EQ(lib.Enum(recs.Data(), 1, &count), tlOk);
    ASSERT_EQ(count, 1);
    // 300 bytes of product text leave 255 in FriendlyName, the longest text its field keeps.
    EXPECT_EQ(std::string(recs.items[0].FriendlyName), std::string(255, 'x'));
    EXPECT_TRUE(recs.UntouchedFrom(1));
}

TEST_F(EnumComPorts, ALongNameIsCutBetweenCharactersNeverInsideOne) {
    struct Case {
        const char* what;
        std::string product, kept;
    };
    auto times = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    };
    // Traced against the 255-byte limit: 150 two-byte characters are 300 bytes, and 127 of them
    // fit in 254. 1 + 85*3 = 256 overflows, so 84 three-byte characters stay in 253 bytes. 3 +
    // 63*4 = 255 fills the field exactly.
    const std::vector<Case> cases{
        {"two-byte characters, the cut in the middle of one", times("\xC3\xA9", 150), times("\xC3\xA9", 127)},
        {"three-byte characters, the cut after a lead byte", "x" + times("\xE4\xB8\xAD", 100),
         "x" + times("\xE4\xB8\xAD", 84)},
        {"four-byte characters, the cut on a boundary", "abc" + times("\xF0\x9F\x94\x8C", 70),
         "abc" + times("\xF0\x9F\x94\x8C", 63)},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        AddUsb(3 + static_cast<int>(i), "0403", "6001", cases[i].product);
    const int n = static_cast<int>(cases.size());
    TRecords recs(n);
    int32_t count = -1;
    ASSERT_EQ(lib.Enum(recs.Data(), n, &count), tlOk);
    ASSERT_EQ(count, n);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const TComPortInfo& rec = recs.items[i];
        EXPECT_EQ(std::string(rec.FriendlyName), c.kept) << c.what;
        const size_t len = c.kept.size();
        // Every byte after the kept text, up to the end of the field, must be zero, so no lead
        // byte of a cut character is left behind.
        EXPECT_EQ(std::string(rec.FriendlyName + len, sizeof rec.FriendlyName - len),
                  std::string(sizeof rec.FriendlyName - len, '\0'))
            << c.what << ": zeros after the text";
    }
}

TEST_F(EnumComPorts, ADeviceTreeThatCannotBeFollowedHidesOnlyThatPort) {
    fakedev::TPty broken;
    // The broken tty is linked as COM2, yet COM3 is still listed, so one broken device tree does
    // not fail Enum.
    root.Link("COM2", broken.SlavePath());
    root.AddBrokenTty("ttyUSB2", broken.SlaveDevice());
    AddUsb(3, "0403", "6001", "FT232R USB UART");
    EXPECT_EQ(Listed(), Names{"COM3"});
}

TEST_F(EnumComPorts, WithoutADeviceListTheArrayIsZeroedAndTheCountKept) {
    // Removing the sys tree makes the whole listing fail: Enum returns tlEnumFailed, keeps the
    // count as it was and zeroes all three records.
    fs::remove_all(root.Root() / "sys");
    TRecords recs(3);
    int32_t count = 77;
    EXPECT_EQ(lib.Enum(recs.Data(), 3, &count), tlEnumFailed);
    EXPECT_EQ(count, 77);
    EXPECT_TRUE(recs.ZeroFrom(0, 3));
    EXPECT_TRUE(recs.UntouchedFrom(3));
}

TEST_F(EnumComPorts, NothingPresentIsSuccessWithNoRecords) {
    // With no ports the call still succeeds, and Listed sees a count of zero with every record
    // zeroed.
    EXPECT_EQ(Listed(), Names{});
}

} // namespace
