// Serial numbers by run: the numbers a run holds, runs that overlap, and when SnStart moves on.
#include "SerialRuns.h"
#include "EngineTestKit.h"
#include "StepStarters.h"
#include "UnitTimer.h"

namespace {

class SerialRuns : public EngineTest {
  protected:
    // Unit u of a run gets SnStart + u*SnStep, here 0x100 + 2*u, so the expected numbers below are
    // 0x100 plus twice the unit index.
    void SetUp() override {
        EngineTest::SetUp();
        SnEnable = 15;
        SnOnline = 1;
        SnStart = 0x100;
        SnStep = 2;
        SnAddr = 0x7F00;
    }
    // One command's automatic run on the units in `units`.
    static void AutoRun(uint16_t units) {
        // The run is opened for the whole mask before any unit starts, so every unit in it takes
        // its number from the same SnStart.
        OpenSnRun(units);
        for (uint8_t u = 0; u < MaxUnits; ++u)
            if (units & 1u << u) CmdAutoBlankChk(u);
    }
    // Ends the unit's command with reply code 0x45, a failure. A run gives back its place only
    // when its last unit has ended.
    void Fail(uint8_t unit) { ReplyCode(unit, 0x45); }
};

TEST_F(SerialRuns, ARunStartedWhileAnotherRunsTakesNumbersBeyondIt) {
    AutoRun(0b011);
    // Unit 0 gets 0x100 and unit 1 gets 0x102, which is SnStart plus the unit index times SnStep.
    EXPECT_EQ(RunSn[0].Value, 0x100u);
    EXPECT_EQ(RunSn[1].Value, 0x102u);
    Fail(0);
    EXPECT_EQ(SnStart, 0x100u) << "unit 1 still runs";
    // The first run still holds 0x100 and 0x102, so this new run starts at 0x104.
    AutoRun(0b001); // unit 0 again, Space held down
    EXPECT_EQ(RunSn[0].Value, 0x104u);
    Fail(1);
    // SnStart moves past the first run's two numbers only: 0x100 + 2*2.
    EXPECT_EQ(SnStart, 0x104u) << "the first run has ended: two numbers";
    EXPECT_EQ(win.advanceSn, 1);
    // This run follows the second run's single number 0x104, so it starts at 0x106, and unit 1
    // takes that run's second slot.
    AutoRun(0b010);
    EXPECT_EQ(RunSn[1].Value, 0x106u + 2) << "beyond the run of unit 0, as unit 1";
    Fail(0);
    Fail(1);
    // Both remaining runs end: one number for the run of unit 0 and two for the run that reaches
    // unit 1, so 0x104 + 2 + 4 = 0x10A, and no numbers stay reserved.
    EXPECT_EQ(SnStart, 0x104u + 2 + 4);
    EXPECT_EQ(SnReserved, 0u);
}

TEST_F(SerialRuns, AUnitMadeIdleWithoutAnEndLeavesItsRunAtTheNextTick) {
    AutoRun(0b100);
    UnitBusy[2] = 0; // as a new device search does
    EXPECT_EQ(SnStart, 0x100u);
    TickUnitTimeOuts();
    // A run covers every unit up to its highest, here units 0 to 2, so SnStart moves three
    // numbers: 0x100 + 3*2.
    EXPECT_EQ(SnStart, 0x106u);
}

TEST_F(SerialRuns, WithoutOnlineNumberingARunHoldsNoNumbers) {
    SnOnline = 0;
    AutoRun(0b101);
    // Numbers are still given out by unit index, 0x100 + 2*2. Without online numbering, ending the
    // run neither moves SnStart nor counts an advance, so the next run starts at 0x100 again.
    EXPECT_EQ(RunSn[2].Value, 0x104u);
    Fail(0);
    Fail(2);
    EXPECT_EQ(SnStart, 0x100u);
    EXPECT_EQ(win.advanceSn, 0);
    AutoRun(0b1);
    EXPECT_EQ(RunSn[0].Value, 0x100u);
}

TEST_F(SerialRuns, AStarterWithoutACommandsRunIsARunOfItsOwn) {
    CmdAutoBlankChk(3);
    // With no run open, the starter opens one for itself, and unit 3 takes 0x100 + 3*2.
    EXPECT_EQ(RunSn[3].Value, 0x106u);
    Fail(3);
    EXPECT_EQ(SnStart, 0x108u) << "four numbers: units 0 to 3";
}

} // namespace

namespace {

TEST_F(SerialRuns, ADownloadGivesEachUnitItsOwnStartAndTheGangsStep) {
    struct TCase {
        uint16_t units;
        uint8_t enable;
        uint16_t step;
        bool taken;
        std::vector<std::pair<uint32_t, uint16_t>> startStep; // of units 0, 1, 2
    };
    // DnldStep is SnStep times the number of units up to the highest in the mask, 2*3 = 6 here.
    // Step 0x7FFF gives 0xFFFE, while 0x8000*2 and 0x5556*3 pass 0xFFFF, so those downloads are
    // refused and nothing is written. With SnEnable 0 the collected start and step go through
    // unchanged.
    const TCase cases[] = {
        {0b111, 15, 2, true, {{0x100, 6}, {0x102, 6}, {0x104, 6}}},
        {0b101, 15, 2, true, {{0x100, 6}, {0, 0}, {0x104, 6}}},
        {0b011, 0, 2, true, {{0x100, 2}, {0x100, 2}, {0, 0}}}, // numbers off: as collected
        {0b011, 15, 0x7FFF, true, {{0x100, 0xFFFE}, {0x80FF, 0xFFFE}, {0, 0}}},
        {0b011, 15, 0x8000, false, {{0, 0}, {0, 0}, {0, 0}}},
        {0b100, 15, 0x5556, false, {{0, 0}, {0, 0}, {0, 0}}}, // unit 2 alone still steps over 0 and 1
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "units " << c.units << " step " << c.step);
        // Clearing RunSn makes units left out of the mask, and every unit of a refused download,
        // read back zero.
        std::fill(std::begin(RunSn), std::end(RunSn), TUnitSn{});
        SnEnable = c.enable;
        SnStart = 0x100;
        SnStep = c.step;
        EXPECT_EQ(OpenDnldSn(c.units), c.taken);
        for (uint8_t u = 0; u < 3; ++u) {
            EXPECT_EQ(RunSn[u].DnldStart, c.startStep[u].first) << "unit " << int(u);
            EXPECT_EQ(RunSn[u].DnldStep, c.startStep[u].second) << "unit " << int(u);
        }
    }
}

TEST_F(SerialRuns, ADownloadStartedWithoutItsCommandIsADownloadOfItsOwn) {
    // Without OpenDnldSn before it, the starter reserves numbers on its own for units 0 to 2, as
    // in the 0b111 case.
    CmdStartDnld(2);
    EXPECT_EQ(RunSn[2].DnldStart, 0x104u);
    EXPECT_EQ(RunSn[2].DnldStep, 6u);
    EXPECT_EQ(PendCmd[2], pcDnldCfg);
    SnStep = 0x5556;
    // Four units times 0x5556 overflows 16 bits, so the start is refused before the unit is marked
    // busy or anything is sent.
    CmdStartDnld(3);
    EXPECT_EQ(LastLog(), "C4 : The S/N Gain is too large for this number of programmers!");
    EXPECT_EQ(UnitBusy[3], 0);
    EXPECT_TRUE(win.ports[3].sent.empty());
}

} // namespace
