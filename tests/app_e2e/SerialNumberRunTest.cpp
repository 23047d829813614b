// Serial numbers over consecutive automatic runs of a gang: every chip that got a number got one of
// its own, whatever the units did, and the settings of a started run stay with it.
#include <set>

#include "GangWindowFixture.h"

namespace {

using zqsim::TSimArea;
using zqsim::TSimFault;
using zqsim::TSimReq;

// Where the serial number is written in the chip's code area, as AddrEdit gets it from
// SwitchSerialNumbersOn; ChipSn reads four bytes from here.
constexpr uint32_t SnAddress = 0x7F00;

class SerialNumberRun : public GangWindow {
  protected:
    // The whole chip is programmed; serial numbers on from 0x100 in steps of 1, online
    // numbering, most significant byte first.
    void SwitchSerialNumbersOn() {
        ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, false));
        ASSERT_TRUE(ClickChecked(*window->CheckBoxSN, true));
        ASSERT_TRUE(ClickChecked(*window->ChkBoxPCSN, true));
        TypeOver(*window->SNEdit1, "0x00000100");
        TypeOver(*window->GainEdit, "1");
        TypeOver(*window->AddrEdit, "0x00007F00");
    }
    // Identified units with chips as large as the image; unit 1 unlinked again when asked.
    void StartGang(int units, bool unit1Unlinked) {
        // Plugs the units, then waits for their identification; unit 1 hangs up only after that,
        // so it is identified first and then unlinked.
        Plug(units, ChipUnit());
        StartIdentified();
        if (unit1Unlinked) {
            gang->Unit(1).HangUp();
            // Waits until the window itself has seen unit 1 unlinked, so a later run skips it.
            ASSERT_TRUE(PumpUntil([] { return DevLinked[1] == 0; }));
        }
    }
    // A run counts as over only when no unit in TotDev is busy, whichever units it started.
    bool AllIdle() const {
        for (int u = 0; u < TotDev; ++u)
            if (UnitBusy[u]) return false;
        return true;
    }
    uint32_t ChipSn(int unit) const {
        const zqsim::TBytes b = gang->Unit(unit).ReadChip(TSimArea::Code, SnAddress, 4);
        // Joins the bytes most significant first, to match the order SwitchSerialNumbersOn ticks,
        // so 00 00 01 00 reads as 0x100.
        return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    }
    // Sends the unit the one-byte success reply to its last request of kind k (a unit whose
    // reply was silenced).
    void AnswerLast(int unit, TSimReq k) {
        zqsim::TSimUnit& sim = gang->Unit(unit);
        // Builds the reply from the frame the unit last received, so the window takes it as the
        // answer to that very request.
        sim.SendRaw(zqsim::EncodeFrame(zqsim::MakeResultReply(sim.LastFrame(k), 0x06)));
    }
};

TEST_F(SerialNumberRun, TwoRunsNeverGiveTwoChipsTheSameNumber) {
    struct TCase {
        const char* name;
        int units;
        bool unit0Fails; // at the verify, after its chip got the number
        bool unit1Unlinked;
        std::vector<uint32_t> numbers; // of the started units, run by run
        const char* boxAfter;
    };
    // Each run uses one number per unit slot, unlinked or not: with three slots and unit 1
    // unlinked, run 1 gives 0x100 and 0x102, and run 2 gives 0x103 and 0x105. A unit that fails
    // after its chip got the number still uses that number up.
    const TCase cases[] = {
        {"unit 0 fails", 2, true, false, {0x100, 0x101, 0x102, 0x103}, "0x00000104"},
        {"unit 1 unlinked", 3, false, true, {0x100, 0x102, 0x103, 0x105}, "0x00000106"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartGang(c.units, c.unit1Unlinked));
        if (c.unit0Fails)
            gang->Unit(0).InjectFault(TSimReq::RdCode, TSimFault::Result, zqsim::FaultForever, 0x15);
        LoadImage();
        ASSERT_NO_FATAL_FAILURE(SwitchSerialNumbersOn());
        dialogs.Messages.clear(); // the start-up notice of the missing firmware file
        std::vector<uint32_t> numbers;
        for (int run = 0; run < 2; ++run) {
            QTest::mouseClick(window->AutoSpdBtn, Qt::LeftButton);
            ASSERT_TRUE(PumpUntil([&] { return AllIdle(); }));
            for (int u = 0; u < c.units; ++u)
                if (!(c.unit1Unlinked && u == 1)) numbers.push_back(ChipSn(u));
        }
        EXPECT_EQ(numbers, c.numbers);
        // The set drops duplicates, so equal sizes mean every number given out is distinct.
        EXPECT_EQ(std::set<uint32_t>(numbers.begin(), numbers.end()).size(), numbers.size());
        EXPECT_EQ(window->SNEdit1->Text(), c.boxAfter);
        EXPECT_EQ(Logged("C1 : Command Execute Failed!"), c.unit0Fails);
        EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
        // The window goes first, then queued hand-over events are drained, then the units and the
        // shared globals, so the next row starts from nothing.
        window.reset();
        handOver.Pump();
        gang.reset();
        ResetSharedState();
    }
}

TEST_F(SerialNumberRun, SwitchingSerialNumbersDuringARunChangesNothingForItsUnit) {
    struct TCase {
        const char* name;
        bool onAtStart;
        const char* boxAfter;
    };
    for (const TCase& c : {TCase{"unticked during the run", true, "0x00000101"},
                           TCase{"ticked during the run", false, "0x00000100"}}) {
        SCOPED_TRACE(c.name);
        Plug(1, ChipUnit());
        StartIdentified();
        LoadImage();
        ASSERT_NO_FATAL_FAILURE(SwitchSerialNumbersOn());
        // The serial-number tick each case starts with; the boxes behind it were filled while it
        // was on.
        ASSERT_TRUE(ClickChecked(*window->CheckBoxSN, c.onAtStart));
        zqsim::TSimUnit& sim = gang->Unit(0);
        // A silenced blank check holds the run at that step, so the settings can change while the
        // run is under way.
        sim.InjectFault(TSimReq::BlankChk, TSimFault::Silence);
        QTest::mouseClick(window->AutoSpdBtn, Qt::LeftButton);
        // The run has started with the settings of this moment once the blank check is out.
        ASSERT_TRUE(PumpUntil([&] { return sim.RequestCount(TSimReq::BlankChk) == 1; }));

        // The other serial-number boxes take input only while serial numbers are ticked.
        ASSERT_TRUE(ClickChecked(*window->CheckBoxSN, true));
        // Every setting is flipped against the start: the numbering mode, the address (now
        // 0x7000), the byte order, and finally the tick.
        ASSERT_TRUE(ClickChecked(*window->ChkBoxPCSN, !c.onAtStart));
        TypeOver(*window->AddrEdit, "0x00007000");
        ASSERT_TRUE(ClickChecked(*window->SNOrderChk, false));
        ASSERT_TRUE(ClickChecked(*window->CheckBoxSN, !c.onAtStart));
        // A project saved in the meantime takes the boxes' settings.
        dialogs.ChosenFile = folder + "/during-run.pzq";
        ASSERT_TRUE(ChooseMenuItem(*window->SavetoProjectFile1->Action()));
        ASSERT_TRUE(std::filesystem::exists(dialogs.ChosenFile));
        // Releases the held run, and it carries on with the settings it started with.
        AnswerLast(0, TSimReq::BlankChk);
        ASSERT_TRUE(PumpUntil([] { return UnitBusy[0] == 0; }));

        EXPECT_TRUE(Logged("C1 : Chip programming Successed!"));
        const zqsim::TBytes image(FlashBuf + SnAddress, FlashBuf + SnAddress + 4);
        // When started on, the chip holds 0x100 at 0x7F00 in the old order; when started off,
        // those bytes are the image's own.
        if (c.onAtStart)
            EXPECT_EQ(ChipSn(0), 0x100u);
        else
            EXPECT_EQ(sim.ReadChip(TSimArea::Code, SnAddress, 4), image);
        // The address typed during the run was never used: 0x7000 still holds the image.
        EXPECT_EQ(sim.ReadChip(TSimArea::Code, 0x7000, 4),
                  zqsim::TBytes(FlashBuf + 0x7000, FlashBuf + 0x7004));
        // Only a run that started with numbering on moves the box from 0x100 to 0x101.
        EXPECT_EQ(window->SNEdit1->Text(), c.boxAfter);
        window.reset();
        handOver.Pump();
        gang.reset();
        ResetSharedState();
    }
}

TEST_F(SerialNumberRun, TheUnitsOfAStandAloneGangNeverGiveTwoChipsTheSameNumber) {
    struct TCase {
        const char* name;
        int units;
        bool unit1Unlinked;
        const char* gain;
        std::vector<std::vector<uint32_t>> numbers; // of each unit, cycle by cycle (empty: not downloaded)
    };
    // Each unit u starts at 0x100 + u*gain and moves on by units*gain each cycle. With three units
    // and gain 0x5555, unit 1 starts at 0x5655 and unit 0 goes from 0x100 to 0x100 + 0xFFFF =
    // 0x100FF. An unlinked unit keeps its slot: with gain 2, unit 2 starts at 0x104.
    const TCase cases[] = {
        {"three units", 3, false, "1", {{0x100, 0x103}, {0x101, 0x104}, {0x102, 0x105}}},
        {"gain 0x10 on two units", 2, false, "0x10", {{0x100, 0x120}, {0x110, 0x130}}},
        {"unit 1 unlinked", 3, true, "2", {{0x100, 0x106}, {}, {0x104, 0x10A}}},
        {"gain 0x5555 on three units",
         3,
         false,
         "0x5555",
         {{0x100, 0x100FF}, {0x5655, 0x15654}, {0xABAA, 0x1ABA9}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartGang(c.units, c.unit1Unlinked));
        LoadImage();
        ASSERT_NO_FATAL_FAILURE(SwitchSerialNumbersOn());
        ASSERT_TRUE(ClickChecked(*window->ChkBoxPCSN, false)); // the units number their chips
        window->GainEdit->SetText(c.gain); // as a project sets it: the box takes 4 typed characters
        dialogs.Messages.clear();
        QTest::mouseClick(window->SpdBtnDownLoad, Qt::LeftButton);
        // The download is over when each linked unit has had exactly one Reset request and no unit
        // is busy.
        ASSERT_TRUE(PumpUntil([&] {
            for (int u = 0; u < c.units; ++u)
                if (!(c.unit1Unlinked && u == 1) && gang->Unit(u).RequestCount(TSimReq::Reset) != 1)
                    return false;
            return AllIdle();
        }));
        EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
        std::vector<std::vector<uint32_t>> numbers(static_cast<size_t>(c.units));
        for (int cycle = 0; cycle < 2; ++cycle)
            for (int u = 0; u < c.units; ++u) {
                if (c.unit1Unlinked && u == 1) continue;
                // Each unit numbers its own chip in a cycle of its own, without the window.
                ASSERT_TRUE(gang->Unit(u).RunStandAloneCycle(true)) << "unit " << u;
                numbers[static_cast<size_t>(u)].push_back(ChipSn(u));
            }
        EXPECT_EQ(numbers, c.numbers);
        // Waits for the units' pending output to drain before the window and the gang are taken
        // down.
        ASSERT_TRUE(PumpUntil([&] {
            for (int u = 0; u < c.units; ++u)
                if (gang->Unit(u).OutputPending()) return false;
            return true;
        }));
        window.reset();
        handOver.Pump();
        gang.reset();
        ResetSharedState();
    }
}

TEST_F(SerialNumberRun, AStandAloneGainTooLargeForTheUnitsIsRefusedBeforeAnyDownload) {
    struct TCase {
        int units;
        const char* gain;
        bool refused;
    };
    // The units*gain step has to fit in 16 bits. 2*0x7FFF = 0xFFFE and 1*0xFFFF pass, while
    // 2*0x8000 = 0x10000 and 3*0x5556 = 0x10002 are refused.
    for (const TCase& c : {TCase{2, "0x7FFF", false}, TCase{2, "0x8000", true}, TCase{3, "0x5556", true},
                           TCase{1, "0xFFFF", false}}) {
        SCOPED_TRACE(testing::Message() << c.units << " units, gain " << c.gain);
        Plug(c.units, ChipUnit());
        StartIdentified();
        LoadImage();
        ASSERT_NO_FATAL_FAILURE(SwitchSerialNumbersOn());
        window->GainEdit->SetText(c.gain);
        dialogs.Messages.clear();
        QTest::mouseClick(window->SpdBtnDownLoad, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return AllIdle(); }));
        std::vector<std::string> boxes;
        for (const TShownMessage& m : dialogs.Messages)
            boxes.push_back(m.Text);
        EXPECT_EQ(boxes,
                  c.refused
                      ? std::vector<std::string>{"The S/N Gain is too large for this number of programmers!"}
                      : std::vector<std::string>{});
        // A refusal comes before any unit gets its configuration block, and an accepted gain gives
        // each unit exactly one.
        for (int u = 0; u < c.units; ++u)
            EXPECT_EQ(gang->Unit(u).RequestCount(TSimReq::DnldCfg), c.refused ? 0u : 1u) << "unit " << u;
        EXPECT_EQ(DnldDoneCnt, c.refused ? 0 : c.units);
        window.reset();
        handOver.Pump();
        gang.reset();
        ResetSharedState();
    }
}

} // namespace
