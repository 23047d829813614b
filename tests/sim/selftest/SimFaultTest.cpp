/*
 * Tests fault injection in the simulated unit. An injected fault alters only replies to its own
 * request kind, for its number of hits after any skipped requests, and after that the unit answers
 * normally. Further cases cover merged and paced writes, hanging up, the program reopening the
 * line, shortened data replies and a frame with no end. Each case uses a fresh unit and line, so
 * no fault or count carries over between them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SimLine.h"
#include "SimUnit.h"

using namespace zqsim;

namespace {

TBytes BlankCheck() {
    // Blank-check request: command 0x93, argument 0x0005 and a 64-byte parameter block whose bytes
    // 3 to 5 repeat the header's.
    TBytes f = {0x93, 0x05, 0x00, 0x4A, 0x24, 3, 0x40, 0x00};
    TBytes param(64, 0);
    param[3] = 0x4A;
    param[4] = 0x24;
    param[5] = 3;
    f.insert(f.end(), param.begin(), param.end());
    AppendCheck(f);
    return f;
}

TBytes ReadCode(uint16_t pos) {
    TBytes f = BlankCheck();
    f[0] = 0x9B;
    PutU16(&f[1], pos);
    // The old check bytes are dropped before resealing; left in place, they would sit in the
    // payload beyond the 64 bytes the header announces.
    f.resize(f.size() - 2);
    AppendCheck(f);
    return f;
}

const TBytes ProbeLine = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The identification text starts at offset 28, so a shorter frame cannot be one.
bool IsId(const std::optional<TBytes>& f) {
    return f && f->size() > 28 && (*f)[0] == 0xA3;
}

bool IsResult(const std::optional<TBytes>& f, uint8_t code) {
    return f && f->size() == 11 && CheckMatches(*f) && (*f)[8] == code;
}

} // namespace

TEST(SimUnitFaults, EachFaultChangesTheNextReplyOfItsKindOnly) {
    struct TCase {
        const char* What;
        TSimFault Fault;
        int Param;
        bool (*Holds)(const std::optional<TBytes>&);
    };
    // Split and Filler must still deliver a whole, correct result, because the cutter rejoins the
    // pieces and skips the filler.
    const TCase cases[] = {
        {"bad check", TSimFault::BadCheck, 0,
         [](const std::optional<TBytes>& f) { return f && f->size() == 11 && !CheckMatches(*f); }},
        {"result code", TSimFault::Result, 0x45,
         [](const std::optional<TBytes>& f) { return IsResult(f, 0x45); }},
        {"short reply", TSimFault::Short, 5,
         [](const std::optional<TBytes>& f) { return f && f->size() == 5; }},
        {"split reply", TSimFault::Split, 3,
         [](const std::optional<TBytes>& f) { return IsResult(f, 0x06); }},
        {"filler", TSimFault::Filler, 4, [](const std::optional<TBytes>& f) { return IsResult(f, 0x06); }},
        {"silence", TSimFault::Silence, 0, IsId},
    };
    for (const auto& c : cases) {
        TSimUnit unit;
        TTestLine line(unit.SlavePath());
        unit.InjectFault(TSimReq::BlankChk, c.Fault, 1, c.Param);
        // The probe goes first: a blank-check fault must not touch a reply of another kind.
        line.SendRaw(ProbeLine);
        EXPECT_TRUE(IsId(line.Next())) << c.What << ": the probe is another kind";
        line.Send(BlankCheck());
        if (c.Fault == TSimFault::Silence)
            line.SendRaw(ProbeLine); // the next frame on the line is the probe's answer
        EXPECT_TRUE(c.Holds(line.Next())) << c.What;
        // The fault was set for one hit, so the second blank check gets the normal result 0x06.
        line.Send(BlankCheck());
        EXPECT_TRUE(IsResult(line.Next(), 0x06)) << c.What << ": only the first reply";
        if (c.Fault == TSimFault::Filler) {
            // Four filler bytes right before the reply's delimiter and its echoed 0x93 0x05 show
            // that the filler went out ahead of the reply.
            const TBytes lead = {0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0x93, 0x05};
            EXPECT_NE(std::search(line.Raw().begin(), line.Raw().end(), lead.begin(), lead.end()),
                      line.Raw().end());
        }
    }
}

TEST(SimUnitFaults, MergedReplyArrivesInOneWriteWithTheNextAndInOrder) {
    TSimUnit unit;
    TTestLine line(unit.SlavePath());
    unit.InjectFault(TSimReq::BlankChk, TSimFault::Merge);
    line.Send(BlankCheck());
    // The merged reply is held until the unit writes again; the probe's identification brings it
    // out, result first.
    line.SendRaw(ProbeLine);
    EXPECT_TRUE(IsResult(line.Next(), 0x06));
    EXPECT_TRUE(IsId(line.Next()));
    unit.InjectFault(TSimReq::BlankChk, TSimFault::Merge);
    line.Send(BlankCheck());
    // Without this wait, the empty write could go out before the unit holds the reply.
    ASSERT_TRUE(TSimUnit::WaitFor([&] { return unit.RequestCount(TSimReq::BlankChk) == 2; }));
    unit.SendRaw({}); // written by the unit's thread after it handled the request
    EXPECT_TRUE(IsResult(line.Next(), 0x06));
}

TEST(SimUnitFaults, RequestWithoutAReplyLeavesAFaultForTheNextReply) {
    TSimUnit unit;
    TTestLine line(unit.SlavePath());
    unit.InjectFault(TSimReq::Any, TSimFault::Result, 1, 0x45);
    // The start frame gets no reply, so the Any fault is not used up and hits the blank check's
    // reply instead.
    line.SendRaw({0xC0, 0xF9, 0x41, 0x50, 0x52, 0x47, 0x9F, 0x00, 0x00, 0xE3, 0x4D, 0xC0}); // start, no reply
    line.Send(BlankCheck());
    EXPECT_TRUE(IsResult(line.Next(), 0x45));
}

TEST(SimUnitFaults, FaultForEveryKindAndForeverKeepsHitting) {
    TSimUnit unit;
    TTestLine line(unit.SlavePath());
    // The rule stays for all three replies, until ClearFaults removes it.
    unit.InjectFault(TSimReq::Any, TSimFault::Result, FaultForever, 0x60);
    for (int i = 0; i < 3; ++i) {
        line.Send(BlankCheck());
        EXPECT_TRUE(IsResult(line.Next(), 0x60));
    }
    unit.ClearFaults();
    line.Send(BlankCheck());
    EXPECT_TRUE(IsResult(line.Next(), 0x06));
}

TEST(SimUnitFaults, AFaultAfterSkippedRequestsHitsOnlyTheRequestsBehindThem) {
    TSimUnit unit;
    TTestLine line(unit.SlavePath());
    // The last argument skips two matching requests before the single hit.
    unit.InjectFault(TSimReq::BlankChk, TSimFault::Result, 1, 0x45, 2);
    for (int i = 0; i < 2; ++i) {
        line.Send(BlankCheck());
        EXPECT_TRUE(IsResult(line.Next(), 0x06)) << "request " << i << " passes";
    }
    line.Send(BlankCheck());
    EXPECT_TRUE(IsResult(line.Next(), 0x45));
    line.Send(BlankCheck());
    EXPECT_TRUE(IsResult(line.Next(), 0x06));
}

TEST(SimUnitFaults, HangUpClosesTheLine) {
    TSimUnit unit;
    TTestLine line(unit.SlavePath());
    unit.InjectFault(TSimReq::Erase, TSimFault::HangUp);
    // A fault set for Erase leaves the blank check's reply alone.
    line.Send(BlankCheck());
    EXPECT_TRUE(IsResult(line.Next(), 0x06));
    TBytes erase = BlankCheck();
    // Argument 0x03 turns the blank-check frame into an erase, which is resealed after dropping
    // the old check.
    erase[1] = 0x03;
    erase.resize(erase.size() - 2);
    AppendCheck(erase);
    line.Send(erase);
    EXPECT_TRUE(line.WaitHangUp());
    EXPECT_TRUE(unit.IsHungUp());

    TSimUnit other;
    TTestLine otherLine(other.SlavePath());
    // HangUp called without a fault closes the line as well.
    other.HangUp();
    EXPECT_TRUE(otherLine.WaitHangUp());
}

TEST(SimUnitFaults, PacedDataReplyArrivesWhole) {
    TSimConfig cfg;
    cfg.Paced = true;
    TSimUnit unit(cfg);
    TTestLine line(unit.SlavePath());
    // Every 0xC0 is escaped on the line, so the encoded reply is about twice 4096 bytes; paced
    // writing must still give one whole frame of 8 + 4096 + 2 = 4106 bytes.
    unit.SetChip(TSimArea::Code, 0, TBytes(4096, 0xC0));
    line.Send(ReadCode(0));
    const auto r = line.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 4106u);
    EXPECT_TRUE(CheckMatches(*r));
    EXPECT_EQ((*r)[8], 0xC0);
}

TEST(SimUnitFaults, UnitSurvivesTheProgramClosingAndReopeningTheLine) {
    TSimUnit unit;
    {
        // This line closes at the end of the block, and the unit must keep serving the next
        // opener.
        TTestLine first(unit.SlavePath());
        first.SendRaw(ProbeLine);
        EXPECT_TRUE(IsId(first.Next()));
    }
    TTestLine again(unit.SlavePath());
    again.SendRaw(ProbeLine);
    EXPECT_TRUE(IsId(again.Next()));
    EXPECT_EQ(unit.RequestCount(TSimReq::Probe), 2u);
}

TEST(SimUnitFaults, ShortDataReplyIsWellFormedButCarriesFewerBytes) {
    TSimUnit unit;
    TTestLine line(unit.SlavePath());
    // Cuts the read to 100 data bytes: 8 + 100 + 2 = 110 bytes, with the length field and check
    // made to match.
    unit.InjectFault(TSimReq::RdCode, TSimFault::ShortData, 1, 100);
    line.Send(ReadCode(4));
    const auto r = line.Next();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 110u);
    EXPECT_EQ(GetU16(&(*r)[6]), 100);
    EXPECT_TRUE(CheckMatches(*r));
}

TEST(SimUnitFaults, EndlessFrameIsDroppedAndTheUnitAnswersAgainAfterIt) {
    TSimUnit unit;
    TTestLine line(unit.SlavePath());
    // 20000 bytes after a delimiter with no end exceed the unit's 16 KiB bound; 0x55 needs no
    // escaping.
    TBytes endless(20000, 0x55);
    endless[0] = 0xC0;
    line.SendRaw(endless);
    ASSERT_TRUE(TSimUnit::WaitFor([&] { return !unit.Violations().empty(); }));
    EXPECT_EQ(unit.Violations()[0], "line: more than 16 KiB without a frame end");
    // Once the frame is dropped, the unit answers a probe again.
    line.SendRaw(ProbeLine);
    EXPECT_TRUE(IsId(line.Next()));
}
