/*
 * End-to-end tests of the link code against a simulated unit on a pty. The fixture starts a
 * TSimUnit and opens a TPtyLink on its slave side as port 0. Chunks the reader thread receives are
 * posted to a queued hand-over, which the test pumps on its own thread. Each case sets the link's
 * globals, sends one request, and pumps until a reply or state condition holds. It then checks
 * what the unit recorded and that the unit found no malformed request.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "../link/LinkTestKit.h"
#include "CmdFrames.h"
#include "HdlComRx.h"
#include "HdlFmWrUpX.h"
#include "PseudoRandom.h"
#include "PtyLink.h"
#include "SerialRuns.h"
#include "SimFwrFile.h"
#include "SimUnit.h"

namespace {
class LinkWithSim : public LinkTest {
  protected:
    platform::TQueuedHandOver gui;
    std::unique_ptr<zqsim::TSimUnit> unit;
    std::unique_ptr<TPtyLink> line;

    // The unit is made first because the line opens the unit's slave path. CommArr[0] then routes
    // every send for unit 0 over this pty.
    void Plug(const zqsim::TSimConfig& cfg) {
        unit = std::make_unique<zqsim::TSimUnit>(cfg);
        line = std::make_unique<TPtyLink>(unit->SlavePath(), 0);
        CommArr[0] = line.get();
        ComPortName[0] = "COM1";
    }
    void SetUp() override {
        LinkTest::SetUp();
        // With the sink set, PostToGui from the reader thread queues into gui. Nothing reaches
        // HdlComRxData until the test calls Pump.
        platform::SetHandOverSink(&gui);
        SetRandSeed(77);
    }
    // Resetting the line joins its reader thread, so no chunk can be posted after this point. The
    // Pump then delivers chunks already queued before the sink is cleared.
    void TearDown() override {
        line.reset();
        unit.reset();
        gui.Pump();
        platform::SetHandOverSink(nullptr);
        LinkTest::TearDown();
    }
};

// Statuses gathered by RecStatus. Each case clears it before registering the handler.
std::vector<uint8_t> Seen;
// Only the status byte is kept; the other two arguments are ignored.
void RecStatus(uint8_t status, uint8_t, uint16_t) {
    Seen.push_back(status);
}
} // namespace

TEST_F(LinkWithSim, TheUnitAcceptsAndUnscramblesTheConfigurationBlockThatLinkBuilds) {
    Plug({});
    ChipSeriesCode = 0x0C;
    ChipPartIdx = 2;
    FlashPageCnt = 0x80;
    EepSize = 0x1A00;
    ChipName = "FM33LC046N";
    ObjFileName = "app.hex";
    SnEnable = 15;
    SnLen = 4;
    SnStep = 3;
    SnStart = 0x00C0DB00; // bytes that need escaping
    SnAddr = 0x7FF0;
    ChkSumReady = 5;
    FlashCrc16 = 0xC0DB;
    AllDataCrc16 = 0xDBC0;
    // The 128 user bytes alternate 0xDB at even and 0xC0 at odd indices, the same two bytes as in
    // SnStart.
    for (int i = 0; i < 128; ++i)
        CfgBuf[i] = static_cast<uint8_t>(i % 2 ? 0xC0 : 0xDB);
    Seen.clear();
    RegisterReplyHandler(pcDnldCfg, RecStatus);
    DevLinked[0] = 1;
    PendCmd[0] = pcDnldCfg;
    const uint16_t key = 0xABCD;
    ASSERT_TRUE(OpenDnldSn(0b1)); // unit 0 alone: the collected start and step
    TakeRunSettings(0);           // as the download's starter does
    TxDnldCfgBlk(wcDnldCfgBlk, key, 0);
    // The handler is unregistered before the assertion, so a timeout that ends the case early
    // still does not leave it registered.
    const bool replied = PumpUntil(gui, [] { return !Seen.empty(); });
    RegisterReplyHandler(pcDnldCfg, nullptr);
    ASSERT_TRUE(replied);
    EXPECT_EQ(Seen[0], 0x06);
    const auto dl = unit->CfgDownload();
    ASSERT_TRUE(dl.has_value());
    EXPECT_TRUE(dl->Good());
    EXPECT_EQ(dl->Key, key);
    EXPECT_TRUE(zqsim::CfgSnEnabled(dl->Block));
    EXPECT_EQ(zqsim::CfgSnStep(dl->Block), 3);
    EXPECT_EQ(zqsim::CfgSnStart(dl->Block), 0x00C0DB00u);
    EXPECT_EQ(zqsim::CfgFlashPages(dl->Block), 0x80);
    EXPECT_EQ(zqsim::CfgEepSize(dl->Block), 0x1A00);
    EXPECT_EQ(zqsim::CfgSumWordA(dl->Block), 0xC0DB);
    EXPECT_EQ(zqsim::CfgSumWordB(dl->Block), 0xDBC0);
    // The layout these checks rely on: CfgBuf's 128 bytes from offset 112, the chip name at 240
    // and the object file name at 256. Both names are read as NUL-terminated strings.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&dl->Block[240])), "FM33LC046N");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&dl->Block[256])), "app.hex");
    EXPECT_TRUE(std::equal(CfgBuf, CfgBuf + 128, dl->Block.begin() + 112));
    // gtest streams the message only on failure, so front() is never called on an empty vector.
    EXPECT_TRUE(unit->Violations().empty()) << unit->Violations().front();
}

TEST_F(LinkWithSim, AnOlderUnitIsUpgradedOverItsLineAndThenIdentifiesAsCurrent) {
    zqsim::TSimConfig cfg;
    cfg.Version = "V1.01";
    Plug(cfg);
    zqsim::TFwrFields spec;
    spec.Version = "V1.03";
    // Three blocks, which the unit must report receiving at the end.
    spec.Image = zqsim::MakeFwrImage("V1.03", 3);
    const auto fwr =
        std::filesystem::temp_directory_path() / ("zq_e2e_" + std::to_string(::getpid()) + ".FWR");
    std::string err;
    ASSERT_TRUE(zqsim::WriteFwrFile(fwr.string(), spec, &err)) << err;
    LoadFmWrFile(fwr.string());
    // Removing the file at once is possible because LoadFmWrFile has already copied the image into
    // FmWrBuf, as the next asserts show.
    std::filesystem::remove(fwr);
    ASSERT_EQ(FmWrValid, 1);
    ASSERT_STREQ(FmWrVersion, "V1.03");
    ASSERT_TRUE(std::equal(spec.Image.begin(), spec.Image.end(), FmWrBuf));

    TxDevProbe(0);
    // All four must hold together: the unit finished its upgrade, the program's unit is no longer
    // busy, no command is pending, and the unit has nothing left to send.
    const bool upgraded = PumpUntil(gui, [this] {
        return unit->UpgradeEnded() && FmWrUnitBusy[0] == 0 && PendCmd[0] == pcNone && !unit->OutputPending();
    });
    ASSERT_TRUE(upgraded) << "blocks received: " << unit->FirmwareBlocks();
    EXPECT_EQ(DevCount, 1);
    EXPECT_EQ(unit->FirmwareBlocks(), 3);
    EXPECT_EQ(zqsim::SentBytesOfImage(unit->FirmwareImage()), zqsim::SentBytesOfImage(spec.Image));
    const std::vector<std::string> log = LogTexts();
    EXPECT_NE(std::find(log.begin(), log.end(), "C1 : Firmware 1 Upgrade Completed!"), log.end());
    // A full, blue gauge marks the completed upgrade.
    EXPECT_EQ(win.gauges[0].pos, win.gauges[0].max);
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcBlue);

    // The next search finds the unit current.
    DevLinked[0] = 0;
    StartDevCount();
    TxDevProbe(0);
    ASSERT_TRUE(PumpUntil(gui, [] { return DevCount == 1; }));
    EXPECT_EQ(win.panel.back(), "ZQ100VYR V1.03,");
    EXPECT_EQ(PendCmd[0], pcNone);
    EXPECT_EQ(FmWrUnitBusy[0], 0);
    // Still three blocks, so the second probe started no new upgrade.
    EXPECT_EQ(unit->FirmwareBlocks(), 3);
    EXPECT_TRUE(unit->Violations().empty()) << unit->Violations().front();
}
