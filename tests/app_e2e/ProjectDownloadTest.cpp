// What a unit receives after the operator opened files in turn: the bytes of the file chosen last,
// never those of an earlier one.
#include <algorithm>

#include "ChipChoice.h"
#include "GangWindowFixture.h"
#include "SimUnit.h"

namespace {

using zqsim::TSimReq;
using TBytes = std::vector<uint8_t>;

class ProjectDownload : public GangWindow {
  protected:
    // A unit whose chip is the FM33LC046N's 256 KiB, identified, with that chip chosen.
    void StartWithChip() {
        zqsim::TSimConfig cfg;
        cfg.CodeFlashBytes = 256 * 1024;
        Plug(1, cfg);
        StartIdentified();
        ChooseChip(*window, SeriesFM33LC0, 17);
        ASSERT_EQ(ChipName, "FM33LC046N");
    }
    std::string WriteFile(const std::string& name, const TBytes& bytes) const {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void Open(const std::string& path) {
        dialogs.ChosenFile = path;
        QTest::mouseClick(window->SpdBtnOpen, Qt::LeftButton);
    }
};

TEST_F(ProjectDownload, AProjectOpenedAfterALargerImageDownloadsOnlyItsOwnBytes) {
    ASSERT_NO_FATAL_FAILURE(StartWithChip());
    // The project: 4 KiB of code, saved with programming by file size.
    TBytes code(4096);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(i * 13 + 1);
    ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, true));
    Open(WriteFile("small.bin", code));
    ASSERT_EQ(FlashPageCnt, 16);
    const std::string project = folder + "/small.pzq";
    dialogs.ChosenFile = project;
    ASSERT_TRUE(ChooseMenuItem(*window->SavetoProjectFile1->Action()));
    ASSERT_TRUE(std::filesystem::exists(project));

    // A larger image, then the project again.
    Open(WriteFile("large.bin", TBytes(64 * 1024, 0x5A)));
    ASSERT_EQ(FlashPageCnt, 256);
    dialogs.ChosenFile = project;
    ASSERT_TRUE(ChooseMenuItem(*window->LoadFromProjectFile1->Action()));
    ASSERT_EQ(DataLoaded, 1);

    // The whole chip is downloaded: past the project's code, every byte is erased.
    ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, false));
    QTest::mouseClick(window->SpdBtnDownLoad, Qt::LeftButton);
    zqsim::TSimUnit& unit = gang->Unit(0);
    ASSERT_TRUE(PumpUntil([&] { return unit.RequestCount(TSimReq::Reset) == 1; }));
    EXPECT_EQ(DnldDoneCnt, 1);
    const TBytes got = unit.DownloadedCode();
    ASSERT_EQ(got.size(), 256u * 1024);
    EXPECT_EQ(TBytes(got.begin(), got.begin() + 4096), code);
    EXPECT_TRUE(std::all_of(got.begin() + 4096, got.end(), [](uint8_t b) { return b == 0xFF; }))
        << "no byte of the larger image reaches the unit";
}

TEST_F(ProjectDownload, AProjectForAnotherChipThanTheSelectedOneDownloadsItsOwnImage) {
    ASSERT_NO_FATAL_FAILURE(StartWithChip());
    ChooseChip(*window, SeriesFM33LC0, 4);
    ASSERT_EQ(ChipName, "FM33LC012N");
    const TBytes code = {1, 2, 3, 4, 5, 6, 7, 8};
    Open(WriteFile("app.bin", code));
    const std::string project = folder + "/lc012.pzq";
    dialogs.ChosenFile = project;
    ASSERT_TRUE(ChooseMenuItem(*window->SavetoProjectFile1->Action()));
    ASSERT_TRUE(std::filesystem::exists(project));

    // Another chip, then the project: its chip and image replace the selected ones.
    ChooseChip(*window, SeriesFM33LC0, 17);
    ASSERT_EQ(ChipName, "FM33LC046N");
    dialogs.ChosenFile = project;
    ASSERT_TRUE(ChooseMenuItem(*window->LoadFromProjectFile1->Action()));
    ASSERT_EQ(ChipName, "FM33LC012N");
    ASSERT_EQ(DataLoaded, 1);
    QTest::mouseClick(window->SpdBtnDownLoad, Qt::LeftButton);
    zqsim::TSimUnit& unit = gang->Unit(0);
    ASSERT_TRUE(PumpUntil([&] { return unit.RequestCount(TSimReq::Reset) == 1; }));
    const TBytes got = unit.DownloadedCode();
    ASSERT_GE(got.size(), code.size() + 1);
    EXPECT_EQ(TBytes(got.begin(), got.begin() + 9), (TBytes{1, 2, 3, 4, 5, 6, 7, 8, 0xFF}));
}

TEST_F(ProjectDownload, ATextFileWithAByteOrderMarkOrIndentedRecordsDownloadsEveryRecord) {
    ASSERT_NO_FATAL_FAILURE(StartWithChip());
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"bom.hex", bom + ":0400000001020304F2\r\n:0400040005060708DE\r\n:00000001FF\r\n"},
        {"ind.hex", "  :0400000001020304F2\r\n\t:0400040005060708DE\r\n"},
        {"bom.s19", bom + "S107000001020304EE\r\nS107000405060708DA\r\nS9030000FC\r\n"},
        {"ind.s19", " \tS107000001020304EE\r\n\tS107000405060708DA\r\n"},
    };
    zqsim::TSimUnit& unit = gang->Unit(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Messages.clear();
        Open(WriteFile(c.name, TBytes(c.text.begin(), c.text.end())));
        ASSERT_EQ(DataLoaded, 1);
        EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
        const size_t resets = unit.RequestCount(TSimReq::Reset);
        QTest::mouseClick(window->SpdBtnDownLoad, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return unit.RequestCount(TSimReq::Reset) == resets + 1; }));
        const TBytes got = unit.DownloadedCode();
        ASSERT_GE(got.size(), 9u);
        EXPECT_EQ(TBytes(got.begin(), got.begin() + 9), (TBytes{1, 2, 3, 4, 5, 6, 7, 8, 0xFF}))
            << "the first record is programmed too";
    }
}

} // namespace
