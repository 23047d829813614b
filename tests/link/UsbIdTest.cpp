/*
 * Tests the text helpers used to recognise serial ports: VID/PID parsing from hardware IDs, vendor
 * names by VID, the VID/PID filter and its list settings, Bluetooth detection, and COM names taken
 * from friendly names. Each test feeds literal strings and checks the results.
 */
#include <gtest/gtest.h>

#include "UsbId.h"

TEST(UsbId, VidAndPidAreTheFourCharactersAfterTheirKeysAsWritten) {
    struct Case {
        const char* hwid;
        const char* vid;
        const char* pid;
        bool both;
    };
    for (const Case& c : {Case{"USB\\VID_0403&PID_6001", "0403", "6001", true},
                          Case{"usb\\vid_10c4&pid_ea60&rev_0100", "10c4", "ea60", true},
                          Case{"FTDIBUS\\COMPORT&VID_0403&PID_6015", "0403", "6015", true},
                          Case{"ACPI\\PNP0501", "", "", false}, Case{"USB\\VID_04", "04", "", false},
                          Case{"", "", "", false}}) {
        std::string vid = "x", pid = "x";
        // Keys are found in any case, and the four characters after them are kept as written. A
        // short ID yields the characters that exist and false, and an absent key empties the
        // output, replacing the preset 'x'.
        EXPECT_EQ(ParseVidPid(c.hwid, vid, pid), c.both) << c.hwid;
        EXPECT_EQ(vid, c.vid) << c.hwid;
        EXPECT_EQ(pid, c.pid) << c.hwid;
    }
}

TEST(UsbId, VendorNamesComeFromTheTableWhateverTheCase) {
    struct Case {
        const char* vid;
        const char* name;
    };
    for (const Case& c :
         {Case{"0403", "FTDI"}, Case{"10c4", "Silicon Labs"}, Case{"1A86", "WCH (CH340/CH341)"},
          Case{"067b", "Prolific (PL2303)"}, Case{"2341", "Arduino"}, Case{"16C0", "Van Ooijen"},
          Case{"0483", "STMicroelectronics"}, Case{"03eb", "Atmel"}, Case{"1FC9", "NXP"},
          Case{"FFFF", "Unknown"}, Case{"", "Unknown"}}) {
        std::string name;
        // The lookup ignores the case of the VID. An unlisted or empty VID gives 'Unknown'.
        VendorNameOfVid(c.vid, name);
        EXPECT_EQ(name, c.name) << c.vid;
    }
}

TEST(UsbId, TheFilterPassesListedVendorsAndLetsAPairListDecideAlone) {
    // The filter holds an enabled flag first, then the VID list, the PID list and the VID:PID pair
    // list.
    const TUsbFilter app{1, "0403;10C4;1A86", "", ""};
    struct Case {
        TUsbFilter filter;
        const char* vid;
        const char* pid;
        bool pass;
    };
    // A disabled filter, or one with all lists empty, passes any port. When both a VID list and a
    // PID list are set, both must match. A non-empty pair list decides alone, so 10C4:EA60 passes
    // although the VID list holds only 0403, and 0403:6001 fails although 0403 is listed. A pair
    // item without a colon did not match 0403:6001. Blanks split items, a quoted item with a blank
    // stays one item, and matching ignores case.
    const Case cases[] = {
        {app, "0403", "6001", true},
        {app, "10c4", "ea60", true},
        {app, "067B", "2303", false},
        {app, "", "", false},
        {{0, "0403", "", ""}, "067B", "2303", true},
        {{1, "", "", ""}, "067B", "2303", true},
        {{1, "0403", "6001;6015", ""}, "0403", "6015", true},
        {{1, "0403", "6001", ""}, "0403", "6015", false},
        {{1, "", "6001", ""}, "1A86", "6001", true},
        {{1, "0403", "", "10c4:ea60"}, "10C4", "EA60", true},
        {{1, "0403", "", "10C4:EA60"}, "0403", "6001", false},
        {{1, "", "", "0403"}, "0403", "6001", false},
        {{1, " 0403 \t10c4 ", "", ""}, "10C4", "1", true},
        {{1, "\"04 03\";10C4", "", ""}, "0403", "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchVidPidFilter(c.filter, c.vid, c.pid), c.pass)
            << c.filter.UsbVidFilter << "|" << c.filter.UsbPidFilter << "|" << c.filter.UsbVidPidFilter << " "
            << c.vid << ":" << c.pid;
}

TEST(UsbId, ListSettingsSplitAtSemicolonsAndBlanksButKeepQuotedItemsWhole) {
    // Semicolons, spaces and tabs all separate items, and empty items are dropped. Quotes keep a
    // blank inside an item and are removed from the result.
    EXPECT_EQ(SplitListSetting("A;B  C;;\t D"), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(SplitListSetting("\"A B\";C"), (std::vector<std::string>{"A B", "C"}));
    EXPECT_TRUE(SplitListSetting(" ; ").empty());
}

TEST(UsbId, BluetoothPortsAreKnownByHardwareIdOrByName) {
    // The BTHENUM prefix in any case, or 'Bluetooth' in any case in the friendly name or the
    // description, marks a Bluetooth port. The escaped non-ASCII name also counts.
    EXPECT_TRUE(IsBluetoothPort("BTHENUM\\BTHMODEM_X", "", ""));
    EXPECT_TRUE(IsBluetoothPort("bthenum\\btsamplespp", "", ""));
    EXPECT_TRUE(IsBluetoothPort("", "Standard Serial over Bluetooth link (COM8)", ""));
    EXPECT_TRUE(IsBluetoothPort("", "", "bluetooth serial port"));
    EXPECT_TRUE(IsBluetoothPort("", "\xE8\x93\x9D\xE7\x89\x99\xE4\xB8\xB2\xE5\x8F\xA3 (COM8)", ""));
    EXPECT_FALSE(IsBluetoothPort("USB\\VID_0403&PID_6001", "USB Serial Port (COM3)", "USB Serial Port"));
}

TEST(UsbId, ThePortNameOfAFriendlyNameIsComAndTheDigitsBehindItsLastParenthesis) {
    struct Case {
        const char* friendly;
        const char* port;
    };
    // The name comes from the last parenthesis, keeps its case and is cut to 20 characters, COM
    // plus 17 digits. A parenthesis with no digits gives bare COM, and text without a parenthesis
    // gives nothing.
    for (const Case& c :
         {Case{"USB Serial Port (COM7)", "COM7"}, Case{"FT232R USB UART (COM12)", "COM12"},
          Case{"Communications Port (COM1)", "COM1"}, Case{"ZQ Programmer Comm Port (COM5)", "COM5"},
          Case{"USB Composite Device (COM9)", "COM9"}, Case{"Port (COM3) on hub (COM4)", "COM4"},
          Case{"x (com33)", "com33"}, Case{"(COM123456789012345678901)", "COM12345678901234567"},
          Case{"(COM)", "COM"}, Case{"COM7", ""}, Case{"USB Device", ""}, Case{"", ""}})
        EXPECT_EQ(PortNameOfFriendlyName(c.friendly), c.port) << c.friendly;
}

TEST(UsbId, TextRulesTouchOnlyAsciiLettersAndBlanksOrControls) {
    // Only ASCII letters change case, and the two-byte non-ASCII sequence passes unchanged.
    // Trimming removes blanks and control characters from both ends, so a lone \x01 between spaces
    // leaves nothing.
    EXPECT_EQ(UpperAscii("com3\xC3\xA9z"), "COM3\xC3\xA9Z");
    EXPECT_EQ(TrimText("\t COM3 \r\n"), "COM3");
    EXPECT_EQ(TrimText(" \x01 "), "");
}
