// What a unit is told after the operator used the chip button: the chip named, and the option
// bytes the file brought, whatever the button did in between.
#include <algorithm>

#include "ChipChoice.h"
#include "GangWindowFixture.h"
#include "SimUnit.h"

namespace {

using zqsim::TSimReq;
using TBytes = std::vector<uint8_t>;

// Fixture for these tests. Each test starts one unit, picks a chip, opens a file, and downloads,
// in that order. The helpers share `window`, `gang`, `folder` and `dialogs` with GangWindow.
class ChipChoiceDownload : public GangWindow {
  protected:
    // The unit's code flash is set to 256 KiB, the size of the FM33LC046N the tests choose.
    // Callers wrap this in ASSERT_NO_FATAL_FAILURE so that a failed assertion inside Plug or
    // StartIdentified ends the test.
    void StartWithUnit() {
        zqsim::TSimConfig cfg;
        cfg.CodeFlashBytes = 256 * 1024;
        Plug(1, cfg);
        StartIdentified();
    }
    // Presses the chip button; the operator clicks a series row and types over the name.
    void ChooseTyped(int seriesRow, const std::string& typed) {
        // DevButton opens a modal dialog, and its click does not return until the dialog closes.
        // The dialog steps are therefore queued on a zero-delay timer first; the timer fires
        // inside the dialog's own event loop. A failing ASSERT_NE here leaves only this lambda,
        // not the test.
        QTimer::singleShot(0, window.get(), [this, seriesRow, typed] {
            auto* dialog = window->findChild<TFM3xChipSelFm*>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(ClickListRow(*dialog->ListBoxSeries, seriesRow));
            // TypeOver replaces the edit's text after the row click. The typed name therefore
            // decides the chip, whatever series row was clicked.
            TypeOver(*dialog->EditSelChip, QString::fromStdString(typed));
            QTest::mouseClick(dialog->BitBtnOK, Qt::LeftButton);
        });
        QTest::mouseClick(window->DevButton, Qt::LeftButton);
    }
    // Writes `text` as a file in the fixture folder and makes the stubbed file dialog return it.
    // It then clicks `button`, or SpdBtnOpen when none is given. The returned full path is what
    // the status bar is expected to show.
    std::string OpenHex(const std::string& text, QWidget* button = nullptr,
                        const std::string& name = "app.hex") {
        const std::string path = folder + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the click reads it.
        std::ofstream(path, std::ios::binary) << text;
        dialogs.ChosenFile = path;
        QTest::mouseClick(button ? button : window->SpdBtnOpen, Qt::LeftButton);
        return path;
    }
    // Downloads to the unit and gives the configuration block it received.
    zqsim::TCfgBlock Download() {
        QTest::mouseClick(window->SpdBtnDownLoad, Qt::LeftButton);
        zqsim::TSimUnit& unit = gang->Unit(0);
        // Exactly one Reset request to the unit marks the end of the download sequence. No
        // violation recorded by the simulated unit means every request came in an accepted order
        // and form.
        EXPECT_TRUE(PumpUntil([&] { return unit.RequestCount(TSimReq::Reset) == 1; }));
        EXPECT_TRUE(unit.Violations().empty());
        const auto cfg = unit.CfgDownload();
        EXPECT_TRUE(cfg && cfg->Good());
        // When no block arrived, a default block is returned, so the test goes on after the failed
        // EXPECT instead of dereferencing an empty result.
        return cfg ? cfg->Block : zqsim::TCfgBlock{};
    }
};

TEST_F(ChipChoiceDownload, TheChosenChipChosenAgainKeepsTheFilesReadOutProtection) {
    ASSERT_NO_FATAL_FAILURE(StartWithUnit());
    // Row 17 of the FM33LC0 series is the FM33LC046N, as the next assertion checks.
    ChooseChip(*window, SeriesFM33LC0, 17);
    ASSERT_EQ(ChipName, "FM33LC046N");
    // Code, and option bytes at 0x1FFFFC00 whose byte 0 is not AA: read-out protection.
    OpenHex(":0400000001020304F2\r\n:020000041FFFDC\r\n:08FC00005533AACCFFFF000000\r\n");
    ASSERT_EQ(DataLoaded, 1);
    // The same row again. The image must not be dropped, and the option bytes read from the file
    // must stay.
    ChooseChip(*window, SeriesFM33LC0, 17);
    ASSERT_EQ(DataLoaded, 1) << "the image stays loaded";
    const zqsim::TCfgBlock block = Download();
    // Offset 112 of the configuration block carries the option bytes. The file's eight bytes must
    // arrive there unchanged.
    EXPECT_EQ(TBytes(block.begin() + 112, block.begin() + 120),
              (TBytes{0x55, 0x33, 0xAA, 0xCC, 0xFF, 0xFF, 0x00, 0x00}));
    const TBytes code = gang->Unit(0).DownloadedCode();
    ASSERT_GE(code.size(), 5u);
    // The file's four code bytes come first; byte 5 is the erased value 0xFF.
    EXPECT_EQ(TBytes(code.begin(), code.begin() + 5), (TBytes{1, 2, 3, 4, 0xFF}));
}

TEST_F(ChipChoiceDownload, AnotherChipUnloadsTheBytesOfTheImageSoALoadMoreBringsOnlyItsOwn) {
    ASSERT_NO_FATAL_FAILURE(StartWithUnit());
    ChooseChip(*window, SeriesFM33LC0, 17);
    ASSERT_EQ(ChipName, "FM33LC046N");
    OpenHex(":0400000001020304F2\r\n:048000001112131432\r\n"); // bytes at 0 and 0x8000
    ASSERT_EQ(DataLoaded, 1);
    // Row 4 is the FM33LC012N, a different part. Choosing it clears the loaded image, so
    // DataLoaded drops to 0.
    ChooseChip(*window, SeriesFM33LC0, 4);
    ASSERT_EQ(ChipName, "FM33LC012N");
    ASSERT_EQ(DataLoaded, 0);
    // Load more onto an empty image adds only this file's four bytes.
    OpenHex(":04010000A1A2A3A471\r\n", window->SpdBtnLoadMore); // 4 bytes at 0x100
    ASSERT_EQ(DataLoaded, 1);
    Download();
    const TBytes code = gang->Unit(0).DownloadedCode();
    // The download must reach 0x8004 bytes, so that the range where the first file had bytes at
    // 0x8000 is part of what is compared.
    ASSERT_GE(code.size(), 0x8004u);
    TBytes expected(code.size(), 0xFF);
    // Expected image: all 0xFF except A1..A4 at 0x100. `expected` has code's size, so
    // std::mismatch never reads past it.
    std::copy_n(TBytes{0xA1, 0xA2, 0xA3, 0xA4}.begin(), 4, expected.begin() + 0x100);
    const auto differs = std::mismatch(code.begin(), code.end(), expected.begin()).first;
    EXPECT_TRUE(differs == code.end()) << "nothing of the file opened for the other chip; byte 0x" << std::hex
                                       << differs - code.begin() << " differs";
}

TEST_F(ChipChoiceDownload, AnotherChipUnloadsTheFilesNameAndSumSoALoadMoreNamesAndSumsOnlyItsOwn) {
    ASSERT_NO_FATAL_FAILURE(StartWithUnit());
    ChooseChip(*window, SeriesFM33LC0, 17);
    // The file's ACC32 sum is 1+2+3+4 = 0x0A.
    OpenHex(":0400000001020304F2\r\n", nullptr, "A.HEX"); // sum 0x0A
    ASSERT_EQ(ObjFileName, "A.HEX");
    ChooseChip(*window, SeriesFM33LC0, 4);
    ASSERT_EQ(DataLoaded, 0);
    // Name, checksum, start and end address all go back to empty or zero with the image.
    EXPECT_EQ(ObjFileName, "");
    EXPECT_EQ(FileAcc32, 0u);
    EXPECT_EQ(FileStartAdr, 0u);
    EXPECT_EQ(FileEndAdr, 0u);
    // The sum of B.HEX is 0xA1+0xA2+0xA3+0xA4 = 161+162+163+164 = 650 = 0x28A.
    const std::string b = OpenHex(":04010000A1A2A3A471\r\n", window->SpdBtnLoadMore, "B.HEX"); // sum 0x28A
    ASSERT_EQ(DataLoaded, 1);
    // Only B's sum is logged. A carried-over sum of A would log 0x0A+0x28A = 0x294.
    EXPECT_TRUE(Logged("Object File ACC32 Checksum = 0x0000028A"));
    EXPECT_EQ(window->StatusBar1->PanelText(2), b);
    const zqsim::TCfgBlock block = Download();
    // Bytes 256..261 of the block hold the file name with its terminating NUL. The two-argument
    // string constructor keeps that NUL in the compared text.
    EXPECT_EQ(std::string(block.begin() + 256, block.begin() + 262), std::string("B.HEX\0", 6))
        << "the block names the file loaded for this chip";
}

// The data-flash image goes with the chip too: the next chip's data flash gets nothing of it.
TEST_F(ChipChoiceDownload, AnotherChipUnloadsTheDataFlashImageSoALoadMoreSendsNoneOfIt) {
    ASSERT_NO_FATAL_FAILURE(StartWithUnit());
    // Row 0 of the FM33FR0 series has an 8 KiB data flash.
    ChooseChip(*window, SeriesFM33FR0, 0);
    ASSERT_EQ(EepSize, 8192);
    // Code at 0, four data-flash bytes at 0xA0000000.
    OpenHex(":0400000001020304F2\r\n:02000004A0005A\r\n:04000000D1D2D3D4B2\r\n");
    // The data-flash image begins at 0xA0000000, so the first byte of that record lands in
    // EepBuf[0].
    ASSERT_EQ(EepBuf[0], 0xD1);
    ChooseChip(*window, SeriesFM33FR0, 1);
    ASSERT_EQ(ChipName, "FM33FR0410");
    // The next chip must also have a data flash. Otherwise an all-0xFF download would not show
    // that the old image was dropped.
    ASSERT_GT(EepSize, 0);
    OpenHex(":04010000A1A2A3A471\r\n", window->SpdBtnLoadMore);
    ASSERT_EQ(DataLoaded, 1);
    Download();
    const TBytes data = gang->Unit(0).DownloadedData();
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0xFF; }))
        << "no byte of the earlier chip's data flash reaches the unit";
}

TEST_F(ChipChoiceDownload, NoByteOfARecordRunningPastTheDataFlashReachesTheUnit) {
    ASSERT_NO_FATAL_FAILURE(StartWithUnit());
    // Series index 14, row 0 is the FM33LR025. Its data flash is 14848 = 0x3A00 bytes, so the area
    // ends at offset 0x39FF.
    ChooseChip(*window, 14, 0);
    ASSERT_EQ(ChipName, "FM33LR025");
    ASSERT_EQ(EepSize, 14848);
    // Earlier boxes are cleared so that the load's own message is the only one counted.
    dialogs.Messages.clear();
    // Code at 0; 16 data-flash bytes from 8 before the area's end at 0xA00039FF.
    OpenHex(":0400000001020304F2\r\n:02000004A0005A\r\n"
            ":1039F800101112131415161718191A1B1C1D1E1F47\r\n");
    ASSERT_EQ(DataLoaded, 1) << "what fits is kept";
    EXPECT_TRUE(dialogs.Messages.size() == 1 && dialogs.Messages[0].Text == "Address Out of Chip!");
    dialogs.Messages.clear();
    Download();
    const TBytes data = gang->Unit(0).DownloadedData();
    ASSERT_GE(data.size(), 14848u);
    // The eight fitting bytes sit at the last eight offsets of the data flash.
    EXPECT_EQ(TBytes(data.begin() + 14840, data.begin() + 14848),
              (TBytes{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
    // Every downloaded byte from 14848 to the end is erased.
    EXPECT_TRUE(std::all_of(data.begin() + 14848, data.end(), [](uint8_t b) { return b == 0xFF; }))
        << "nothing behind the data flash's end";
}

TEST_F(ChipChoiceDownload, ATypedCataloguePartIsSentAsThatPart) {
    ASSERT_NO_FATAL_FAILURE(StartWithUnit());
    // The name is typed with blanks around it, while row 0 shows another series. The assertion
    // expects the trimmed catalogue part.
    ChooseTyped(0, "  FM33LC043N "); // typed while the lists show the FM33A0XX series
    ASSERT_EQ(ChipName, "FM33LC043N");
    OpenHex(":0400000001020304F2\r\n");
    ASSERT_EQ(DataLoaded, 1);
    const zqsim::TCfgBlock block = Download();
    // Block bytes 8 and 9 name the part: series code 0x10 and index 20 for the FM33LC043N.
    EXPECT_EQ(block[8], 0x10) << "series code";
    EXPECT_EQ(block[9], 20) << "part index";
    const TBytes frame = gang->Unit(0).LastFrame(TSimReq::DnldCode);
    ASSERT_GE(frame.size(), 6u);
    // The code-download frame repeats the same series code and part index at offsets 4 and 5.
    EXPECT_EQ(frame[4], 0x10);
    EXPECT_EQ(frame[5], 20);
}

} // namespace
