/*
 * Runs the programmer's per-unit command chains against simulated units in a test rig. Each test
 * sets the shared globals (images, enable switches, serial-number and range settings), starts a
 * command for a unit index and pumps until that unit is idle. It then compares the log lines, the
 * gauge and pending state, and the simulated unit's chip contents and request counts. Faults
 * injected into a unit (silence, short data, a bare result byte) or raw replies sent through it
 * drive the error paths. The log prefix "C<n>" is the unit index plus one, and most tests end by
 * checking that every request sent was well formed.
 */
#include <fstream>
#include <iterator>

#include "SerialRuns.h"
#include "SimRig.h"
#include "StepStarters.h"
#include "UnitTimer.h"

namespace {

using zqsim::TSimArea;
using zqsim::TSimReq;

class ChainsTest : public SimRigTest {
  protected:
    // Each area gets its own pattern, so a byte taken from the wrong buffer or offset shows in a
    // comparison. In the code pattern, i * 31 alone repeats every 256 bytes; adding i >> 8 makes
    // each 256-byte block differ. For example, i = 0 gives 0 and i = 256 gives 1.
    void SetUp() override {
        SimRigTest::SetUp();
        for (uint32_t i = 0; i < 0x8000; ++i)
            FlashBuf[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
        for (uint32_t i = 0; i < 0x1A00; ++i)
            EepBuf[i] = static_cast<uint8_t>(i * 5 + 0x40);
        for (uint32_t i = 0; i < 256; ++i)
            CfgBuf[i] = static_cast<uint8_t>(0xA0 ^ i);
        DataLoaded = 1;
    }
    // The first n bytes of the code image, to compare with what a unit holds or what a read filled
    // in.
    TBytes Image(uint32_t n) const { return TBytes(FlashBuf, FlashBuf + n); }
    // True when any log line equals text exactly, wherever it is; LastLog only looks at the final
    // line.
    bool Logged(const std::string& text) const {
        const auto t = LogTexts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
};

TEST_F(ChainsTest, AutomaticRunOnABlankChipProgramsAndVerifiesWithoutErasing) {
    auto& sim = AddUnit();
    CmdAutoBlankChk(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    const std::vector<std::string> want = {
        "C1 : Start to Chip Blank Checking......",
        "C1 : Chip is Blank!",
        "C1 : Start to Program Code Flash Data......",
        "C1 : Code Flash Programm Successed!",
        "C1 : Start to Verify Code Flash Data......",
        "C1 : Code Flash Data Verify Successed!",
        "C1 : Chip programming Successed!",
    };
    // A blank chip is programmed and verified with no erase step in between, which the zero Erase
    // count below confirms.
    EXPECT_EQ(LogTexts(), want);
    EXPECT_EQ(sim.ReadChip(TSimArea::Code, 0, 0x8000), Image(0x8000));
    EXPECT_EQ(sim.RequestCount(TSimReq::Erase), 0u);
    // 0x8000 bytes in 8 requests means each program block carries 0x1000 bytes.
    EXPECT_EQ(sim.RequestCount(TSimReq::PrgCode), 8u);
    EXPECT_EQ(sim.RequestCount(TSimReq::WtOpb), 0u);
    // Blue with the gauge at its maximum is the success end, and pcNone shows that no command is
    // left pending for the unit.
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcBlue);
    EXPECT_EQ(win.gauges[0].pos, win.gauges[0].max);
    EXPECT_EQ(PendCmd[0], pcNone);
    ExpectWellFormedRequests();
}

TEST_F(ChainsTest, AutomaticRunErasesAChipThatIsNotBlankOrIsProtected) {
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        auto& sim = AddUnit();
        // Each pass adds a new unit, so u is the index of the one just added: 0 on the first pass
        // and 1 on the second.
        const uint8_t u = static_cast<uint8_t>(sims.size() - 1);
        // Sixteen zero bytes at 0x100 are enough to make the chip fail its blank check when it is
        // not protected.
        sim.SetChip(TSimArea::Code, 0x100, TBytes(16, 0x00));
        sim.SetReadProtected(protect);
        memo.lines.clear();
        CmdAutoBlankChk(u);
        ASSERT_TRUE(PumpUntilIdle(u));
        const std::string c = "C" + std::to_string(u + 1) + " : ";
        EXPECT_TRUE(
            Logged(c + (protect ? "Chip has been protected, do erasing......" : "Chip is not blank!")));
        EXPECT_TRUE(Logged(c + "Do Chip Erase......"));
        EXPECT_TRUE(Logged(c + "Chip has been erased!"));
        EXPECT_EQ(LastLog(), c + "Chip programming Successed!");
        // After the erase the whole image is programmed, so the chip matches it in full.
        EXPECT_EQ(sim.ReadChip(TSimArea::Code, 0, 0x8000), Image(0x8000));
    }
    ExpectWellFormedRequests();
}

TEST_F(ChainsTest, AutomaticRunWithDataFlashAndOptionBytesDoesEveryStep) {
    auto& sim = AddUnit();
    EepPrgEn = 1;
    OpbWriteEn = 1;
    // 0x1A00 bytes of data flash go out in two blocks of at most 0x1000 bytes (4096 + 2560), hence
    // two PrgData requests and two RdData requests for the verify.
    EepSize = 0x1A00;
    CmdAutoBlankChk(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    for (const char* line :
         {"C1 : Data Flash Programm Successed!", "C1 : Start to Verify Data Flash Data......",
          "C1 : Data Flash Verify Successed!", "C1 : Write Option Byte Successed!"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(LastLog(), "C1 : Chip programming Successed!");
    EXPECT_EQ(sim.ReadChip(TSimArea::Data, 0, 0x1A00), TBytes(EepBuf, EepBuf + 0x1A00));
    EXPECT_EQ(sim.ReadChip(TSimArea::Option, 0, 256), TBytes(CfgBuf, CfgBuf + 256));
    EXPECT_EQ(sim.RequestCount(TSimReq::PrgData), 2u);
    EXPECT_EQ(sim.RequestCount(TSimReq::RdData), 2u);
    ExpectWellFormedRequests();
}

TEST_F(ChainsTest, TwoUnitsEachGetTheirOwnSerialNumberAndVerify) {
    auto& sim0 = AddUnit();
    auto& sim1 = AddUnit();
    SnEnable = 15;
    SnOnline = 1;
    // The serial number is written little-endian at SnAddr. Unit 0 gets 0x12340010 ({10 00 34 12})
    // and unit 1 gets one step more, 0x12340015.
    SnStart = 0x12340010;
    SnStep = 5;
    SnAddr = 0x7F00;
    OpenSnRun(0b11); // one command for both units
    CmdAutoBlankChk(0);
    CmdAutoBlankChk(1);
    // Both units run at once, so the wait ends only when neither is busy.
    ASSERT_TRUE(PumpUntil([] { return !UnitBusy[0] && !UnitBusy[1]; }));
    EXPECT_EQ(sim0.ReadChip(TSimArea::Code, 0x7F00, 4), (TBytes{0x10, 0x00, 0x34, 0x12}));
    EXPECT_EQ(sim1.ReadChip(TSimArea::Code, 0x7F00, 4), (TBytes{0x15, 0x00, 0x34, 0x12}));
    EXPECT_EQ(sim1.ReadChip(TSimArea::Code, 0x7F04, 0x100), TBytes(FlashBuf + 0x7F04, FlashBuf + 0x8004));
    EXPECT_TRUE(Logged("C1 : Chip programming Successed!"));
    EXPECT_TRUE(Logged("C2 : Chip programming Successed!"));
    // No box is raised: online serial numbering asks nothing of the user.
    EXPECT_TRUE(win.boxes.empty());
    EXPECT_EQ(win.advanceSn, 1) << "once for the run";
    // The start value moves two steps (0x10 + 2 * 5 = 0x1A), one for each unit, even though
    // advanceSn ran once.
    EXPECT_EQ(SnStart, 0x1234001Au);
    // the next run numbers on from the advanced start value
    CmdAutoBlankChk(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    // The next run on unit 0 alone takes the advanced value, 0x1234001A.
    EXPECT_EQ(sim0.ReadChip(TSimArea::Code, 0x7F00, 4), (TBytes{0x1A, 0x00, 0x34, 0x12}));
    ExpectWellFormedRequests();
}

TEST_F(ChainsTest, WithoutDataFlashEachDataStepCountsNoPageAndItsFirstBlockCompletesIt) {
    struct Case {
        void (*start)(uint8_t);
        TSimReq dataStep;
        const char* last;
    };
    const Case cases[] = {
        {CmdAutoBlankChk, TSimReq::PrgData, "Chip programming Successed!"}, // its data verify too
        {CmdStartDnld, TSimReq::DnldData, "Data Donwload Success!"},
        {CmdRdData, TSimReq::RdData, "Data Flash has been read out!"},
    };
    // With a data-flash size of 0, the data step is still sent once but counts no page. That is
    // why gauge max ends at 0 while the gauge still turns blue.
    EepSize = 0;
    EepPrgEn = 1; // as a project may switch it on for any chip
    const TBytes eep(EepBuf, EepBuf + EepBufSize);
    for (const Case& c : cases) {
        // Each case runs on a fresh unit, so request counts start at zero.
        auto& sim = AddUnit();
        const uint8_t u = static_cast<uint8_t>(sims.size() - 1);
        SCOPED_TRACE(c.last);
        c.start(u);
        ASSERT_TRUE(PumpUntilIdle(u));
        EXPECT_EQ(LastLog(), "C" + std::to_string(u + 1) + " : " + c.last);
        EXPECT_EQ(win.gauges[u].color, TGaugeColor::gcBlue);
        EXPECT_EQ(win.gauges[u].max, 0) << "the last data step counted no page";
        EXPECT_EQ(sim.RequestCount(c.dataStep), 1u);
        // The automatic run verifies its data and the read command reads it, one RdData each; a
        // download reads nothing back.
        EXPECT_EQ(sim.RequestCount(TSimReq::RdData), c.dataStep == TSimReq::DnldData ? 0u : 1u);
        // The image is compared in full against its copy taken before the loop, so a read that
        // counted no page must leave every byte as it was.
        EXPECT_EQ(TBytes(EepBuf, EepBuf + EepBufSize), eep) << "no data-flash byte read";
    }
    ExpectWellFormedRequests();
}

TEST_F(ChainsTest, AVerifyMismatchEndsRedAfterTheBoxWhicheverButton) {
    auto& sim = AddUnit();
    sim.SetChip(TSimArea::Code, 0, Image(0x8000));
    // One byte at 0x4321 differs from the image, and the box names exactly that address in eight
    // hex digits.
    sim.SetChip(TSimArea::Code, 0x4321, {0x00});
    // Yes and Abort both end the same way: the log line and the red gauge do not depend on the
    // answer.
    for (TMsgAnswer a : {TMsgAnswer::maYes, TMsgAnswer::maAbort}) {
        win.boxes.clear();
        win.answers = {a};
        CmdVfyCode(0);
        ASSERT_TRUE(PumpUntilIdle(0));
        ASSERT_EQ(win.boxes.size(), 1u);
        EXPECT_NE(win.boxes[0].find("Chip 1 : Address 0x00004321,"), std::string::npos);
        EXPECT_EQ(LastLog(), "C1 : Data Verify error!");
        EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
    }
}

TEST_F(ChainsTest, AStepWithoutAReplyEndsByItsTimeOut) {
    auto& sim = AddUnit();
    sim.InjectFault(TSimReq::BlankChk, zqsim::TSimFault::Silence);
    CmdBlankChk(0);
    // The silenced check must have been sent before the ticks start, otherwise the time-out would
    // run on a step not yet begun.
    ASSERT_TRUE(PumpUntil([&] { return sim.RequestCount(TSimReq::BlankChk) == 1; }));
    // The cap of 500 ticks makes a missing time-out fail the test instead of hanging it.
    for (int i = 0; i < 500 && UnitBusy[0]; ++i)
        TickUnitTimeOuts();
    EXPECT_EQ(LastLog(), "C1 : Command Execute Time Out!");
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
    EXPECT_EQ(PendCmd[0], pcNone);
}

TEST_F(ChainsTest, DownloadThenStandAloneCyclesAreCountedFromTheStatusReports) {
    auto& sim = AddUnit();
    EepPrgEn = 1;
    EepSize = 0x1A00;
    // DnldDoneCnt counts finished downloads from zero, so exactly one is expected after this
    // command.
    DnldDoneCnt = 0;
    CmdStartDnld(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    EXPECT_EQ(LastLog(), "C1 : Data Donwload Success!");
    EXPECT_EQ(DnldDoneCnt, 1);
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcBlue);
    // After the download the unit receives a Reset request before the downloaded images are
    // inspected.
    ASSERT_TRUE(PumpUntil([&] { return sim.RequestCount(TSimReq::Reset) == 1; }));
    const TBytes code = sim.DownloadedCode();
    // The unit may hold more than the image, so only the first 0x8000 code bytes and 0x1A00 data
    // bytes are compared.
    ASSERT_GE(code.size(), 0x8000u);
    EXPECT_EQ(TBytes(code.begin(), code.begin() + 0x8000), Image(0x8000));
    const TBytes data = sim.DownloadedData();
    ASSERT_GE(data.size(), 0x1A00u);
    EXPECT_EQ(TBytes(data.begin(), data.begin() + 0x1A00), TBytes(EepBuf, EepBuf + 0x1A00));

    // Stand-alone cycles are reported by the unit itself. A good cycle raises OkCnt, and a failed
    // one with code 0x31 logs that code and then the updated OK/NG counts.
    ASSERT_TRUE(sim.RunStandAloneCycle(true));
    ASSERT_TRUE(PumpUntil([] { return OkCnt[0] == 1; }));
    EXPECT_EQ(LastLog(), "C1 : OK=1, NG=0.");
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcBlue);
    ASSERT_TRUE(sim.RunStandAloneCycle(false, 0x31));
    ASSERT_TRUE(PumpUntil([] { return NgCnt[0] == 1; }));
    const auto t = LogTexts();
    EXPECT_EQ(t[t.size() - 2], "C1 : Progrmming Completed : Failed : Error=0x31!");
    EXPECT_EQ(t.back(), "C1 : OK=1, NG=1.");
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
    // Status reports only update counts and colour; they leave the unit idle.
    EXPECT_EQ(UnitBusy[0], 0); // reports start no operation
    ExpectWellFormedRequests();
}

TEST_F(ChainsTest, EachReadFillsItsImageOrTheDumpFile) {
    auto& sim = AddUnit();
    TBytes chip(0x8000), data(0x1A00);
    for (size_t i = 0; i < chip.size(); ++i)
        chip[i] = static_cast<uint8_t>(i * 3 + 7);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i ^ 0xC3);
    sim.SetChip(TSimArea::Code, 0, chip);
    sim.SetChip(TSimArea::Data, 0, data);
    sim.SetChip(TSimArea::Option, 0, TBytes{1, 2, 3, 4, 5, 6, 7, 8});
    EepSize = 0x1A00;

    CmdRdCode(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    EXPECT_EQ(Image(0x8000), chip);
    EXPECT_EQ(FlashReadDone, 1);
    EXPECT_EQ(win.rdCodeChk, 1);

    // Filling with 0xFF first shows the read wrote exactly 0x1A00 bytes: the byte just past it
    // stays 0xFF.
    std::fill(std::begin(EepBuf), std::end(EepBuf), 0xFF);
    CmdRdData(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    EXPECT_EQ(TBytes(EepBuf, EepBuf + 0x1A00), data);
    EXPECT_EQ(EepBuf[0x1A00], 0xFF);
    EXPECT_EQ(win.eepView, 1);

    CmdRdOpb(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    ASSERT_EQ(win.rdCfgChk, std::vector<int>{0});
    // The read option bytes land in the unit's command buffer at offsets 8 to 15.
    EXPECT_EQ(TBytes(CmdBuf[0] + 8, CmdBuf[0] + 16), (TBytes{1, 2, 3, 4, 5, 6, 7, 8}));

    // 40 bytes from 0x100 go to RdAdr.BIN and the memo. There is a start line, a header, and rows
    // of 16 bytes: 16 + 16 + 8. The first byte is chip[0x100] = (0x300 + 7) & 0xFF = 0x07. The
    // last row, at 0x120, is 13 prefix characters plus 8 × 3.
    RdStartAdr = 0x100;
    RdLength = 40;
    memo.lines.clear();
    CmdRdSpecAdr(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    std::ifstream f(root / "RdAdr.BIN", std::ios::binary);
    EXPECT_EQ(TBytes(std::istreambuf_iterator<char>(f), {}),
              TBytes(chip.begin() + 0x100, chip.begin() + 0x128));
    ASSERT_EQ(memo.lines.size(), 5u);
    EXPECT_EQ(memo.lines[1], "> Read Specific Address data as below: ");
    EXPECT_EQ(memo.lines[2].substr(0, 16), "0x00000100 : 07 ");
    EXPECT_EQ(memo.lines[4].rfind("0x00000120 : ", 0), 0u);
    EXPECT_EQ(memo.lines[4].size(), 13u + 8 * 3);
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcBlue);

    // a dump file that cannot be replaced (a folder of its name) ends the read as failed
    std::filesystem::remove(root / "RdAdr.BIN");
    // A folder with the dump file's name cannot be replaced by a file, so the read ends red with
    // the cannot-create line first.
    std::filesystem::create_directories(root / "RdAdr.BIN" / "inside");
    memo.lines.clear();
    CmdRdSpecAdr(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
    ASSERT_EQ(memo.lines.size(), 6u);
    EXPECT_NE(memo.lines[0].find("C1 : Cannot create file"), std::string::npos) << memo.lines[0];

    // the chip-ID reply has no handler: the step waits for its time-out
    CmdRdChipId(0);
    // The wait ends once the request was sent and the simulator has nothing left to send; one more
    // pump hands over anything received, and the unit must still be busy.
    ASSERT_TRUE(PumpUntil([&] { return sim.RequestCount(TSimReq::RdChipId) == 1 && !sim.OutputPending(); }));
    handOver.Pump();
    EXPECT_EQ(UnitBusy[0], 1);
    for (int i = 0; i < 1000 && UnitBusy[0]; ++i)
        TickUnitTimeOuts();
    EXPECT_EQ(LastLog(), "C1 : Command Execute Time Out!");
    ExpectWellFormedRequests();
}

} // namespace

namespace {

TEST_F(ChainsTest, SingleStepsEndWhereTheirCommandEnds) {
    auto& sim = AddUnit();
    EepPrgEn = 1;
    EepSize = 0x1A00;
    struct Step {
        void (*start)(uint8_t);
        const char* last;
        TGaugeColor color;
    };
    const Step steps[] = {
        {CmdBlankChk, "C1 : Chip is Blank!", TGaugeColor::gcBlue},
        {CmdPrgCode, "C1 : Data Flash Programm Successed!", TGaugeColor::gcBlue},
        {CmdBlankChk, "C1 : Chip is not blank!", TGaugeColor::gcRed},
        {CmdVfyCode, "C1 : Data Flash Verify Successed!", TGaugeColor::gcBlue},
        {CmdWtOpb, "C1 : Write Option Byte Successed!", TGaugeColor::gcBlue},
        {CmdEraseChip, "C1 : Chip has been erased!", TGaugeColor::gcBlue},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.last);
        // AutoSeq is cleared before each step so that it ends on its own command instead of
        // chaining on.
        AutoSeq[0] = 0;
        s.start(0);
        ASSERT_TRUE(PumpUntilIdle(0));
        EXPECT_EQ(LastLog(), s.last);
        EXPECT_EQ(win.gauges[0].color, s.color);
    }
    // the program command went on to the data flash but verified nothing
    EXPECT_EQ(sim.RequestCount(TSimReq::RdCode), 8u);
    EXPECT_EQ(sim.RequestCount(TSimReq::PrgData), 2u);
    EXPECT_EQ(sim.ReadChip(TSimArea::Code, 0, 0x100), TBytes(0x100, 0xFF)); // erased at the end
    // Single steps never advance the serial number.
    EXPECT_EQ(win.advanceSn, 0);
    ExpectWellFormedRequests();
}

TEST_F(ChainsTest, TheLogSpeaksChineseWhenTheLanguageSaysSo) {
    AddUnit();
    // With data flash and option bytes on, the run programs both areas before it verifies either,
    // and writes option bytes last.
    SetLangFlag(0);
    EepPrgEn = 1;
    OpbWriteEn = 1;
    EepSize = 0x1A00;
    CmdAutoBlankChk(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    const std::vector<std::string> want = {
        "C1 : 开始芯片查空......",
        "C1 : 芯片为空！",
        "C1 : 开始Code Flash编程......",
        "C1 : Code Flash编程操作成功！",
        "C1 : 开始Data Flash数据编程......",
        "C1 : Data Flash编程操作成功！",
        "C1 : 开始Code Flash数据校验......",
        "C1 : Flash数据校验成功！",
        "C1 : 开始Data Flash数据校验......",
        "C1 : Data Flash数据校验成功！",
        "C1 : 写芯片Option Data......",
        "C1 : 写Option数据操作成功！",
        "C1 : 编程操作成功！",
    };
    EXPECT_EQ(LogTexts(), want);
    memo.lines.clear();
    CmdStartDnld(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"C1 : 开始下载芯片数据......",
                                                    "C1 : Code Flash下载完成,开始下载Data Flash数据......",
                                                    "C1 : 数据下载成功！"}));
    memo.lines.clear();
    AutoSeq[0] = 0; // as the single-step commands clear it
    CmdEraseChip(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    CmdRdCode(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    CmdRdData(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    CmdRdOpb(0);
    ASSERT_TRUE(PumpUntilIdle(0));
    EXPECT_EQ(LogTexts(),
              (std::vector<std::string>{"C1 : 执行芯片擦除......", "C1 : 擦除芯片操作成功！",
                                        "C1 : 读取芯片Code Flash Data......", "C1 : Code Flash数据读取成功！",
                                        "C1 : 读取芯片Data Flash Data......", "C1 : 读取Data Flash数据成功！",
                                        "C1 : 读取芯片Option Data ......"}));
}

} // namespace

namespace {

TEST_F(ChainsTest, AShortOrOneByteReplyToADataStepIsAPacketErrorAndNoImageByteChanges) {
    struct Case {
        void (*start)(uint8_t);
        TSimReq on;
        zqsim::TSimFault fault;
        int param;
    };
    const Case cases[] = {
        {CmdVfyCode, TSimReq::RdCode, zqsim::TSimFault::ShortData, 100},
        {CmdRdCode, TSimReq::RdCode, zqsim::TSimFault::ShortData, 4095},
        {CmdRdData, TSimReq::RdData, zqsim::TSimFault::Result, 0x06},
        {CmdRdOpb, TSimReq::RdOpb, zqsim::TSimFault::ShortData, 7},
        {CmdRdSpecAdr, TSimReq::RdSpecAdr, zqsim::TSimFault::Result, 0x00},
    };
    // One unit runs all cases, and each fault is injected for a single reply. The code image and
    // data image must end unchanged across all five cases.
    auto& sim = AddUnit();
    EepSize = 0x1A00;
    RdStartAdr = 0;
    RdLength = 16;
    // For scale: a code block carries 0x1000 bytes, so the RdCode read's short length of 4095 is
    // one byte under a full block.
    const TBytes code = Image(0x8000), data(EepBuf, EepBuf + 0x1A00);
    for (const Case& c : cases) {
        SCOPED_TRACE(zqsim::ReqName(c.on));
        sim.InjectFault(c.on, c.fault, 1, c.param);
        c.start(0);
        ASSERT_TRUE(PumpUntilIdle(0));
        EXPECT_EQ(LastLog(), "C1 : Packet Error!");
        EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
    }
    EXPECT_EQ(Image(0x8000), code);
    EXPECT_EQ(TBytes(EepBuf, EepBuf + 0x1A00), data);
    EXPECT_TRUE(win.boxes.empty());
    EXPECT_TRUE(win.rdCfgChk.empty());
    // A failed specific-address read creates no dump file at all.
    EXPECT_FALSE(std::filesystem::exists(root / "RdAdr.BIN"));
}

} // namespace

namespace {

TEST_F(ChainsTest, AReplyWithoutItsResultByteIsNoBlockAcknowledgement) {
    struct Case {
        void (*start)(uint8_t);
        TSimReq on;
        TBytes payload; // of a well-checked reply instead of the unit's one-byte result
    };
    const Case cases[] = {
        {CmdStartDnld, TSimReq::DnldCfg, {}},         {CmdStartDnld, TSimReq::DnldCode, {0x06, 0x06}},
        {CmdStartDnld, TSimReq::DnldData, {}},        {CmdPrgCode, TSimReq::PrgCode, TBytes(16, 0x00)},
        {CmdPrgCode, TSimReq::PrgData, {0x00, 0x00}},
    };
    auto& sim = AddUnit();
    EepPrgEn = 1;
    EepSize = 0x1A00;
    for (const Case& c : cases) {
        SCOPED_TRACE(zqsim::ReqName(c.on));
        // Counts are taken per case because the same unit serves every case.
        const size_t before = sim.RequestCount(c.on);
        sim.InjectFault(c.on, zqsim::TSimFault::Silence);
        AutoSeq[0] = 0;
        c.start(0);
        ASSERT_TRUE(PumpUntil([&] { return sim.RequestCount(c.on) == before + 1; }));
        // The silenced request is answered with a reply built from its own frame, so only the
        // payload is wrong.
        sim.SendRaw(zqsim::EncodeFrame(zqsim::MakeReply(sim.LastFrame(c.on), c.payload)));
        ASSERT_TRUE(PumpUntilIdle(0));
        EXPECT_EQ(LastLog(), "C1 : Packet Error!");
        EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
        // A reply without its result byte stops the chain: no next block is requested.
        EXPECT_EQ(sim.RequestCount(c.on), before + 1) << "no further block";
    }
    // None of these downloads counts as done.
    EXPECT_EQ(DnldDoneCnt, 0);
}

} // namespace

namespace {

TEST_F(ChainsTest, AOneReplyStepTakesOnlyAResultByteAsItsAnswer) {
    struct Case {
        void (*start)(uint8_t);
        TSimReq on;
        TBytes payload; // of a well-checked reply instead of the unit's one-byte result
    };
    const Case cases[] = {
        {CmdBlankChk, TSimReq::BlankChk, TBytes(16, 0x00)},
        {CmdBlankChk, TSimReq::BlankChk, {0x06, 0x06}},
        {CmdBlankChk, TSimReq::BlankChk, {}},
        {CmdEraseChip, TSimReq::Erase, TBytes(8, 0x00)},
        {CmdEraseChip, TSimReq::Erase, {0x06, 0x00}},
        {CmdWtOpb, TSimReq::WtOpb, TBytes(4096, 0x06)},
        {CmdWtOpb, TSimReq::WtOpb, {}},
    };
    auto& sim = AddUnit();
    // Each case runs both as a single step (AutoSeq 0) and inside an automatic run (AutoSeq 1);
    // neither may go on after a bad reply.
    for (uint8_t autoSeq : {0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << zqsim::ReqName(c.on) << " payload " << c.payload.size()
                                            << " auto " << int(autoSeq));
            const size_t before = sim.RequestCount(c.on);
            sim.InjectFault(c.on, zqsim::TSimFault::Silence);
            AutoSeq[0] = autoSeq;
            c.start(0);
            ASSERT_TRUE(PumpUntil([&] { return sim.RequestCount(c.on) == before + 1; }));
            // The memo is cleared only after the request was sent, so the single expected line is
            // the reply's own outcome.
            memo.lines.clear();
            sim.SendRaw(zqsim::EncodeFrame(zqsim::MakeReply(sim.LastFrame(c.on), c.payload)));
            ASSERT_TRUE(PumpUntilIdle(0));
            EXPECT_EQ(LogTexts(), std::vector<std::string>{"C1 : Packet Error!"});
            EXPECT_EQ(win.gauges[0].color, TGaugeColor::gcRed);
        }
    // No automatic run reached programming.
    EXPECT_EQ(sim.RequestCount(TSimReq::PrgCode), 0u);
    // 2 erase cases × 2 AutoSeq values gives 4 requests; any chain going on would add more.
    EXPECT_EQ(sim.RequestCount(TSimReq::Erase), 4u); // the erase cases' own requests only
}

} // namespace

namespace {

TEST_F(ChainsTest, ASettingsChangeDuringARunChangesNothingForTheRunningUnit) {
    struct Case {
        const char* what;
        void (*start)(uint8_t);
        TSimReq held; // answered after the settings changed
        uint8_t eepAtStart, opbAtStart;
        size_t codeBlocks, dataBlocks, opbWrites;
    };
    const Case cases[] = {
        {"automatic run, all off at its start", CmdAutoBlankChk, TSimReq::BlankChk, 0, 0, 8, 0, 0},
        {"automatic run, all on at its start", CmdAutoBlankChk, TSimReq::BlankChk, 1, 1, 8, 2, 1},
        {"download, data flash off at its start", CmdStartDnld, TSimReq::DnldCfg, 0, 0, 8, 0, 0},
        {"download, data flash on at its start", CmdStartDnld, TSimReq::DnldCfg, 1, 0, 8, 2, 0},
    };
    EepSize = 0x1A00;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& sim = AddUnit();
        const uint8_t u = static_cast<uint8_t>(sims.size() - 1);
        // The settings in force at the start are set again for each case, since the previous case
        // left them changed.
        FlashPageCnt = 128;
        FlashEndAdr = 0x7FFF;
        EepPrgEn = c.eepAtStart;
        OpbWriteEn = c.opbAtStart;
        sim.InjectFault(c.held, zqsim::TSimFault::Silence);
        c.start(u);
        // The held request has been sent, so the run has started and taken its settings, but it
        // waits for the reply.
        ASSERT_TRUE(PumpUntil([&] { return sim.RequestCount(c.held) == 1; }));
        // A collection for another command meanwhile: other switches, a smaller program range.
        EepPrgEn = !c.eepAtStart;
        OpbWriteEn = !c.opbAtStart;
        FlashPageCnt = 64;
        FlashEndAdr = 0x3FFF;
        // A success result lets the run go on under the changed globals. With 64 pages and an end
        // at 0x3FFF it would send 4 code blocks, but 8 are expected, matching the 0x8000 range at
        // the start.
        sim.SendRaw(zqsim::EncodeFrame(zqsim::MakeResultReply(sim.LastFrame(c.held), 0x06)));
        ASSERT_TRUE(PumpUntilIdle(u));
        EXPECT_EQ(win.gauges[u].color, TGaugeColor::gcBlue) << LastLog();
        const bool download = c.held == TSimReq::DnldCfg;
        EXPECT_EQ(sim.RequestCount(download ? TSimReq::DnldCode : TSimReq::PrgCode), c.codeBlocks);
        EXPECT_EQ(sim.RequestCount(download ? TSimReq::DnldData : TSimReq::PrgData), c.dataBlocks);
        EXPECT_EQ(sim.RequestCount(TSimReq::WtOpb), c.opbWrites);
        if (!download) {
            // The automatic run verifies the same full range it programmed, one read per code
            // block.
            EXPECT_EQ(sim.RequestCount(TSimReq::RdCode), c.codeBlocks);
            EXPECT_EQ(sim.ReadChip(TSimArea::Code, 0, 0x8000), Image(0x8000));
        } else {
            EXPECT_EQ(sim.DownloadedCode(), Image(0x8000));
        }
    }
}

} // namespace
