// The main window's object-file commands, with the file dialogs answered.
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ChipChoice.h"
#include "ChoosePart.h"
#include "ConfigSN.h"
#include "Crc16.h"
#include "DefFlags.h"
#include "FM33xChipSet.h"
#include "HdlPrjRdWtRT.h"
#include "MainWindowFixture.h"
#include "ParseFilVyr.h"
#include "SetOfsAddr.h"
#include "StrFmt.h"

namespace {

// One Intel HEX data record, written independently of the program's writer.
std::string HexRecord(uint16_t adr, const std::vector<uint8_t>& data, uint8_t type = 0) {
    // The checksum starts from the byte count, both address bytes and the type, then adds each
    // data byte. The record ends in its two's complement, so all of its bytes sum to zero modulo
    // 256. Example: one byte 0xA5 at address 0 gives 0x01 + 0xA5 = 0xA6, written as 5A.
    uint8_t sum = static_cast<uint8_t>(data.size() + (adr >> 8) + (adr & 0xFF) + type);
    char head[16];
    // The head is the start code, byte count, 16-bit address and record type, for example
    // ":01000000" for one data byte at address 0.
    std::snprintf(head, sizeof head, ":%02X%04X%02X", static_cast<unsigned>(data.size()), adr, type);
    std::string line = head;
    for (uint8_t b : data) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", b);
        line += pair;
        sum = static_cast<uint8_t>(sum + b);
    }
    char tail[3];
    std::snprintf(tail, sizeof tail, "%02X", static_cast<uint8_t>(-sum));
    return line + tail + "\r\n";
}

// A type-4 record sets the upper 16 bits of the address for the data records after it. For
// example, 0x0800 moves them to 0x08000000 and 0xA000 to 0xA0000000.
std::string HexExtLinear(uint16_t upper) {
    return HexRecord(0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}, 4);
}

// Returns n bytes counting up from "from" and wrapping past 0xFF. Ramp(16, 1) gives 1 to 16, whose
// sum is 136 = 0x88.
std::vector<uint8_t> Ramp(size_t n, uint8_t from) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(from + i);
    return v;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class FileCommands : public MainWindow {
  protected:
    // Starts in US English so that boxes and status texts compare with English strings. It then
    // picks the part and writes its name into the name field.
    TQuorinVyrPrg& StartWithChip(const std::string& part) {
        TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
        ChoosePart(part);
        w.MCUNameEdit->SetText(part); // read-only: only code writes the name
        dialogs.Messages.clear();     // the start-up's missing-firmware box
        return w;
    }

    // Writes content byte for byte into the fixture's folder and returns the full path, ready to
    // pass to Choose.
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }

    static std::vector<uint8_t> ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The next file dialog answers with this path. The tests choose an empty path where the dialog
    // is cancelled.
    void Choose(const std::string& path) { dialogs.ChosenFile = path; }

    // Chooses an item of the data-flash view's pop-up menu as the operator does: the view's tab
    // shown, a right click on the view.
    bool ChooseOnDataFlashView(TMenuItem* item) {
        // Returns false at once if the tab cannot be shown, so a view on a hidden tab is never
        // right-clicked.
        if (!ClickTab(*window->ViewPageCtrl, window->TabSheetEEP)) return false;
        return OpenContextMenu(*window->EEPDataView) && ChooseItem(item);
    }

    // Returns only the texts of the boxes shown, in order, so a case can compare the whole
    // sequence with one vector.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages)
            texts.push_back(m.Text);
        return texts;
    }
};

TEST_F(FileCommands, OpeningAnObjectFileClearsTheImageLoadsByItsExtensionAndLogsItsRange) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    // A byte set before the open must read 0xFF afterwards, which proves that opening clears the
    // image rather than merging into it.
    FlashBuf[0x400] = 0x12;
    const std::string path = Write("app.hex", HexRecord(0x100, Ramp(16, 1)) + ":00000001FF\r\n");
    Choose(path);
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_EQ(DataLoaded, 1);
    EXPECT_EQ(FlashBuf[0x100], 1);
    EXPECT_EQ(FlashBuf[0x10F], 16);
    EXPECT_EQ(FlashBuf[0x400], 0xFF);
    EXPECT_EQ(ObjFileName, "app.hex");
    EXPECT_EQ(w.StatusBar1->PanelText(2), path);
    EXPECT_EQ(FileStartAdr, 0x100u);
    EXPECT_EQ(FileEndAdr, 0x10Fu);
    // ACC32 is the plain byte sum: 1 + 2 + … + 16 = 136, shown in the log as 0x00000088.
    EXPECT_EQ(FileAcc32, 136u);
    const auto lines = LogLines();
    EXPECT_TRUE(HasLine(lines, "> 09:05:07 File \"" + path + "\" has been loaded!"));
    EXPECT_TRUE(HasLine(lines, "> 09:05:07 Object File Start Address  = 0x00000100."));
    EXPECT_TRUE(HasLine(lines, "> 09:05:07 Object File End Address    = 0x0000010F."));
    EXPECT_TRUE(HasLine(lines, "> 09:05:07 Object File ACC32 Checksum = 0x00000088"));
    // The whole chip is the range: the chip-name change unchecked programming by file size.
    EXPECT_EQ(FlashEndAdr, 256u * 1024 - 1);
    // 262144 bytes in rows of 16 give 16384 rows, plus one more.
    EXPECT_EQ(w.HexViewer->RowCount(), 256 * 1024 / 16 + 1);
    EXPECT_EQ(w.ViewPageCtrl->ActivePageIndex(), 0);
}

TEST_F(FileCommands, TheReaderFollowsTheExtensionWhateverItsCase) {
    // Extensions are matched whatever their letter case. .s28, .a90 and a name with no extension
    // are refused even though their content is valid. The folder dir.x checks that a dot in a
    // folder name is not taken as the file's extension.
    struct {
        const char* name;
        std::string content;
        bool loaded;
    } const cases[] = {
        {"a.HeX", HexRecord(0, {0xA5}), true},
        {"a.s19", "S1040000A556\r\n", true},
        {"a.MOT", "S1040000A556\r\n", true},
        {"a.s37", "S1040000A556\r\n", true},
        {"a.srec", "S1040000A556\r\n", true},
        {"a.bin", std::string(1, '\xA5'), true},
        {"a.s28", "S1040000A556\r\n", false},
        {"a.a90", HexRecord(0, {0xA5}), false},
        {"dir.x/hexfile", HexRecord(0, {0xA5}), false},
    };
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    std::filesystem::create_directory(folder + "/dir.x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Messages.clear();
        Choose(Write(c.name, c.content));
        ClickWithMouse(w.SpdBtnOpen);
        // 0xFF is the erased value that stays when nothing is read.
        EXPECT_EQ(FlashBuf[0], c.loaded ? 0xA5 : 0xFF);
        EXPECT_EQ(DataLoaded, c.loaded ? 1 : 0);
        // A file no reader takes is refused in the readers' words.
        EXPECT_EQ(Boxes(), c.loaded ? std::vector<std::string>{}
                                    : std::vector<std::string>{"File format not matched!"});
    }
}

TEST_F(FileCommands, AFileThatFailsToLoadLeavesNoImageMarkedAsLoaded) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    // A good load comes first, so each case shows that a failing load-more clears the loaded mark
    // instead of keeping the earlier one.
    Choose(Write("good.hex", HexRecord(0, {1, 2, 3})));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(DataLoaded, 1);
    std::string badSum = HexRecord(0x10, {9, 9});
    // Flips the low bit of the last checksum digit, just before CR LF. The line stays well formed
    // but its sum is wrong: checksum DC becomes DB.
    badSum[badSum.size() - 3] ^= 1;
    const std::string noData = "No data for the chip in this file!";
    // A checksum error gives its one box even with a note line or out-of-chip data after it. Data
    // lying only outside the chip gives the out-of-chip box and then the no-data box.
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> boxes;
    } cases[] = {
        {"sum.hex", badSum, {"Parse Data Has CheckSum Error!"}},
        {"sumnote.hex", badSum + "; fixed by hand\r\n", {"Parse Data Has CheckSum Error!"}},
        {"sumout.hex", badSum + HexExtLinear(0x0800) + HexRecord(0, {1}), {"Parse Data Has CheckSum Error!"}},
        {"format.s19", "S1040000A556\r\n?bad\r\n", {"File format not matched!"}},
        {"empty.hex", "", {noData}},
        {"end.hex", ":00000001FF\r\n", {noData}},
        {"end.s19", "S0030000FC\r\nS9030000FC\r\n", {noData}},
        {"empty.bin", "", {noData}},
        {"out.hex", HexExtLinear(0x0800) + HexRecord(0, {1}), {"Address Out of Chip!", noData}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Messages.clear();
        Choose(Write(c.name, c.content));
        ClickWithMouse(w.SpdBtnLoadMore);
        EXPECT_EQ(DataLoaded, 0);
        EXPECT_EQ(Boxes(), c.boxes);
    }
    // A file that cannot be read reaches the default error report, and the image stays unmarked.
    Choose(Write("good2.hex", HexRecord(0, {1})));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(DataLoaded, 1);
    dialogs.Messages.clear();
    // A path with no file behind it.
    Choose(folder + "/missing.hex");
    ClickWithMouse(w.SpdBtnLoadMore);
    EXPECT_EQ(DataLoaded, 0);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Type, mtError);
}

TEST_F(FileCommands, AFileWithSomeDataOutOfChipLoadsWhatTheChipHoldsAfterItsWarning) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    // Two bytes lie inside the chip and one at 0x08000000, outside it. The inside bytes load, one
    // box warns, and the image still counts as loaded.
    Choose(Write("part.hex", HexRecord(0, {1, 2}) + HexExtLinear(0x0800) + HexRecord(0, {3})));
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_EQ(DataLoaded, 1);
    EXPECT_EQ(FlashBuf[1], 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Address Out of Chip!"});
}

TEST_F(FileCommands, LoadingMoreMergesOverTheImageAndKeepsTheFirstFilesBytes) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    Choose(Write("first.hex", HexRecord(0, {1, 2, 3, 4})));
    ClickWithMouse(w.SpdBtnOpen);
    Choose(Write("second.hex", HexRecord(2, {0x33})));
    ClickWithMouse(w.SpdBtnLoadMore);
    // Byte 2 takes the second file's 0x33, and bytes 0, 1 and 3 keep the first file's values. The
    // sum 10 + 0x33 still holds the overwritten 3, because 10 is 1 + 2 + 3 + 4.
    EXPECT_EQ(std::vector<uint8_t>(FlashBuf, FlashBuf + 4), (std::vector<uint8_t>{1, 2, 0x33, 4}));
    // The sum runs on over both files; the name and status bar stay the first file's.
    EXPECT_EQ(FileAcc32, 10u + 0x33);
    EXPECT_EQ(ObjFileName, "first.hex");
    EXPECT_EQ(DataLoaded, 1);
}

TEST_F(FileCommands, CommandsWithoutAChipOrWithACancelledDialogChangeNothing) {
    TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
    Choose(Write("a.hex", HexRecord(0, {1})));
    // Both menu commands refuse before any file dialog when no chip is chosen, each with one
    // information box.
    for (TMenuItem* item : {w.Execute1, w.LoadNVMData1}) {
        dialogs.Messages.clear();
        dialogs.Files.clear();
        ASSERT_TRUE(ChooseItem(item));
        EXPECT_TRUE(dialogs.Files.empty());
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text, "Please select chip type first!");
        EXPECT_EQ(dialogs.Messages[0].Type, mtInformation);
    }
    // Load more without a chip leaves the image erased.
    ClickWithMouse(w.SpdBtnLoadMore);
    EXPECT_EQ(FlashBuf[0], 0xFF);

    Choose("");
    // The flag is set directly so that the open gets past the chip check and reaches the empty
    // dialog answer.
    ChipSelected = 1;
    const int lines = w.InfoMemo->LineCount();
    ClickWithMouse(w.SpdBtnOpen);
    // An unchanged line count means nothing was loaded or reported.
    EXPECT_EQ(w.InfoMemo->LineCount(), lines);
    EXPECT_EQ(DataLoaded, 0);
    // Without data the code-flash save does nothing, not even its dialog.
    dialogs.Files.clear();
    ASSERT_TRUE(ChooseItem(w.SaveFile1));
    EXPECT_TRUE(dialogs.Files.empty());
}

TEST_F(FileCommands, OpeningAFileForAChipWithDataFlashChecksItsErase) {
    TQuorinVyrPrg& w = StartWithChip("FM33FR0510");
    Choose(Write("a.hex", HexRecord(0, {1})));
    ClickWithMouse(w.SpdBtnOpen);
    // A chip with data flash gets its data-flash erase ticked and its tab shown by the open.
    EXPECT_TRUE(w.ChkBoxErsDF->Checked());
    EXPECT_TRUE(w.TabSheetEEP->TabVisible());
}

TEST_F(FileCommands, OpeningAnObjectFileClearsTheDataFlashImageOfTheFileBefore) {
    TQuorinVyrPrg& w = StartWithChip("FM33FR0510"); // data flash from 0xA0000000
    // One code byte and two bytes at 0xA0000010, which land at index 0x10 of the data-flash image.
    Choose(Write("with-data.hex", HexRecord(0, {1}) + HexExtLinear(0xA000) + HexRecord(0x10, {0x12, 0x34})));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(EepBuf[0x10], 0x12);
    Choose(Write("code-only.hex", HexRecord(0, {2})));
    ClickWithMouse(w.SpdBtnOpen);
    // The second file has no data-flash record, so every byte of the data-flash image must be back
    // to 0xFF, and its view and program box must follow.
    EXPECT_EQ(std::count(EepBuf, EepBuf + EepSize, 0xFF), EepSize) << "no stale data-flash byte";
    EXPECT_EQ(w.EEPDataView->Cell(1, 2), "FF");
    EXPECT_FALSE(w.ChkBoxPrgDF->Checked()) << "nothing to program in the data flash";
}

TEST_F(FileCommands, DataFlashRecordsOfErasedBytesStillProgramTheDataFlash) {
    TQuorinVyrPrg& w = StartWithChip("FM33FR0510");
    ASSERT_FALSE(w.ChkBoxPrgDF->Checked());
    // Sixteen 0xFF bytes look like erased flash. Because they come from the file, they still mark
    // the data flash as loaded and tick both of its boxes.
    Choose(Write("erase-data.hex",
                 HexRecord(0, {1}) + HexExtLinear(0xA000) + HexRecord(0, std::vector<uint8_t>(16, 0xFF))));
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_EQ(EepLoaded, 1);
    EXPECT_TRUE(w.ChkBoxPrgDF->Checked()) << "the chip's data flash is erased as the file says";
    EXPECT_TRUE(w.ChkBoxErsDF->Checked());
}

TEST_F(FileCommands, OpeningAFileForAChipWithoutDataFlashHidesItsTab) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    // The tab is made visible first so that hiding it can only be the open's doing.
    w.TabSheetEEP->SetTabVisible(true);
    Choose(Write("b.hex", HexRecord(0, {1})));
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_FALSE(w.ChkBoxErsDF->Checked());
    EXPECT_FALSE(w.TabSheetEEP->TabVisible());
}

TEST_F(FileCommands, ProgrammingByFileSizeTrimsTheRangeToTheLoadedData) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
    // One byte at 0x10010 with programming by file size on. The range ends at the end of its
    // 256-byte page, 0x100FF, which gives 0x101 pages, while FlashMaxAdr keeps the real last
    // address.
    std::string text = HexExtLinear(1) + HexRecord(0x0010, {7});
    Choose(Write("far.hex", text));
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_EQ(FlashEndAdr, 0x100FFu);
    EXPECT_EQ(FlashPageCnt, 0x101);
    EXPECT_EQ(FlashMaxAdr, 0x10010u);
    EXPECT_EQ(RecalcPrgRange, 0);
}

TEST_F(FileCommands, ABinaryFileLargerThanTheChipLoadsWhatFitsAfterTheOutOfChipBox) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N"); // 256 KiB of code flash
    // A binary of any size past the chip keeps exactly the chip's 0x40000 bytes after one box. A
    // file of exactly that size shows no box.
    const struct {
        const char* name;
        size_t size;
        std::vector<std::string> boxes;
    } cases[] = {
        {"big.bin", 3 * 1024 * 1024, {"Address Out of Chip!"}},
        {"one-more.bin", 256 * 1024 + 1, {"Address Out of Chip!"}},
        {"whole.bin", 256 * 1024, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Messages.clear();
        Choose(WriteBytes(c.name, std::vector<uint8_t>(c.size, 0x01)));
        ClickWithMouse(w.SpdBtnOpen);
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(DataLoaded, 1);
        EXPECT_EQ(FileStartAdr, 0u);
        EXPECT_EQ(FileEndAdr, 0x3FFFFu) << "the last byte the chip holds";
        // 0x40000 bytes of 0x01 sum to 0x40000.
        EXPECT_EQ(FileAcc32, 0x40000u);
        EXPECT_EQ(FlashMaxAdr, 0x3FFFFu);
        EXPECT_EQ(FlashBuf[0x3FFFF], 0x01);
        EXPECT_EQ(FlashBuf[0x40000], 0xFF) << "nothing is kept behind the chip's flash";
    }
}

TEST_F(FileCommands, ALoadRefusedForItsChecksumOrFormatStaysRefusedUntilANewOpen) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    std::string badSum = HexRecord(0x10, {9, 9});
    badSum[badSum.size() - 3] ^= 1;
    const std::string good = Write("good.hex", HexRecord(0, {1, 2, 3}));
    // a.txt is refused for its extension, just as a checksum or format error is refused.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {{"sum.hex", badSum}, {"format.s19", "S1040000A556\r\n?bad\r\n"}, {"a.txt", badSum}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(Write(c.name, c.content));
        ClickWithMouse(w.SpdBtnOpen);
        ASSERT_EQ(DataLoaded, 0);
        Choose(good);
        // Load-more of a good file still fills the buffer but cannot lift the refusal.
        ClickWithMouse(w.SpdBtnLoadMore);
        EXPECT_EQ(FlashBuf[2], 3) << "the file is read";
        EXPECT_EQ(DataLoaded, 0) << "but the image it joins stays refused";
        dialogs.Messages.clear();
        // Download checks the loaded mark and refuses while it is clear.
        ClickWithMouse(w.SpdBtnDownLoad);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Please load the object file first!"});
        // The good file is still chosen, so the new open loads it and starts a fresh image.
        ClickWithMouse(w.SpdBtnOpen);
        EXPECT_EQ(DataLoaded, 1) << "a new open starts a new image";
    }
}

TEST_F(FileCommands, ARefusedDataFlashFileLeavesEveryImageAsItWas) {
    TQuorinVyrPrg& w = StartWithChip("FM33FR0510");
    Choose(Write("app.hex", HexRecord(0, {1, 2, 3}) + HexExtLinear(0xA000) + HexRecord(0, {4, 5})));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(DataLoaded, 1);
    ASSERT_EQ(EepBuf[1], 5);
    // Snapshots of all three images, compared byte for byte after each refused load.
    const std::vector<uint8_t> code(FlashBuf, FlashBuf + FlashBufSize), eep(EepBuf, EepBuf + EepBufSize),
        cfg(CfgBuf, CfgBuf + CfgBufSize);
    std::string badSum = HexRecord(0x20, {7});
    badSum[badSum.size() - 3] ^= 1;
    // Data-flash, code-flash and option-byte records, then a line that is not a record.
    const std::string records = HexExtLinear(0xA000) + HexRecord(0, {0x66, 0x77}) + HexExtLinear(0) +
                                HexRecord(0, {0x88}) + HexExtLinear(0x1FFF) + HexRecord(0xFC00, {0x99});
    // The bad record or line comes after good records of every kind. Anything written before the
    // failure would therefore show up against the snapshots.
    const struct {
        const char* name;
        std::string content, box;
    } cases[] = {
        {"sum.hex", records + HexExtLinear(0xA000) + badSum, "Parse Data Has CheckSum Error!"},
        {"format.s19", "S306000000008871\r\nS306A000000077E2\r\n?bad\r\n", "File format not matched!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Messages.clear();
        Choose(Write(c.name, c.content));
        ASSERT_TRUE(ChooseOnDataFlashView(w.LoadFileOTP));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        EXPECT_TRUE(std::equal(eep.begin(), eep.end(), EepBuf)) << "the data-flash image";
        EXPECT_TRUE(std::equal(code.begin(), code.end(), FlashBuf)) << "the code-flash image";
        EXPECT_TRUE(std::equal(cfg.begin(), cfg.end(), CfgBuf)) << "the option bytes";
        // CfgLoaded stays 0 even though an option-byte record came before the failure.
        EXPECT_EQ(CfgLoaded, 0);
        EXPECT_EQ(DataLoaded, 1);
    }
}

TEST_F(FileCommands, ADataFlashFileWithCodeRecordsRefreshesChecksumsViewsAndRange) {
    TQuorinVyrPrg& w = StartWithChip("FM33FR0510");
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
    Choose(Write("small.hex", HexRecord(0, {1, 2, 3})));
    ClickWithMouse(w.SpdBtnOpen);
    // Three bytes at address 0 already give a program range up to 0xFFF.
    ASSERT_EQ(FlashEndAdr, 0xFFFu);
    // The data-flash load also carries a code record at 0x2000.
    Choose(Write("nvm.hex",
                 HexExtLinear(0xA000) + HexRecord(0, {0x66}) + HexExtLinear(0) + HexRecord(0x2000, {0x44})));
    ASSERT_TRUE(ChooseOnDataFlashView(w.LoadFileOTP));
    EXPECT_EQ(EepBuf[0], 0x66);
    EXPECT_EQ(FlashBuf[0x2000], 0x44);
    EXPECT_EQ(FlashEndAdr, 0x20FFu) << "the program range takes the new code";
    EXPECT_EQ(FlashPageCnt, 0x21);
    EXPECT_EQ(w.HexViewer->RowCount(), 0x2100 / 16 + 1);
    // The CRC now covers 0x2100 bytes, the whole widened range, and the status bar shows the same
    // value.
    EXPECT_EQ(FlashCrc16, CalcCrc16Ccitt(FlashBuf, 0xFFFF, 0x2100));
    EXPECT_EQ(w.StatusBar1->PanelText(1), StrFmt("Code CheckSum: 0x%04X", FlashCrc16));
    EXPECT_EQ(DataLoaded, 1);
}

TEST_F(FileCommands, AProjectTicksTheCountLimitExactlyWhenItWasSavedOn) {
    // Each pass starts from a fresh window and fresh shared state, so the first pass leaves
    // nothing for the second.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "limit on" : "limit off");
        window.reset();
        ResetSharedState();
        TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
        Choose(Write("a.hex", HexRecord(0, {1})));
        ClickWithMouse(w.SpdBtnOpen);
        // The box is ticked first so that the count can be set to 500. The box is then set to the
        // state under test.
        ASSERT_TRUE(ClickChecked(*w.CheckBoxCtrl, true));
        w.SpinEditNum->SetValue(500);
        ASSERT_TRUE(ClickChecked(*w.CheckBoxCtrl, on));
        const std::string project = folder + "/count.pzq";
        Choose(project);
        ASSERT_TRUE(ChooseItem(w.SavetoProjectFile1));
        // The box and the count are changed after saving, so loading must restore both.
        ASSERT_TRUE(ClickChecked(*w.CheckBoxCtrl, !on));
        w.SpinEditNum->SetValue(7);
        Choose(project);
        ASSERT_TRUE(ChooseItem(w.LoadFromProjectFile1));
        EXPECT_EQ(w.CheckBoxCtrl->Checked(), on);
        EXPECT_EQ(w.SpinEditNum->Enabled(), on);
        EXPECT_EQ(w.SpinEditNum->Value(), 500);
        w.CollectCtrlCfg();
        // The collected count control is nonzero only with the limit on, while the limit value 500
        // is kept either way.
        EXPECT_EQ(CountCtrl, on ? 15 : 0);
        EXPECT_EQ(CountLimit, 500u);
    }
}

// A project file nobody may write is kept as it is, also for a user whom the system would let
// write it anyway (root).
TEST_F(FileCommands, SavingOverAProjectFileThatMayNotBeWrittenLeavesItAsItWas) {
    namespace fs = std::filesystem;
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    Choose(Write("a.hex", HexRecord(0, {1})));
    ClickWithMouse(w.SpdBtnOpen);
    const std::string project = folder + "/kept.pzq";
    Choose(project);
    ASSERT_TRUE(ChooseItem(w.SavetoProjectFile1));
    const std::vector<uint8_t> old = ReadBytes(project);
    ASSERT_FALSE(old.empty());
    // Read-only for everyone, yet the save into it must leave it untouched.
    fs::permissions(project, fs::perms(0444));
    Choose(Write("b.hex", HexRecord(0, {2, 3})));
    ClickWithMouse(w.SpdBtnOpen);
    dialogs.Messages.clear();
    // The lines logged so far are counted, so the later search looks only at lines this save
    // wrote.
    const size_t logged = LogLines().size();
    Choose(project);
    ASSERT_TRUE(ChooseItem(w.SavetoProjectFile1));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Type, mtError);
    EXPECT_EQ(dialogs.Messages[0].Text, "Cannot create file \"" + project + "\": Permission denied.");
    const std::vector<std::string> lines = LogLines();
    EXPECT_FALSE(HasLine({lines.begin() + static_cast<ptrdiff_t>(logged), lines.end()},
                         "> 09:05:07 Created Project File : " + project));
    EXPECT_EQ(ReadBytes(project), old);
    EXPECT_EQ(static_cast<int>(fs::status(project).permissions()), 0444);
    // No leftover file with ".~new" in its name may remain in the folder after the refused save.
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().string().find(".~new"), std::string::npos) << e.path();
    // With write permission back, the same path must now be replaced.
    fs::permissions(project, fs::perms(0644));
    ASSERT_TRUE(ChooseItem(w.SavetoProjectFile1));
    EXPECT_NE(ReadBytes(project), old) << "a file that may be written is replaced";
}

TEST_F(FileCommands, TheCodeFlashImageSavedInEachFormatLoadsBackTheSame) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
    std::string text;
    // 512 records of 16 bytes fill 0x2000 bytes. Each record's ramp starts at its own record
    // index.
    for (uint16_t a = 0; a < 0x2000; a += 16)
        text += HexRecord(a, Ramp(16, static_cast<uint8_t>(a / 16)));
    Choose(Write("src.hex", text));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(FlashEndAdr, 0x1FFFu);
    const std::vector<uint8_t> image(FlashBuf, FlashBuf + 0x2000);
    const struct {
        int filter;
        const char* name;
    } cases[] = {{1, "out.bin"}, {2, "out.hex"}, {3, "out.s19"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filter 1 writes binary, 2 Intel HEX and 3 Motorola S-records, as the case names show.
        w.SaveDialog1.FilterIndex = c.filter;
        Choose(folder + "/" + c.name);
        ASSERT_TRUE(ChooseItem(w.SaveFile1));
        // The image is erased before reloading, so matching bytes can only come from the saved
        // file.
        FillBuf(FlashBuf, sizeof FlashBuf, 0xFF);
        w.LoadObjFile(folder + "/" + c.name);
        EXPECT_EQ(std::vector<uint8_t>(FlashBuf, FlashBuf + 0x2000), image);
        // Nothing is loaded past the saved range.
        EXPECT_EQ(FlashBuf[0x2000], 0xFF);
    }
    // The binary holds exactly the 0x2000 bytes of the range.
    EXPECT_EQ(ReadBytes(folder + "/out.bin").size(), 0x2000u);
    // Another filter writes nothing.
    w.SaveDialog1.FilterIndex = 4;
    Choose(folder + "/none.bin");
    ASSERT_TRUE(ChooseItem(w.SaveFile1));
    EXPECT_FALSE(std::filesystem::exists(folder + "/none.bin"));
}

// A name typed without an extension gets the chosen filter's, so the file opens again as what it is.
TEST_F(FileCommands, ANameTypedWithoutAnExtensionGetsTheFiltersExtension) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
    Choose(Write("src.hex", HexRecord(0, Ramp(16, 3))));
    ClickWithMouse(w.SpdBtnOpen);
    // The added extension is upper case. A dot in a folder name does not count as an extension,
    // and a name with its own extension keeps it unchanged.
    const struct {
        int filter;
        const char *typed, *written;
    } cases[] = {{1, "plain", "plain.BIN"},
                 {2, "intel", "intel.HEX"},
                 {3, "motorola", "motorola.S19"},
                 {3, "dir.d/srec", "dir.d/srec.S19"},
                 {2, "named.txt", "named.txt"}};
    std::filesystem::create_directory(folder + "/dir.d");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w.SaveDialog1.FilterIndex = c.filter;
        Choose(folder + "/" + c.typed);
        ASSERT_TRUE(ChooseItem(w.SaveFile1));
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + c.written));
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(std::filesystem::exists(folder + "/" + c.typed));
        }
        if (std::string(c.typed) == c.written) continue; // its own extension: no reader takes it
        FillBuf(FlashBuf, sizeof FlashBuf, 0xFF);
        w.LoadObjFile(folder + "/" + c.written);
        // Ramp(16, 3) ends with 3 + 15 = 18 at index 15.
        EXPECT_EQ(FlashBuf[15], 18) << "loads back";
    }
}

// A chip change unloads the image: its file name and checksums leave the status bar, in the
// language shown.
TEST_F(FileCommands, AChipChangeTakesTheUnloadedFileAndItsChecksumsOffTheStatusBar) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    Choose(Write("app.hex", HexRecord(0, Ramp(16, 1))));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(DataLoaded, 1);
    ASSERT_NE(w.StatusBar1->PanelText(0), "File CheckSum: ");
    // Choosing another series unloads the image.
    ChooseChip(w, SeriesFM33FR0);
    ASSERT_EQ(DataLoaded, 0);
    EXPECT_EQ(w.StatusBar1->PanelText(0), "File CheckSum: ");
    EXPECT_EQ(w.StatusBar1->PanelText(1), "Chip CheckSum: ");
    EXPECT_EQ(w.StatusBar1->PanelText(2), "");
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(DataLoaded, 1);
    // Switching to Chinese before the next chip change shows the emptied panel in that language.
    ASSERT_TRUE(ChooseItem(w.Chinese1));
    ChooseChip(w, SeriesFM33LC0);
    EXPECT_EQ(w.StatusBar1->PanelText(0), "文件校验和：");
    EXPECT_EQ(w.StatusBar1->PanelText(2), "");
}

// A refused load leaves no image: the status bar shows no file and no checksums, as after a chip
// change.
TEST_F(FileCommands, ARefusedLoadTakesTheFileAndItsChecksumsOffTheStatusBar) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    std::string badSum = HexRecord(0x10, {9, 9});
    badSum[badSum.size() - 3] ^= 1;
    const std::string good = Write("good.hex", HexRecord(0, Ramp(16, 1)));
    const struct {
        const char* name;
        std::string content;
        // A pointer to a button member, so one table can drive commands on different buttons.
        TSpeedButton* TQuorinVyrPrg::*button;
    } cases[] = {
        {"open end.hex", ":00000001FF\r\n", &TQuorinVyrPrg::SpdBtnOpen},
        {"open out.hex", HexExtLinear(0x0800) + HexRecord(0, {1}), &TQuorinVyrPrg::SpdBtnOpen},
        {"open sum.hex", badSum, &TQuorinVyrPrg::SpdBtnOpen},
        {"open a.txt", HexRecord(0, {1}), &TQuorinVyrPrg::SpdBtnOpen},
        {"open empty.bin", "", &TQuorinVyrPrg::SpdBtnOpen},
        {"load more end.hex", ":00000001FF\r\n", &TQuorinVyrPrg::SpdBtnLoadMore},
        {"load more sum.hex", badSum, &TQuorinVyrPrg::SpdBtnLoadMore},
        {"open bad.pzq", "not a project", &TQuorinVyrPrg::SpdBtnLdPrj},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChoosePart("FM33LC046N"); // a refused project leaves no chip
        Choose(good);
        ClickWithMouse(w.SpdBtnOpen);
        ASSERT_EQ(DataLoaded, 1);
        ASSERT_EQ(w.StatusBar1->PanelText(2), good);
        // The file is named after the case text's last space, so "open end.hex" writes end.hex.
        Choose(Write(std::string(c.name).substr(std::string(c.name).rfind(' ') + 1), c.content));
        ClickWithMouse(w.*c.button);
        ASSERT_EQ(DataLoaded, 0);
        EXPECT_EQ(w.StatusBar1->PanelText(0), "File CheckSum: ");
        EXPECT_EQ(w.StatusBar1->PanelText(1), "Chip CheckSum: ");
        EXPECT_EQ(w.StatusBar1->PanelText(2), "");
    }
    // A file that cannot be read reaches the default error report and names nothing either.
    Choose(good);
    ClickWithMouse(w.SpdBtnOpen);
    Choose(folder + "/missing.hex");
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_EQ(DataLoaded, 0);
    EXPECT_EQ(w.StatusBar1->PanelText(0), "File CheckSum: ");
    EXPECT_EQ(w.StatusBar1->PanelText(2), "");
}

// A refused load shows nothing of its file, nor of the file before it, in either view.
TEST_F(FileCommands, ARefusedLoadLeavesTheViewsEmpty) {
    TQuorinVyrPrg& w = StartWithChip("FM33FR0510"); // with data flash
    std::string badSum = HexRecord(0x10, {9, 9});
    badSum[badSum.size() - 3] ^= 1;
    const std::string good = Write("good.hex", HexRecord(0, Ramp(16, 1)));
    const struct {
        const char* name;
        std::string content;
        TSpeedButton* TQuorinVyrPrg::*button;
    } cases[] = {
        {"open sum.hex", HexRecord(0, {7, 7}) + badSum, &TQuorinVyrPrg::SpdBtnOpen},
        {"open format.s19", "S1040000A556\r\n?bad\r\n", &TQuorinVyrPrg::SpdBtnOpen},
        {"open a.txt", HexRecord(0, {1}), &TQuorinVyrPrg::SpdBtnOpen},
        {"open missing.hex", "", &TQuorinVyrPrg::SpdBtnOpen},
        {"load more sum.hex", badSum, &TQuorinVyrPrg::SpdBtnLoadMore},
        {"load more missing.hex", "", &TQuorinVyrPrg::SpdBtnLoadMore},
        {"open bad.pzq", "not a project", &TQuorinVyrPrg::SpdBtnLdPrj},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChoosePart("FM33FR0510"); // a refused project leaves no chip
        Choose(good);
        ClickWithMouse(w.SpdBtnOpen);
        ASSERT_EQ(DataLoaded, 1);
        ASSERT_GT(w.HexViewer->RowCount(), 1);
        const std::string name = std::string(c.name).substr(std::string(c.name).rfind(' ') + 1);
        // The missing cases choose a path without writing any file there.
        if (name.starts_with("missing"))
            Choose(folder + "/" + name);
        else
            Choose(Write(name, c.content));
        ClickWithMouse(w.*c.button);
        ASSERT_EQ(DataLoaded, 0);
        // A row count of 1 is a view with no data rows, as the row counts elsewhere (n/16 + 1)
        // imply.
        EXPECT_EQ(w.HexViewer->RowCount(), 1);
        EXPECT_EQ(w.EEPDataView->RowCount(), 1);
    }
}

// The data flash ends where the chip's does: of a longer binary it keeps what fits.
TEST_F(FileCommands, ADataFlashBinaryLongerThanTheDataFlashKeepsWhatFitsAfterTheOutOfChipBox) {
    TQuorinVyrPrg& w = StartWithChip("FM33LR025"); // 14848 bytes of data flash
    ASSERT_EQ(EepSize, 14848);
    const struct {
        const char* name;
        size_t size;
        std::vector<std::string> boxes;
    } cases[] = {
        {"over.bin", 14848 + 8, {"Address Out of Chip!"}},
        {"whole.bin", 14848, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Messages.clear();
        // The image is erased first so the check past 14848 sees only what the load wrote.
        FillBuf(EepBuf, sizeof EepBuf, 0xFF);
        Choose(WriteBytes(c.name, Ramp(c.size, 1)));
        ASSERT_TRUE(ChooseOnDataFlashView(w.LoadFileOTP));
        EXPECT_EQ(Boxes(), c.boxes);
        // The first 14848 bytes of the ramp match for both sizes. The 8 extra bytes of over.bin
        // are dropped.
        const std::vector<uint8_t> fits = Ramp(14848, 1);
        EXPECT_EQ(std::vector<uint8_t>(EepBuf, EepBuf + 14848), fits);
        EXPECT_TRUE(std::all_of(EepBuf + 14848, EepBuf + sizeof EepBuf, [](uint8_t b) { return b == 0xFF; }))
            << "nothing is kept behind the chip's data flash";
    }
}

TEST_F(FileCommands, TheDataFlashImageSavedInEachFormatLoadsBackIntoTheDataFlash) {
    TQuorinVyrPrg& w = StartWithChip("FM33FR0510");
    // i * 7 wraps modulo 256, so most bytes differ from the erased 0xFF.
    for (uint32_t i = 0; i < EepSize; ++i)
        EepBuf[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> image(EepBuf, EepBuf + EepSize);
    const struct {
        int filter;
        const char* name;
    } cases[] = {{1, "eep.bin"}, {2, "eep.hex"}, {3, "eep.s19"}, {3, "eep.s37"}, {3, "eep.SREC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.SaveDialog1.FilterIndex = c.filter;
        Choose(folder + "/" + c.name);
        ASSERT_TRUE(ChooseOnDataFlashView(w.SavetoFile1));
        FillBuf(EepBuf, sizeof EepBuf, 0xFF);
        // The data-flash load after each save must restore the pattern over the erased buffer,
        // whichever format was written.
        ASSERT_TRUE(ChooseOnDataFlashView(w.LoadFileOTP));
        EXPECT_EQ(std::vector<uint8_t>(EepBuf, EepBuf + EepSize), image);
    }
    EXPECT_EQ(ReadBytes(folder + "/eep.bin").size(), 8192u);
    // Loading data-flash files never marks the code image as loaded.
    EXPECT_EQ(DataLoaded, 0);
    EXPECT_TRUE(HasLine(LogLines(), "> 09:05:07 NVM File \"" + folder + "/eep.SREC\" has been loaded!"));
}

TEST_F(FileCommands, AChipWithoutDataFlashHasNoDataFlashImageToSave) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    Choose(folder + "/eep.bin");
    // The data-flash view and its menu are hidden for this chip: the command itself must refuse.
    w.SavetoFile1->Click();
    // No save dialog was shown and no file was written.
    EXPECT_TRUE(dialogs.Files.empty());
    EXPECT_FALSE(std::filesystem::exists(folder + "/eep.bin"));
}

TEST_F(FileCommands, TheHexFileWithOptionBytesIsSavedAndTold) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    const std::string path = folder + "/cfg.hex";
    Choose(path);
    // A chip is enough here: with no object file loaded, the file with option bytes is still
    // saved, and a box names its path.
    ASSERT_TRUE(ChooseItem(w.SavetoHEXFileWithCFG1));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"File of " + path + " has been saved!"});
}

TEST_F(FileCommands, AProjectSavedAndOpenedAgainRestoresChipImageAndOptionByteFlag) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    // Two code bytes and eight bytes at 0x1FFFFC00, an option-byte address, so the open marks the
    // option bytes loaded.
    const std::string text = HexRecord(0, {0xDE, 0xAD}) + HexExtLinear(0x1FFF) +
                             HexRecord(0xFC00, {0xAA, 0x33, 0x55, 0xCC, 0xFF, 0xFF, 0x00, 0x00});
    Choose(Write("cfg.hex", text));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(CfgLoaded, 1);
    const std::string project = folder + "/job.pzq";
    Choose(project);
    ASSERT_TRUE(ChooseItem(w.SavetoProjectFile1));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Created Project File : " + project});
    EXPECT_EQ(ReadBytes(project).at(256) & 0x10, 0x10);

    // Another chip and no data: the project brings its own back.
    ChoosePart("FM33FR0510");
    w.MCUNameEdit->SetText(ChipName); // as the chip dialog leaves it
    // Erased so that the bytes checked after loading can only come from the project.
    FillBuf(FlashBuf, sizeof FlashBuf, 0xFF);
    ASSERT_EQ(DataLoaded, 0);
    ASSERT_TRUE(ChooseItem(w.LoadFromProjectFile1));
    EXPECT_EQ(ChipName, "FM33LC046N");
    EXPECT_EQ(w.MCUNameEdit->Text(), "FM33LC046N");
    EXPECT_EQ(ChipSelected, 1);
    EXPECT_EQ(DataLoaded, 1);
    EXPECT_EQ(CfgLoaded, 1);
    EXPECT_EQ(EepLoaded, 0);
    EXPECT_EQ(FlashBuf[0], 0xDE);
    EXPECT_EQ(FlashBuf[1], 0xAD);
    EXPECT_EQ(w.StatusBar1->PanelText(2), "cfg.hex");
    const auto lines = LogLines();
    EXPECT_TRUE(HasLine(lines, "> 09:05:07 Load Trelvo Project file of \"" + project + "\" at 2026/12/15"));
    EXPECT_TRUE(HasLine(lines, "> 09:05:07 Chip \"FM33LC046N\" has been selected!"));

    const std::string again = folder + "/again.pzq";
    Choose(again);
    ASSERT_TRUE(ChooseItem(w.SavetoProjectFile1));
    // Saving again after loading keeps the same mark in the new file.
    EXPECT_EQ(ReadBytes(again).at(256) & 0x10, 0x10);
}

TEST_F(FileCommands, AProjectIsSavedOnlyWithAChipAndData) {
    TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
    dialogs.Messages.clear();
    Choose(folder + "/job.pzq");
    // The first save has no chip, the second has the chip flag but no data. Each refuses with its
    // own box and shows no dialog.
    ASSERT_TRUE(ChooseItem(w.SavetoProjectFile1));
    ChipSelected = 1;
    ASSERT_TRUE(ChooseItem(w.SavetoProjectFile1));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Please select chip type first!",
                                                 "Please load the object file first!"}));
    EXPECT_TRUE(dialogs.Files.empty());
    EXPECT_FALSE(std::filesystem::exists(folder + "/job.pzq"));
}

TEST_F(FileCommands, AProjectThatFailsToLoadLeavesNeitherChipNorData) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    Choose(Write("a.hex", HexRecord(0, {1})));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(DataLoaded, 1);
    Choose(Write("bad.pzq", "not a project"));
    // A failed project load clears both the chip and the data marks, and the box names the file as
    // invalid.
    ClickWithMouse(w.SpdBtnLdPrj);
    EXPECT_EQ(DataLoaded, 0);
    EXPECT_EQ(ChipSelected, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Not Valid Trelvo Project File!"});
}

TEST_F(FileCommands, AProjectOpenedBeforeAnyChipShowsTheDataFlashItemsOfItsChip) {
    // The project is made first; the window then starts with no chip chosen.
    ChoosePart("FM33FR0510");
    ASSERT_GT(EepSize, 0);
    const std::string project = folder + "/eep.pzq";
    SavePrjFile(project, 74, nullptr);
    // State is reset so that the window starts with no chip while the project file stays on disk.
    ResetSharedState();
    TQuorinVyrPrg& w = Start({}, platform::LANGID_EN_US);
    ASSERT_EQ(ChipSelected, 0);
    ASSERT_FALSE(w.ChkBoxPrgDF->Visible());
    Choose(project);
    ASSERT_TRUE(ChooseItem(w.LoadFromProjectFile1));
    ASSERT_EQ(ChipSelected, 1);
    EXPECT_TRUE(w.ChkBoxPrgDF->Visible());
    EXPECT_TRUE(w.ChkBoxErsDF->Visible());
    EXPECT_TRUE(w.ReadChipDataFlash1->Visible());
    EXPECT_TRUE(w.TabSheetEEP->TabVisible());
}

// Shows the binary offset dialog as the program does and types the offset into it.
class BinaryOffset : public FileCommands {
  protected:
    // The zero-delay timer fires inside the dialog's modal loop, where it types the offset and
    // presses OK.
    void TypeOffsetOnShow(const std::string& text) {
        QTimer::singleShot(0, [this, text] {
            TypeOver(*ofsAddr->EditOfsAddr, QString::fromStdString(text));
            QTest::mouseClick(ofsAddr->BitBtn1, Qt::LeftButton);
        });
    }
    // Types the offsets in turn, each followed by OK, and ends with Cancel unless the dialog closed.
    void TypeOffsetsThenCancel(std::vector<std::string> texts) {
        // An OK that is refused shows a box and leaves the dialog open, so the next offset goes
        // into the same dialog.
        QTimer::singleShot(0, [this, texts] {
            for (const std::string& text : texts) {
                TypeOver(*ofsAddr->EditOfsAddr, QString::fromStdString(text));
                QTest::mouseClick(ofsAddr->BitBtn1, Qt::LeftButton);
            }
            if (ofsAddr->isVisible()) QTest::mouseClick(ofsAddr->BitBtnCancel, Qt::LeftButton);
        });
    }
    void SetUp() override {
        FileCommands::SetUp();
        // The dialog is made per test and published in the global FormOfsAddr, which the program
        // shows.
        ofsAddr = std::make_unique<TFormOfsAddr>(nullptr);
        FormOfsAddr = ofsAddr.get();
    }
    void TearDown() override {
        // The global is cleared before the dialog it points to is destroyed.
        FormOfsAddr = nullptr;
        ofsAddr.reset();
        FileCommands::TearDown();
    }
    std::unique_ptr<TFormOfsAddr> ofsAddr;
};

TEST_F(BinaryOffset, ABinaryFileLoadsAtTheOffsetTypedIntoTheDialog) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    Choose(WriteBytes("img.bin", std::vector<uint8_t>(4096, 0x42)));
    TypeOffsetOnShow("0x8000");
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_EQ(BinLoadOfs, 0x8000u);
    EXPECT_EQ(FileStartAdr, 0x8000u);
    EXPECT_EQ(FileEndAdr, 0x8FFFu);
    EXPECT_EQ(FlashMaxAdr, 0x8FFFu);
    // The byte just below the offset stays erased.
    EXPECT_EQ(FlashBuf[0x7FFF], 0xFF);
    EXPECT_EQ(FlashBuf[0x8000], 0x42);
    EXPECT_EQ(DataLoaded, 1);
}

TEST_F(BinaryOffset, ABinaryFileRunningPastTheChipFromItsOffsetKeepsWhatFitsAfterTheBox) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N"); // 256 KiB of code flash
    // 32 bytes from 0x3FFF0 run 16 bytes past the chip's last address 0x3FFFF. Only the values 1
    // to 16 are kept, and they sum to 136.
    Choose(WriteBytes("img.bin", Ramp(32, 1)));
    TypeOffsetOnShow("0x3FFF0");
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Address Out of Chip!"});
    EXPECT_EQ(FileStartAdr, 0x3FFF0u);
    EXPECT_EQ(FileEndAdr, 0x3FFFFu);
    EXPECT_EQ(FileAcc32, 136u) << "the sum of the 16 bytes the chip holds";
    EXPECT_EQ(FlashBuf[0x3FFFF], 16);
    EXPECT_EQ(FlashBuf[0x40000], 0xFF);
    EXPECT_EQ(DataLoaded, 1);
}

TEST_F(BinaryOffset, AfterTheOutOfRangeBoxTheDialogTakesANewOffsetOrCancelsTheLoad) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N"); // 256 KiB of code flash
    Choose(Write("first.hex", HexRecord(0, {1, 2, 3})));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(DataLoaded, 1);
    const std::string bin = WriteBytes("img.bin", std::vector<uint8_t>(16, 0x42));
    // For both open and load more, offset 0x40000, one past the chip, shows the range box. Cancel
    // then leaves the earlier image, loaded mark and name untouched.
    for (TSpeedButton* command : {w.SpdBtnOpen, w.SpdBtnLoadMore}) {
        dialogs.Messages.clear();
        Choose(bin);
        TypeOffsetsThenCancel({"0x40000"});
        ClickWithMouse(command);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Binary Offset Address out of range!"});
        EXPECT_FALSE(HasLine(LogLines(), "> 09:05:07 File \"" + bin + "\" has been loaded!"))
            << "a cancelled load changes nothing";
        EXPECT_EQ(std::vector<uint8_t>(FlashBuf, FlashBuf + 4), (std::vector<uint8_t>{1, 2, 3, 0xFF}));
        EXPECT_EQ(DataLoaded, 1);
        EXPECT_EQ(ObjFileName, "first.hex");
    }
    dialogs.Messages.clear();
    Choose(bin);
    // After the range box, a valid offset typed into the same dialog loads the file there.
    TypeOffsetsThenCancel({"0x40000", "0x3FFF0"});
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Binary Offset Address out of range!"});
    EXPECT_EQ(BinLoadOfs, 0x3FFF0u);
    EXPECT_EQ(FlashBuf[0], 0xFF) << "the file is never loaded at the start instead";
    EXPECT_EQ(FlashBuf[0x3FFF0], 0x42);
    EXPECT_EQ(FlashBuf[0x3FFFF], 0x42);
    EXPECT_EQ(DataLoaded, 1);
}

TEST_F(BinaryOffset, AnOffsetThatIsNoNumberLoadsNothingUntilANumberIsTyped) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N");
    Choose(Write("first.hex", HexRecord(0, {1, 2, 3})));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(DataLoaded, 1);
    const std::string bin = WriteBytes("img.bin", std::vector<uint8_t>(16, 0x42));
    // "0x8O00" has a letter O in place of a zero, so it fails to parse just like "abc".
    for (const char* typed : {"abc", "0x8O00"}) {
        for (TSpeedButton* command : {w.SpdBtnOpen, w.SpdBtnLoadMore}) {
            SCOPED_TRACE(typed);
            dialogs.Messages.clear();
            Choose(bin);
            TypeOffsetsThenCancel({typed});
            ClickWithMouse(command);
            EXPECT_EQ(Boxes(),
                      std::vector<std::string>{"'" + std::string(typed) + "' is not a valid integer value"});
            EXPECT_FALSE(HasLine(LogLines(), "> 09:05:07 File \"" + bin + "\" has been loaded!"));
            EXPECT_EQ(std::vector<uint8_t>(FlashBuf, FlashBuf + 4), (std::vector<uint8_t>{1, 2, 3, 0xFF}))
                << "nothing is loaded at the start instead";
            EXPECT_EQ(DataLoaded, 1);
            EXPECT_EQ(ObjFileName, "first.hex");
        }
    }
    dialogs.Messages.clear();
    Choose(bin);
    // After the parse box, a valid number in the same dialog loads the file at that offset.
    TypeOffsetsThenCancel({"abc", "0x8000"});
    ClickWithMouse(w.SpdBtnOpen);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"'abc' is not a valid integer value"});
    EXPECT_EQ(FlashBuf[0], 0xFF);
    EXPECT_EQ(FlashBuf[0x8000], 0x42);
    EXPECT_EQ(DataLoaded, 1);
}

} // namespace

namespace {

// The fixed-data dialog as the main window's button shows it.
class FixedDataInTheWindow : public FileCommands {
  protected:
    void SetUp() override {
        FileCommands::SetUp();
        // For the test's length the global points at the fixture's dialog, which the window's
        // button shows.
        ConfigSNForm = &snForm;
    }
    void TearDown() override {
        // Cleared before the dialog member is destroyed with the fixture.
        ConfigSNForm = nullptr;
        FileCommands::TearDown();
    }
    // Types each address with the data and presses OK; ends with Cancel unless the dialog closed.
    void FillOnShow(std::vector<std::string> addresses, const std::string& data) {
        // Runs inside the dialog's modal loop. A refused address leaves the dialog open, so the
        // next address is typed into it.
        QTimer::singleShot(0, [this, addresses, data] {
            for (const std::string& address : addresses) {
                TypeOver(*snForm.AddrEditSN, QString::fromStdString(address));
                TypeOver(*snForm.EditDataSN, QString::fromStdString(data));
                QTest::mouseClick(snForm.BitBtnOK, Qt::LeftButton);
            }
            if (snForm.isVisible()) QTest::mouseClick(snForm.BitBtnCancel, Qt::LeftButton);
        });
    }
    TConfigSNForm snForm{nullptr};
};

TEST_F(FixedDataInTheWindow, DataOutsideTheChipIsRefusedAndDataInsideWidensTheRangeChecksumsAndView) {
    TQuorinVyrPrg& w = StartWithChip("FM33LC046N"); // 256 KiB of code flash
    ASSERT_TRUE(ClickChecked(*w.ChkBoxChip, true));
    Choose(Write("small.hex", HexRecord(0, {1, 2, 3})));
    ClickWithMouse(w.SpdBtnOpen);
    ASSERT_EQ(FlashEndAdr, 0xFFFu);
    const std::string codeSum = w.StatusBar1->PanelText(1);

    dialogs.Messages.clear();
    // Two data bytes from 0x3FFFF would end one byte past the chip, so they are refused whole:
    // nothing is written, and the range and checksum stay as they were.
    FillOnShow({"0x3FFFF"}, "AB");
    ClickWithMouse(w.ButtonCfgSN);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Data Starting Address out of range!"});
    EXPECT_EQ(FlashBuf[0x3FFFF], 0xFF);
    EXPECT_EQ(FlashEndAdr, 0xFFFu);
    EXPECT_EQ(w.StatusBar1->PanelText(1), codeSum);

    dialogs.Messages.clear();
    FillOnShow({"0x8000"}, "AB");
    ClickWithMouse(w.ButtonCfgSN);
    EXPECT_TRUE(Boxes().empty());
    // "AB" is written as its ASCII bytes 0x41 and 0x42.
    EXPECT_EQ(FlashBuf[0x8000], 'A');
    EXPECT_EQ(FlashBuf[0x8001], 'B');
    // Programming by file size now reaches the page of the fixed data ...
    EXPECT_EQ(FlashEndAdr, 0x80FFu);
    EXPECT_EQ(FlashPageCnt, 0x81);
    // ... and the checksums and the view cover it.
    EXPECT_EQ(FlashCrc16, CalcCrc16Ccitt(FlashBuf, 0xFFFF, 0x8100));
    EXPECT_NE(w.StatusBar1->PanelText(1), codeSum);
    // 0x8100 bytes in rows of 16, plus one. The row holding 0x8000 is 0x8000/16 + 1.
    EXPECT_EQ(w.HexViewer->RowCount(), 0x8100 / 16 + 1);
    EXPECT_EQ(w.HexViewer->Cell(1, 0x8000 / 16 + 1), "41");
    EXPECT_EQ(w.HexViewer->Cell(2, 0x8000 / 16 + 1), "42");
}

} // namespace
