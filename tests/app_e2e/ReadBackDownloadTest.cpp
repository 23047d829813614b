// What a unit is sent after the code flash of a chip was read into the image: the image the
// view shows, under the checksums the window shows.
#include <algorithm>
#include <cstdio>

#include "ChipChoice.h"
#include "GangWindowFixture.h"
#include "SimCfgBlock.h"
#include "SimUnit.h"

namespace {

using zqsim::TSimReq;
using TBytes = std::vector<uint8_t>;

// CRC-16/CCITT from 0xFFFF, bit by bit, apart from the program's table.
uint16_t Crc16(const TBytes& bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

class ReadBackDownload : public GangWindow {};

TEST_F(ReadBackDownload, ADownloadAfterACodeFlashReadSendsTheReadImageUnderItsChecksum) {
    zqsim::TSimConfig cfg;
    cfg.CodeFlashBytes = 256 * 1024;
    Plug(1, cfg);
    StartIdentified();
    ChooseChip(*window, SeriesFM33LC0, 17);
    ASSERT_EQ(ChipName, "FM33LC046N"); // 256 KiB
    zqsim::TSimUnit& unit = gang->Unit(0);
    TBytes chip(256 * 1024);
    for (size_t i = 0; i < chip.size(); ++i)
        chip[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    unit.SetChip(zqsim::TSimArea::Code, 0, chip);

    // An 8 KiB file programmed by its size.
    ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, true));
    const std::string path = folder + "/app.bin";
    std::ofstream(path, std::ios::binary) << std::string(8192, '\x11');
    dialogs.ChosenFile = path;
    QTest::mouseClick(window->SpdBtnOpen, Qt::LeftButton);
    ASSERT_EQ(DataLoaded, 1);
    ASSERT_EQ(FlashPageCnt, 32);

    ASSERT_TRUE(ChooseMenuItem(*window->ReadChipMemory1->Action()));
    ASSERT_TRUE(PumpUntil([&] { return FlashReadDone == 1 && UnitBusy[0] == 0; }));
    ASSERT_EQ(window->HexViewer->RowCount(), 1 + 256 * 1024 / 16);
    const uint16_t crc = Crc16(chip);
    char shown[40];
    std::snprintf(shown, sizeof shown, "Code CheckSum: 0x%04X", crc);
    EXPECT_EQ(window->StatusBar1->PanelText(1), shown);

    QTest::mouseClick(window->SpdBtnDownLoad, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return unit.RequestCount(TSimReq::Reset) == 1; }));
    EXPECT_TRUE(unit.Violations().empty());
    const TBytes got = unit.DownloadedCode();
    EXPECT_EQ(got.size(), chip.size()) << "the whole chip the view shows";
    EXPECT_TRUE(got == chip);
    const auto dl = unit.CfgDownload();
    ASSERT_TRUE(dl && dl->Good());
    EXPECT_EQ(zqsim::CfgFlashPages(dl->Block), 1024);
    EXPECT_EQ(zqsim::CfgSumWordA(dl->Block), crc) << "the code CRC of the image sent";
}

} // namespace
