// What a unit receives after the operator opened files in turn: the bytes of the file chosen last,
// never those of an earlier one.
#include <algorithm>
#include <cstring>

#include "ChipChoice.h"
#include "FileIo.h"
#include "GangWindowFixture.h"
#include "SimParamBlock.h"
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
    void Open(const std::string& path, QWidget* button = nullptr) {
        dialogs.ChosenFile = path;
        QTest::mouseClick(button ? button : window->SpdBtnOpen, Qt::LeftButton);
    }
    void SaveProject(const std::string& path) {
        dialogs.ChosenFile = path;
        ASSERT_TRUE(ChooseMenuItem(*window->SavetoProjectFile1->Action()));
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    void OpenProject(const std::string& path) {
        dialogs.ChosenFile = path;
        ASSERT_TRUE(ChooseMenuItem(*window->LoadFromProjectFile1->Action()));
        ASSERT_EQ(DataLoaded, 1);
    }
    // Downloads to the unit and waits for the reset that ends it.
    zqsim::TSimUnit& Download() {
        zqsim::TSimUnit& unit = gang->Unit(0);
        const size_t resets = unit.RequestCount(TSimReq::Reset);
        QTest::mouseClick(window->SpdBtnDownLoad, Qt::LeftButton);
        EXPECT_TRUE(PumpUntil([&] { return unit.RequestCount(TSimReq::Reset) == resets + 1; }));
        EXPECT_TRUE(unit.Violations().empty());
        return unit;
    }
};

// Where a project file keeps its configuration block and its sum, by the file's layout: header
// and key table, the "CFG" tag and key byte, then the code section of codeLen bytes with a key
// byte before every 1024, the "EEP" tag and count of a file without data flash.
constexpr size_t PrjCfgBlkPos = 2407;
size_t PrjSumPos(uint32_t codeLen) {
    return PrjCfgBlkPos + 1024 + 3 + 1 + codeLen + codeLen / 1024 + 3 + 2;
}

// Changes a word of the stored configuration block (the scramble is an XOR, so the difference
// passes through it) and sums the file again.
void PatchPrjCfgWord(TBytes& file, size_t blkOfs, uint16_t from, uint16_t to, uint32_t codeLen) {
    const uint16_t diff = from ^ to;
    file[PrjCfgBlkPos + blkOfs] ^= static_cast<uint8_t>(diff);
    file[PrjCfgBlkPos + blkOfs + 1] ^= static_cast<uint8_t>(diff >> 8);
    const size_t at = PrjSumPos(codeLen);
    uint32_t sum = 0;
    for (size_t i = 0; i < at; ++i)
        sum += file[i];
    std::memcpy(&file[at], &sum, 4);
}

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

// The option-byte area of a chip ends with its page, also when a project set the chip up.
TEST_F(ProjectDownload, AfterAProjectAnOptionByteRecordPastThePageIsOutOfChip) {
    ASSERT_NO_FATAL_FAILURE(StartWithChip());
    ChooseChip(*window, 14, 0);
    ASSERT_EQ(ChipName, "FM33LR025");
    ASSERT_EQ(CfgPageSize, 128);
    Open(WriteFile("app.bin", {1, 2, 3, 4}));
    const std::string project = folder + "/lr025.pzq";
    ASSERT_NO_FATAL_FAILURE(SaveProject(project));
    ASSERT_NO_FATAL_FAILURE(OpenProject(project));
    // 8 option bytes just past the 128-byte page at 0x1FFFFA00.
    const std::string opb = ":01001000559A\r\n:020000041FFFDC\r\n:08FA8000A1A2A3A4A5A6A7A85A\r\n";
    dialogs.Messages.clear();
    Open(WriteFile("opb.hex", TBytes(opb.begin(), opb.end())), window->SpdBtnLoadMore);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "Address Out of Chip!");
    EXPECT_EQ(CfgLoaded, 0);
    zqsim::TSimUnit& unit = gang->Unit(0);
    window->SpdBtnWrtOPBClick();
    ASSERT_TRUE(PumpUntil([&] { return unit.RequestCount(TSimReq::WtOpb) == 1 && UnitBusy[0] == 0; }));
    const TBytes frame = unit.LastFrame(TSimReq::WtOpb);
    ASSERT_GE(frame.size(), 72u + 256u);
    EXPECT_TRUE(std::all_of(frame.begin() + 72 + 128, frame.begin() + 72 + 256, [](uint8_t b) {
        return b == 0xFF;
    })) << "nothing past the page is written to the chip";
    const auto param = zqsim::ParamBlockOf(frame);
    ASSERT_TRUE(param);
    EXPECT_EQ(param->CfgPageSize, 128);
    EXPECT_EQ(param->CfgSize, 512);
}

// A project's configuration block says how many pages are programmed; code bytes behind them
// stay out of the image.
TEST_F(ProjectDownload, AProjectLoadsOnlyThePagesItsBlockGives) {
    ASSERT_NO_FATAL_FAILURE(StartWithChip());
    TBytes code(8180);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(i % 251);
    ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, true));
    Open(WriteFile("app.bin", code));
    ASSERT_EQ(FlashPageCnt, 32);
    const std::string project = folder + "/pages.pzq";
    ASSERT_NO_FATAL_FAILURE(SaveProject(project));
    const std::string text = ReadFileText(project);
    TBytes file(text.begin(), text.end());
    PatchPrjCfgWord(file, 24, 32, 17, 8192); // the block's page count
    const std::string patched = WriteFile("pages17.pzq", file);
    ASSERT_NO_FATAL_FAILURE(OpenProject(patched));
    ASSERT_EQ(FlashPageCnt, 17);
    EXPECT_EQ(window->HexViewer->RowCount(), 1 + 17 * 16);
    const TBytes got = Download().DownloadedCode();
    ASSERT_EQ(got.size(), 8192u);
    EXPECT_EQ(TBytes(got.begin(), got.begin() + 17 * 256), TBytes(code.begin(), code.begin() + 17 * 256));
    EXPECT_TRUE(std::all_of(got.begin() + 17 * 256, got.end(), [](uint8_t b) { return b == 0xFF; }))
        << "no code byte past the pages shown reaches the unit";
}

TEST_F(ProjectDownload, AProjectWithDataFlashFlagsForAChipWithoutDataFlashSendsNoDataFlash) {
    ASSERT_NO_FATAL_FAILURE(StartWithChip()); // FM33LC046N: no data flash
    ASSERT_EQ(EepSize, 0);
    Open(WriteFile("app.bin", {1, 2, 3, 4}));
    // The project says it holds data flash and programs it.
    EepLoaded = 1;
    window->ChkBoxPrgDF->SetChecked(true);
    const std::string project = folder + "/df.pzq";
    ASSERT_NO_FATAL_FAILURE(SaveProject(project));
    ASSERT_NE(PrgCfgFlags & 0x20, 0);
    ChooseChip(*window, SeriesFM33LC0, 4);
    ASSERT_NO_FATAL_FAILURE(OpenProject(project));
    EXPECT_EQ(EepLoaded, 0);
    zqsim::TSimUnit& unit = Download();
    EXPECT_EQ(unit.RequestCount(TSimReq::DnldData), 0u);
    EXPECT_EQ(EepPrgEn, 0);
}

} // namespace
