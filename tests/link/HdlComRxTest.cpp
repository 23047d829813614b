/*
 * Exercises the receive path. Chunks handed to HdlComRxData per unit are buffered, cut into
 * frames, decoded and passed either to the reply handler registered for the unit's pending command
 * or to the status report handler. RecReply and RecStatus copy each frame from CmdBuf into Seen,
 * so tests compare what reached a handler, in order, with its unit and status. RxPath registers
 * those recorders for erase and code-read replies and unregisters them in TearDown so no later
 * test calls them. The second half builds identification answers and checks how ChkDevIdReply and
 * the receive path link, count, log and upgrade units against the loaded firmware version.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CmdFrames.h"
#include "FrameEndWatch.h"
#include "HdlComRx.h"
#include "HdlFmWrUpX.h"
#include "LinkTestKit.h"

namespace {
// One handler call as recorded; status stays 0 for a status report, whose handler gets none.
struct TSeen {
    char kind; // 'r' reply, 's' status report
    uint8_t status, unit;
    TBytes frame;
};
// Shared by the free recorder functions, which have no fixture to reach; cleared in SetUp and
// before each case of the looping tests.
std::vector<TSeen> Seen;

// Copies len bytes from the unit's command buffer, where the receive path leaves the decoded frame
// before calling the handler.
void RecReply(uint8_t status, uint8_t unit, uint16_t len) {
    Seen.push_back({'r', status, unit, TBytes(CmdBuf[unit], CmdBuf[unit] + len)});
}
void RecStatus(uint8_t unit, uint16_t len) {
    Seen.push_back({'s', 0, unit, TBytes(CmdBuf[unit], CmdBuf[unit] + len)});
}

void Feed(const TBytes& chunk, uint8_t unit) {
    HdlComRxData(chunk.data(), static_cast<uint16_t>(chunk.size()), unit);
}

// Joins byte blocks in order, used to put filler and stray bytes between encoded frames on one
// line.
TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class RxPath : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        Seen.clear();
        RegisterReplyHandler(pcErase, RecReply);
        RegisterReplyHandler(pcRdCode, RecReply);
        RegisterStatusReportHandler(RecStatus);
        for (int n = 0; n < MaxUnits; ++n) {
            DevLinked[n] = 1;
            // With every unit awaiting an erase, a valid reply on any unit reaches RecReply unless
            // a test changes PendCmd.
            PendCmd[n] = pcErase;
        }
    }
    void TearDown() override {
        RegisterReplyHandler(pcErase, nullptr);
        RegisterReplyHandler(pcRdCode, nullptr);
        RegisterStatusReportHandler(nullptr);
        LinkTest::TearDown();
    }
};

// A one-byte reply whose result byte, 0x06, becomes the status the handler gets.
const TBytes OkReply = Reply(0x93, {0x06});
const TBytes StatusReport = {0xFD, 0x20, 0, 0, 0, 0, 0, 0xE3}; // bytes sum to 0
} // namespace

TEST_F(RxPath, AReplySplitAtAnyPositionIsDispatchedOnceWhenItsClosingDelimiterArrives) {
    const TBytes line = Encode(OkReply);
    // Every split point from after the first byte to before the last is tried on a fresh record.
    for (size_t cut = 1; cut < line.size(); ++cut) {
        Seen.clear();
        Feed(TBytes(line.begin(), line.begin() + cut), 0);
        const size_t before = Seen.size();
        Feed(TBytes(line.begin() + cut, line.end()), 0);
        ASSERT_EQ(Seen.size(), 1u) << "cut at " << cut;
        const bool closedInFirst = cut > line.size() - 6; // the first part already held the closing C0
        // A frame that closes in the first part is handled at once; the second part then brings
        // only filler.
        EXPECT_EQ(before, closedInFirst ? 1u : 0u) << "cut at " << cut;
        EXPECT_EQ(Seen[0].status, 0x06);
        EXPECT_EQ(Seen[0].frame, OkReply);
        // Nothing of the frame or its filler stays buffered once it is handled.
        EXPECT_EQ(RxLen[0], 0);
    }
}

// The serial reader hands on what it has read as soon as a frame's end is among it, and the rest
// only when the line falls quiet. Wherever the line is cut into reads, every reply reaches its
// handler once, in order, before the line falls quiet.
TEST_F(RxPath, ChunksHandedOnAtFrameEndsDecodeWhereverTheLineIsCut) {
    // The second payload holds both special bytes, so its line carries escapes that a cut can
    // split in two.
    const TBytes first = Reply(0x93, {0x06}), second = Reply(0x93, {0xC0, 0xDB, 0x15});
    // Filler around the frames; a stray delimiter doubles the second frame's opening one.
    const TBytes line = Cat({{0xFF, 0xFF}, Encode(first), {0xFF, 0xC0}, Encode(second), {0xFF}});
    // One run per single cut position, plus one run that cuts between every pair of bytes.
    std::vector<std::vector<size_t>> cutSets;
    for (size_t cut = 1; cut < line.size(); ++cut)
        cutSets.push_back({cut});
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut < line.size(); ++cut)
        everyByte.push_back(cut);
    cutSets.push_back(everyByte);
    for (const auto& cuts : cutSets) {
        SCOPED_TRACE("cut at " + std::to_string(cuts.front()) + ", " + std::to_string(cuts.size()) + " cuts");
        Seen.clear();
        // TFrameEndWatch plays the serial reader: read bytes pile up in unsent and go to
        // HdlComRxData only when the watch reports a frame end among the bytes just read.
        TFrameEndWatch watch;
        TBytes unsent;
        size_t from = 0;
        for (size_t i = 0; i <= cuts.size(); ++i) {
            const size_t to = i < cuts.size() ? cuts[i] : line.size();
            unsent.insert(unsent.end(), line.begin() + from, line.begin() + to);
            if (watch.Feed(line.data() + from, to - from)) {
                Feed(unsent, 0);
                unsent.clear();
            }
            from = to;
        }
        ASSERT_EQ(Seen.size(), 2u) << "no reply waits for the line to fall quiet";
        EXPECT_EQ(Seen[0].frame, first);
        EXPECT_EQ(Seen[1].frame, second);
        EXPECT_TRUE(std::all_of(unsent.begin(), unsent.end(), [](uint8_t b) { return b == 0xFF; }))
            << "only the filler behind the last frame waits";
        // Handing on the remaining filler, as when the line falls quiet, adds no reply and leaves
        // nothing buffered.
        Feed(unsent, 0);
        EXPECT_EQ(Seen.size(), 2u);
        EXPECT_EQ(RxLen[0], 0);
    }
}

TEST_F(RxPath, ReplyInThreeChunksTwoRepliesInOneAndFillerBetweenAreCutInOrder) {
    const TBytes second = Reply(0x93, {0x15});
    const TBytes line = Cat({Encode(OkReply), {0xFF, 0x00, 0x12}, Encode(second)});
    // Both cut points fall before the first reply's closing delimiter, as the empty Seen after two
    // chunks shows; the third chunk then brings that end, the noise and the whole second reply.
    const size_t a = 3, b = 9;
    Feed(TBytes(line.begin(), line.begin() + a), 0);
    Feed(TBytes(line.begin() + a, line.begin() + b), 0);
    EXPECT_TRUE(Seen.empty());
    Feed(TBytes(line.begin() + b, line.end()), 0);
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0].status, 0x06);
    EXPECT_EQ(Seen[1].status, 0x15);
    EXPECT_EQ(RxLen[0], 0); // the filler after the last frame is not kept
}

TEST_F(RxPath, ADoubledOpeningDelimiterOpensOneFrame) {
    // The extra 0xC0 in front of the encoded frame must not open an empty frame of its own on unit
    // 5.
    Feed(Cat({{0xC0}, Encode(OkReply)}), 5);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].unit, 5);
    EXPECT_EQ(Seen[0].frame, OkReply);
}

TEST_F(RxPath, ABlockDenseInDelimiterAndEscapeBytesIsReceivedWhole) {
    TBytes payload(4096);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = i % 3 == 2 ? 0x41 : (i % 2 ? 0xC0 : 0xDB);
    const TBytes reply = Reply(0x9B, payload);
    // Unit 1 awaits a code read, the step whose recorder takes this data reply.
    PendCmd[1] = pcRdCode;
    const TBytes line = Encode(reply);
    ASSERT_GT(line.size(), 6000u);
    for (size_t at = 0; at < line.size(); at += 2048)
        Feed(TBytes(line.begin() + at, line.begin() + std::min(line.size(), at + 2048)), 1);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].status, drOk);
    EXPECT_EQ(Seen[0].frame, reply);
}

TEST_F(RxPath, BytesWithoutAFrameNeverOverflowTheBufferAndAFollowingReplyStillArrives) {
    // The next unit's reply is half received: its bytes lie right behind unit 0's buffer.
    const TBytes nextUnits = Encode(Reply(0x93, {0x15}));
    const auto half = static_cast<std::ptrdiff_t>(nextUnits.size() / 2);
    Feed(TBytes(nextUnits.begin(), nextUnits.begin() + half), 1);
    // Without any delimiter no frame has opened, so these 2048 bytes are dropped at once.
    Feed(TBytes(2048, 0x55), 0); // no delimiter: nothing is kept
    EXPECT_EQ(RxLen[0], 0);
    // This 0xC0 opens a frame that the flood below never closes.
    Feed({0xC0}, 0);
    const size_t flood = RxBufSize + 2 * 2048; // an unfinished frame far longer than any reply
    for (size_t at = 0; at < flood; at += 2048)
        Feed(TBytes(2048, 0x55), 0);
    // After the flood, stray bytes and a complete reply still give exactly that reply, so the
    // overlong frame was dropped rather than kept growing over the neighbouring buffer.
    Feed(Cat({{0x33, 0x44}, Encode(OkReply)}), 0);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].frame, OkReply);
    Feed(TBytes(nextUnits.begin() + half, nextUnits.end()), 1);
    ASSERT_EQ(Seen.size(), 2u) << "the next unit's half reply is intact";
    EXPECT_EQ(Seen[1].unit, 1);
    EXPECT_EQ(Seen[1].status, 0x15);
}

TEST_F(RxPath, AFrameLongerThanTheCommandBufferIsDroppedWithoutWritingPastIt) {
    std::memset(CmdBuf[1], 0x77, CmdBufSize); // what lies behind unit 0's buffer
    TBytes big(CmdBufSize + 800, 0x42);
    // Bytes 6 and 7 hold the payload length low byte first, as IdReply below writes it: 0x2000
    // here.
    big[6] = 0x00;
    big[7] = 0x20;
    const TBytes line = Encode(Sealed(big));
    for (size_t at = 0; at < line.size(); at += 2048)
        Feed(TBytes(line.begin() + at, line.begin() + std::min(line.size(), at + 2048)), 0);
    EXPECT_TRUE(Seen.empty());
    // CmdBuf[1] still all 0x77 shows the oversized frame wrote nothing beyond unit 0's command
    // buffer.
    EXPECT_EQ(TBytes(CmdBuf[1], CmdBuf[1] + CmdBufSize), TBytes(CmdBufSize, 0x77));
    Feed(Encode(OkReply), 0);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].frame, OkReply);
}

TEST_F(RxPath, CheckMismatchReachesTheHandlerAndUndecodableOrUnawaitedFramesAreDropped) {
    TBytes bad = OkReply;
    // Byte 8, the result byte after the 8-byte header, is changed so the check no longer matches;
    // the handler still gets the frame, with status drFrameChkErr.
    bad[8] = 0x07;
    Feed(Encode(bad), 0);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].status, drFrameChkErr);
    Seen.clear();
    Feed({0xC0, 1, 2, 3, 0xC0}, 0);                               // shorter than a header
    Feed({0xC0, 1, 0xDB, 0x00, 2, 3, 4, 5, 6, 7, 8, 9, 0xC0}, 0); // bad escape
    // No reply handler is registered here for these steps, so a valid reply is dropped without any
    // log line.
    for (uint8_t pc : {pcNone, pcInit, pcRdChipId}) {
        PendCmd[0] = pc;
        Feed(Encode(OkReply), 0);
    }
    EXPECT_TRUE(Seen.empty());
    EXPECT_TRUE(memo.lines.empty());
}

TEST_F(RxPath, StatusReportsReachTheirHandlerFromLinkedAndUnlinkedUnitsInAnyState) {
    // Unit 3 is unlinked, unit 4 awaits nothing and then a code read; the status report reaches
    // RecStatus in all three.
    DevLinked[3] = 0;
    PendCmd[4] = pcNone;
    Feed(Encode(StatusReport), 3);
    Feed(Encode(StatusReport), 4);
    PendCmd[4] = pcRdCode;
    Feed(Encode(StatusReport), 4);
    ASSERT_EQ(Seen.size(), 3u);
    for (const TSeen& s : Seen) {
        EXPECT_EQ(s.kind, 's');
        EXPECT_EQ(s.frame, StatusReport);
    }
    EXPECT_EQ(Seen[0].unit, 3);
}

TEST_F(RxPath, OnlyAReplyToTheAwaitedStepRenewsItsTimeOut) {
    // A small value shows whether any of the following frames renewed the time-out.
    RxTimeOut[6] = 3;
    Feed({0xFF, 0xFF, 0x00}, 6); // filler and noise
    Feed(Encode(StatusReport), 6);
    Feed({0xC0, 0x01, 0x02}, 6); // a frame that has not ended
    EXPECT_EQ(RxTimeOut[6], 3);
    // Clears the unfinished frame left on unit 6 so the next reply decodes on its own.
    RxLen[6] = 0;
    PendCmd[6] = pcNone; // a frame that no step awaits
    Feed(Encode(OkReply), 6);
    EXPECT_EQ(RxTimeOut[6], 3);
    PendCmd[6] = pcErase;
    // The awaited erase reply raises the time-out from 3 to 1000.
    Feed(Encode(OkReply), 6);
    EXPECT_EQ(RxTimeOut[6], 1000);
    RxTimeOut[6] = 2900;
    Feed(Encode(OkReply), 6);
    EXPECT_EQ(RxTimeOut[6], 2900) << "an erase keeps its longer time-out";
}

TEST_F(RxPath, AChunkArrivingWhileTheSameUnitsHandlerRunsIsHandledAfterItInOrder) {
    // Static so the lambda, which captures nothing and so converts to a handler pointer, can still
    // record.
    static std::vector<std::string> order;
    order.clear();
    RegisterReplyHandler(pcErase, [](uint8_t status, uint8_t unit, uint16_t) {
        order.push_back("enter " + std::to_string(status));
        if (status == 0x06) { // a modal box lets the next chunks of this unit arrive meanwhile
            Feed(Encode(Reply(0x93, {0x15})), unit);
            Feed(Encode(Reply(0x93, {0x16})), unit);
        }
        order.push_back("leave " + std::to_string(status));
    });
    Feed(Encode(OkReply), 2);
    // The nested chunks on unit 2 wait: the results 0x15 and 0x16 show as 21 and 22, each entered
    // only after the previous call left.
    EXPECT_EQ(order, (std::vector<std::string>{"enter 6", "leave 6", "enter 21", "leave 21", "enter 22",
                                               "leave 22"}));
}

TEST_F(RxPath, ChunksForAUnitBeyondTheTenAreIgnored) {
    // Units 10 and 200 lie beyond the ten units, so their chunks are neither buffered nor
    // dispatched.
    Feed(Encode(OkReply), 10);
    Feed(Encode(OkReply), 200);
    EXPECT_TRUE(Seen.empty());
}

// ---- identification ----

namespace {
// Builds an identification answer: the tag bytes A3 A5 35, three zero bytes, the 16-bit text
// length low byte first, 20 blanks, the text and a closing zero, passed through Sealed. A given n
// replaces the length field; the default 0xFFFF takes the text's own length.
TBytes IdReply(const std::string& text, uint16_t n = 0xFFFF) {
    TBytes f = {0xA3, 0xA5, 0x35, 0, 0, 0};
    const uint16_t len = n == 0xFFFF ? static_cast<uint16_t>(text.size()) : n;
    f.push_back(static_cast<uint8_t>(len));
    f.push_back(static_cast<uint8_t>(len >> 8));
    f.insert(f.end(), 20, 0x20);
    f.insert(f.end(), text.begin(), text.end());
    f.push_back(0);
    return Sealed(f);
}

class Identify : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The port name shows in the search log line, "Checking Device 3 In COM7", where unit 2 is
        // device 3.
        ComPortName[2] = "COM7";
    }
    // Marks a firmware file as loaded with the given version; the copy is bounded to leave
    // FmWrVersion's last byte for the terminator.
    void LoadFirmware(const char* version) {
        std::strncpy(FmWrVersion, version, sizeof FmWrVersion - 1);
        FmWrValid = 1;
        FmWrStartAdr = 0x1000;
        FmWrEndAdr = 0x1FFF;
    }
};
} // namespace

TEST_F(Identify, ACurrentUnitIsLinkedCountedShownAndLoggedWithTheFirstUnitsPrefix) {
    LoadFirmware("V1.02");
    // A version equal to the file's is current: linked, counted, awaiting nothing, time-out set to
    // 500 and no frame sent.
    Feed(Encode(IdReply("ZQ100VYR V1.02,20240101")), 2);
    EXPECT_EQ(DevLinked[2], 1);
    EXPECT_EQ(DevCount, 1);
    EXPECT_EQ(PendCmd[2], pcNone);
    EXPECT_EQ(RxTimeOut[2], 500);
    EXPECT_EQ(win.panel, std::vector<std::string>{"ZQ100VYR V1.02,20240101"});
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"C1 : Checking Device 3 In COM7............",
                                                    "C1 : Find Device: ZQ100VYR V1.02,20240101!"}));
    EXPECT_TRUE(win.ports[2].sent.empty());
    EXPECT_EQ(FmWrUnitBusy[2], 0);
}

// A unit whose line dropped (unlinked by the hang-up) and that answers again is the same unit; a new
// search counts it again.
// A late answer to an earlier probe that reaches a linked unit is no reply to its step: no handler
// gets it, it renews no time-out, and an upgrade does not count it as a block's acknowledgement.
TEST_F(Identify, AnIdentificationAnswerReachingALinkedUnitIsDroppedInEveryStep) {
    // A recorder on the configuration-download step would show any handler call the answer causes.
    RegisterReplyHandler(pcDnldCfg, RecReply);
    LoadFirmware("V1.03");
    // A pending download, a pending upgrade block and no step are each tried from the same busy,
    // block and time-out state, which the answer must leave unchanged.
    for (const uint8_t pend : {uint8_t{pcDnldCfg}, uint8_t{pcFmWrUpgrade}, uint8_t{pcNone}}) {
        SCOPED_TRACE(int(pend));
        Seen.clear();
        DevLinked[2] = 1;
        UnitBusy[2] = 1;
        PendCmd[2] = pend;
        FmWrUnitBusy[2] = pend == pcFmWrUpgrade;
        BlkCnt[2] = 0;
        BlkTotal[2] = 4;
        RxTimeOut[2] = 7;
        win.ports[2].sent.clear();
        Feed(Encode(IdReply("ZQ100VYR V1.02,")), 2);
        EXPECT_TRUE(Seen.empty());
        EXPECT_EQ(RxTimeOut[2], 7);
        EXPECT_EQ(BlkCnt[2], 0);
        EXPECT_TRUE(win.ports[2].sent.empty()) << "no next block";
        EXPECT_EQ(PendCmd[2], pend);
        EXPECT_EQ(UnitBusy[2], 1);
        EXPECT_EQ(DevCount, 0) << "not counted again";
        EXPECT_TRUE(memo.lines.empty());
    }
    RegisterReplyHandler(pcDnldCfg, nullptr);
}

TEST_F(Identify, AUnitIdentifiedAgainCountsOncePerSearch) {
    LoadFirmware("V1.02");
    Feed(Encode(IdReply("ZQ100VYR V1.02,")), 2);
    // Unlinking unit 2, as a hang-up would, and identifying it again leaves the count at 1.
    DevLinked[2] = 0;
    Feed(Encode(IdReply("ZQ100VYR V1.02,")), 2);
    EXPECT_EQ(DevLinked[2], 1);
    EXPECT_EQ(DevCount, 1);
    Feed(Encode(IdReply("ZQ100VYR V1.02,")), 3);
    EXPECT_EQ(DevCount, 2) << "another unit";
    // StartDevCount begins a new search, after which the same unit counts again as 1.
    StartDevCount();
    DevLinked[2] = 0;
    Feed(Encode(IdReply("ZQ100VYR V1.02,")), 2);
    EXPECT_EQ(DevCount, 1);
}

TEST_F(Identify, AnOlderUnitIsLinkedCountedAndUpgraded) {
    LoadFirmware("V1.03");
    // V1.02 sorts below the file's V1.03, so the unit is linked, counted and upgraded at once: its
    // first frame is a firmware block.
    Feed(Encode(IdReply("ZQ100VYR V1.02,")), 2);
    EXPECT_EQ(DevCount, 1);
    EXPECT_EQ(DevLinked[2], 1);
    EXPECT_EQ(PendCmd[2], pcFmWrUpgrade);
    EXPECT_EQ(FmWrUnitBusy[2], 1);
    EXPECT_EQ(FmWrBusy, 1);
    ASSERT_EQ(win.ports[2].sent.size(), 1u);
    EXPECT_EQ(LastSentFrame(2)[0], wcFmWrBlk);
    EXPECT_EQ(LogTexts().back(), "C3 : Start to upgrade programmer 3 firmware......");
}

TEST_F(Identify, WithoutAValidFirmwareFileAnOlderUnitIsLinkedButNotUpgraded) {
    std::strcpy(FmWrVersion, "V1.03");
    FmWrValid = 0; // the sum failed: the version stays
    Feed(Encode(IdReply("ZQ100VYR V1.02")), 2);
    EXPECT_EQ(DevLinked[2], 1);
    EXPECT_EQ(DevCount, 1);
    EXPECT_EQ(PendCmd[2], pcNone);
    EXPECT_TRUE(win.ports[2].sent.empty());
}

TEST_F(Identify, AGenericUnitIsUpgradedUncountedAndIgnoredSilentlyWithoutFirmware) {
    // Without firmware, a unit of another name stays unlinked and leaves no log or panel text;
    // with firmware it is linked and upgraded, yet DevCount stays 0.
    Feed(Encode(IdReply("ZQ100XX V0.9")), 2);
    EXPECT_EQ(DevLinked[2], 0);
    EXPECT_TRUE(FmWrNoEffectOn(2)) << "it answered, but cannot be upgraded";
    EXPECT_TRUE(memo.lines.empty());
    EXPECT_TRUE(win.panel.empty());
    LoadFirmware("V1.03");
    Feed(Encode(IdReply("ZQ100XX V0.9")), 2);
    EXPECT_EQ(DevCount, 0);
    EXPECT_EQ(DevLinked[2], 1);
    EXPECT_EQ(PendCmd[2], pcFmWrUpgrade);
    EXPECT_EQ(win.ports[2].sent.size(), 1u);
}

TEST_F(Identify, APortIsUpgradedOnceInTheProgramRunUntilTheOperatorAsksAgain) {
    LoadFirmware("V1.03");
    auto searchAgain = [this] { // the re-search after the upgrade ended
        FmWrUnitBusy[2] = UnitBusy[2] = DevLinked[2] = 0;
        StartDevCount();
        PendCmd[2] = pcNone;
        win.ports[2].sent.clear();
        memo.lines.clear();
    };
    // Both a named older unit and a generic unit get one upgrade per port; answering again, after
    // a plain re-search or after a hang-up ended the session, is logged as an upgrade that did not
    // take effect.
    for (const char* text : {"ZQ100VYR V1.02,", "ZQ100XX V0.9"}) {
        SCOPED_TRACE(text);
        ForgetFmWrUpgrades(); // the operator's own search or upgrade
        ComPortName[2] = "COM7";
        searchAgain();
        Feed(Encode(IdReply(text)), 2);
        ASSERT_EQ(PendCmd[2], pcFmWrUpgrade);
        for (const bool hungUp : {false, true}) {
            searchAgain();
            if (hungUp) EndFmWrSession(2); // the line dropped as the unit restarted
            Feed(Encode(IdReply(text)), 2);
            EXPECT_EQ(DevLinked[2], 0);
            EXPECT_EQ(DevCount, 0);
            EXPECT_TRUE(FmWrNoEffectOn(2));
            EXPECT_TRUE(win.ports[2].sent.empty()) << "no second upgrade";
            EXPECT_EQ(LogTexts(), std::vector<std::string>{"C3 : Firmware 3 upgrade did not take effect!"});
        }
        // A different port name on the same unit counts as a port not yet upgraded.
        ComPortName[2] = "COM8"; // another port
        searchAgain();
        Feed(Encode(IdReply(text)), 2);
        EXPECT_EQ(PendCmd[2], pcFmWrUpgrade);
        EXPECT_FALSE(FmWrNoEffectOn(2));
    }
    // After ForgetFmWrUpgrades the same port is upgraded again, and an answer with the new version
    // then links normally.
    ForgetFmWrUpgrades();
    searchAgain();
    Feed(Encode(IdReply("ZQ100VYR V1.02,")), 2);
    EXPECT_EQ(PendCmd[2], pcFmWrUpgrade) << "asked again by the operator";
    searchAgain();
    Feed(Encode(IdReply("ZQ100VYR V1.03,")), 2);
    EXPECT_EQ(DevLinked[2], 1) << "the upgraded firmware answers";
}

TEST_F(Identify, ForeignAndMalformedRepliesLeaveTheUnitUnlinkedWithTheNotMatchedText) {
    LoadFirmware("V1.03");
    const TBytes wrongStart = [] {
        TBytes f = IdReply("ZQ100VYR V1.03");
        f[2] = 0x36;
        return f;
    }();
    // A wrong name letter, a lowercase name, a zero text length, a wrong third tag byte and a text
    // shorter than the name each give the not-matched text on the panel and in the log.
    for (const TBytes& f : {IdReply("ZQ100VYX V1.03"), IdReply("zq100vyr V1.03"),
                            IdReply("ZQ100VYR V1.03", 0), wrongStart, IdReply("ZQ100")}) {
        memo.lines.clear();
        win.panel.clear();
        Feed(Encode(f), 2);
        EXPECT_EQ(DevLinked[2], 0);
        EXPECT_EQ(DevCount, 0);
        EXPECT_EQ(win.panel, std::vector<std::string>{"No Device Found or Device not Matched!"});
        EXPECT_EQ(LogTexts(), std::vector<std::string>{"C1 : No Device Found or Device not Matched!"});
    }
    EXPECT_TRUE(win.ports[2].sent.empty());
}

TEST_F(Identify, IgnoredTagsAndUndecodableFramesFromAnUnlinkedUnitPassSilently) {
    Feed(Encode(Reply(0xFA, {1, 2, 3})), 2);
    Feed({0xC0, 0xA3, 0xA5, 0x35, 0xC0}, 2);
    EXPECT_TRUE(memo.lines.empty());
    EXPECT_TRUE(win.panel.empty());
    EXPECT_EQ(DevLinked[2], 0);
}

TEST(ChkDevIdReply, ComparesTheVersionTokenTextuallyWithTheLoadedFirmware) {
    struct TCase {
        const char* text;
        const char* file;
        uint8_t result;
    };
    const TCase cases[] = {
        {"ZQ100VYR V1.02,abc", "V1.03", IdOlderFirmware},
        {"ZQ100VYR V1.03 more", "V1.03", IdMatch},
        {"ZQ100VYR V1.04", "V1.03", IdMatch},
        {"ZQ100VYR V1.10", "V1.9", IdOlderFirmware},     // textual, not numeric
        {"ZQ100VYR V1.03", "V1.03.01", IdOlderFirmware}, // a shorter prefix at the end of the text
        {"ZQ100VYR", "V1.00", IdOlderFirmware},          // no version at all
        {"ZQ100VYR,V2.0", "V1.00", IdOlderFirmware},     // the V must follow a blank
        {"ZQ100VYR V1.02", "", IdMatch},                 // no firmware file loaded
        {"ZQ100VYR", "", IdMatch},
        {"ZQ100VYR V1.03.01.77", "V1.03.01", IdMatch},      // the token stops after 8 characters
        {"ZQ100VYR V1.03.01", "V1.03.02", IdOlderFirmware}, // the eighth character counts
        {"ZQ100VYR V1.0\x01", "V1.03", IdOlderFirmware},    // a control byte ends the token as a zero
        {"ZQ100VYRX V1.03", "V1.03", IdMatch},              // only the name's length is compared
        {"ZQ100VY V1.03", "V1.03", IdNameMismatch},
    };
    for (const TCase& c : cases) {
        // Resets the globals between cases, FmWrVersion among them, so no case sees the state of
        // the one before.
        ResetSharedState();
        std::strcpy(FmWrVersion, c.file);
        const TBytes f = IdReply(c.text);
        // A fresh name buffer each case, since the checks can write reply text into it, as the
        // next test shows for ChkDevIdReplyNoVer.
        char name[DevNameBufLen] = "ZQ100VYR";
        EXPECT_EQ(ChkDevIdReply(f.data(), static_cast<uint16_t>(f.size()), name, DevTextOfs), c.result)
            << c.text << " against " << c.file;
    }
    ResetSharedState();
}

TEST(ChkDevIdReply, ReadsNoByteBeyondTheReplyAndReturnsTheTextUpToItsFirstControlByte) {
    // The literal is split so the hex escape stops at 0x85 instead of taking the following letters
    // as hex digits.
    TBytes f = IdReply("ZQ100VYR V1.0\x85"
                       "after");
    char name[DevNameBufLen] = "ZQ100VYR";
    EXPECT_EQ(ChkDevIdReplyNoVer(f.data(), static_cast<uint16_t>(f.size()), name, DevTextOfs), IdMatch);
    // The text returned stops before 0x85, and the name check still matches.
    EXPECT_STREQ(name, "ZQ100VYR V1.0");
    // A text length far beyond the frame: only the bytes present are read.
    TBytes cut = IdReply("ZQ100VYR V1.05", 3000);
    cut.resize(cut.size() - 6);
    std::vector<uint8_t> exact(cut); // a heap block of exactly this size, for the sanitizers
    char name2[DevNameBufLen] = "ZQ100VYR";
    EXPECT_EQ(ChkDevIdReplyNoVer(exact.data(), static_cast<uint16_t>(exact.size()), name2, DevTextOfs),
              IdMatch);
    EXPECT_STREQ(name2, "ZQ100VYR V1");
    char name3[DevNameBufLen] = "ZQ100VYR";
    // 20 bytes end inside the 20 blanks behind the 8 header bytes, so no name is read; 7 bytes are
    // shorter than that header, so the frame is no identification answer at all.
    EXPECT_EQ(ChkDevIdReply(exact.data(), 20, name3, DevTextOfs), IdNameMismatch);
    EXPECT_EQ(ChkDevIdReply(exact.data(), 7, name3, DevTextOfs), IdNotIdReply);
}
