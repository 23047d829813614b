/*
 * Tests the simulated unit's answers to well-formed and faulty requests: the probe's
 * identification, one-byte results of chip operations and block programming, data replies of
 * reads, flash-like bit clearing and erase, option-byte and special-address reads, and read
 * protection. Requests are built byte by byte, and a TPair joins a unit to its test line for each
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SimLine.h"
#include "SimParamBlock.h"
#include "SimUnit.h"
#include "link/ProtocolValues.h"

using namespace zqsim;

namespace {

constexpr uint8_t Series = 0x24, Part = 3;

TBytes Sealed(TBytes f) {
    AppendCheck(f);
    return f;
}

// Requests laid out byte by byte: header, payload, frame check.
TBytes Request(uint8_t cmd, uint16_t arg, const TBytes& payload) {
    TBytes f = {cmd,
                static_cast<uint8_t>(arg),
                static_cast<uint8_t>(arg >> 8),
                0x4A,
                Series,
                Part,
                static_cast<uint8_t>(payload.size()),
                static_cast<uint8_t>(payload.size() >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    return Sealed(f);
}

// Bytes 3 to 5 repeat the header's model, series and part; the read address and length at 48 and
// 52 are set only when the length is nonzero.
TBytes ParamBlock(uint16_t eepSize = 0x1A00, uint32_t rdAdr = 0, uint16_t rdLen = 0) {
    TBytes p(64, 0);
    p[3] = 0x4A;
    p[4] = Series;
    p[5] = Part;
    p[6] = 0x11;
    PutU32(&p[16], 0xA0000000); // data flash start
    PutU16(&p[20], 64);         // code pages
    PutU16(&p[22], eepSize);
    // This size sets how many option bytes a read returns: 512 in the test below.
    PutU16(&p[26], 512); // option-byte area size
    PutU16(&p[30], 0xFA00);
    if (rdLen) {
        PutU32(&p[48], rdAdr);
        PutU16(&p[52], rdLen);
    }
    return p;
}

TBytes ChipOp(uint16_t op, TBytes extra = {}) {
    TBytes payload = ParamBlock();
    payload.insert(payload.end(), extra.begin(), extra.end());
    return Request(0x93, op, payload);
}

TBytes ProgramBlock(uint8_t cmd, uint16_t pos, const TBytes& data) {
    TBytes payload = ParamBlock();
    payload.insert(payload.end(), data.begin(), data.end());
    return Request(cmd, pos, payload);
}

TBytes Pattern(uint8_t seed, size_t n = 4096) {
    TBytes b(n);
    // Byte i is i*31+seed, cut to eight bits.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 31 + seed);
    return b;
}

const TBytes ProbeLine = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct TPair {
    // Unit is declared first, so it exists before Line opens its path and is destroyed after Line
    // closes.
    TSimUnit Unit;
    TTestLine Line;
    explicit TPair(TSimConfig cfg = {}) : Unit(std::move(cfg)), Line(Unit.SlavePath()) {}

    TBytes Ask(const TBytes& request) {
        Line.Send(request);
        auto r = Line.Next();
        return r ? *r : TBytes{};
    }
    // The result byte of a one-byte reply; 0xEE when the reply is not one.
    int Result(const TBytes& request) {
        const TBytes r = Ask(request);
        // A one-byte reply is 11 bytes with a length field of 1 and a matching check; anything
        // else gives 0xEE.
        if (r.size() != 11 || GetU16(&r[6]) != 1 || !CheckMatches(r)) return 0xEE;
        // Header bytes 0 to 5 must echo the request.
        EXPECT_TRUE(std::equal(r.begin(), r.begin() + 6, request.begin())) << "header echo";
        return r[8];
    }
    TBytes Data(const TBytes& request) {
        const TBytes r = Ask(request);
        EXPECT_TRUE(CheckMatches(r));
        // A data reply's size is its length field plus 8 header bytes and 2 check bytes.
        EXPECT_EQ(r.size(), GetU16(&r[6]) + 10u);
        return r.size() > 10 ? TBytes(r.begin() + 8, r.end() - 2) : TBytes{};
    }
};

std::string IdText(const TBytes& r) {
    if (r.size() < 29 || r[0] != 0xA3 || r[1] != 0xA5 || r[2] != 0x35) return "<not an identification>";
    const uint16_t n = GetU16(&r[6]);
    // The text must be followed by a zero.
    EXPECT_EQ(r[28 + n], 0);
    return std::string(reinterpret_cast<const char*>(&r[28]), n);
}

} // namespace

TEST(SimUnit, AnswersTheProbeWithItsModelAndFirmwareVersion) {
    TSimConfig cfg;
    cfg.Version = "V1.05";
    cfg.TextTail = ",2026";
    TPair p(cfg);
    ASSERT_TRUE(p.Line.IsOpen());
    p.Line.SendRaw(ProbeLine);
    auto r = p.Line.Next();
    ASSERT_TRUE(r);
    // TextTail is appended right after the version.
    EXPECT_EQ(IdText(*r), "ZQ100VYR V1.05,2026");
    EXPECT_EQ(p.Unit.RequestCount(TSimReq::Probe), 1u);
}

TEST(SimUnit, AnswersSingleStepRequestsWithOneByteResults) {
    struct TCase {
        const char* What;
        TBytes Req;
        int Result;
    };
    TBytes badCheck = ChipOp(0x05);
    badCheck.back() ^= 1;
    const TCase cases[] = {
        {"blank check of a blank chip", ChipOp(0x05), 0x06},
        {"erase", ChipOp(0x03), 0x06},
        {"option-byte write", ChipOp(0x35, TBytes(256, 0xA5)), 0x06},
        {"program code block", ProgramBlock(0x95, 0, Pattern(1)), 0x06},
        {"program data block", ProgramBlock(0x99, 4, Pattern(2)), 0x06},
        {"blank check after programming", ChipOp(0x05), 0x15},
        {"unknown chip operation", ChipOp(0x77), 0x25},
        {"request with a wrong frame check", badCheck, 0x20},
        {"address read longer than a block", Request(0x93, 0x79, ParamBlock(0, 0, 4097)), 0x15},
    };
    // One unit runs all the cases in order, so state carries over: the blank check after
    // programming fails with 0x15.
    TPair p;
    for (const auto& c : cases)
        EXPECT_EQ(p.Result(c.Req), c.Result) << c.What;
    const auto v = p.Unit.Violations();
    // Only the unknown operation and the bad check are logged; the overlong read is well-formed
    // and simply refused.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], "unknown: unknown command 0x93 argument 0x0077");
    EXPECT_EQ(v[1], "blank check: frame check does not match");
}

TEST(SimUnit, ChipBehavesLikeFlashForProgramVerifyEraseAndReads) {
    TPair p;
    const TBytes dense = DenseInFrameBytes(4096);
    // Position 4 is byte 4096 of the code area; position 0, never programmed, reads back as 0xFF.
    ASSERT_EQ(p.Result(ProgramBlock(0x95, 4, dense)), 0x06);
    EXPECT_EQ(p.Data(Request(0x9B, 4, ParamBlock())), dense);
    EXPECT_EQ(p.Unit.ReadChip(TSimArea::Code, 4096, 4096), dense);
    EXPECT_EQ(p.Data(Request(0x9B, 0, ParamBlock())), TBytes(4096, 0xFF));

    // Programming only clears bits: a second program over the block leaves old AND new.
    const TBytes other = Pattern(7);
    ASSERT_EQ(p.Result(ProgramBlock(0x95, 4, other)), 0x06);
    const TBytes mixed = p.Data(Request(0x9B, 4, ParamBlock()));
    ASSERT_EQ(mixed.size(), 4096u);
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(mixed[i], dense[i] & other[i]) << i;

    // The data area is programmed as well, so the blank check fails until the erase.
    ASSERT_EQ(p.Result(ProgramBlock(0x99, 0, Pattern(3))), 0x06);
    EXPECT_EQ(p.Data(Request(0x9D, 0, ParamBlock())), Pattern(3));
    EXPECT_EQ(p.Result(ChipOp(0x05)), 0x15);
    EXPECT_EQ(p.Result(ChipOp(0x03)), 0x06);
    EXPECT_EQ(p.Result(ChipOp(0x05)), 0x06);

    TBytes opb(256);
    for (size_t i = 0; i < opb.size(); ++i)
        opb[i] = static_cast<uint8_t>(0xC0 + i);
    ASSERT_EQ(p.Result(ChipOp(0x35, opb)), 0x06);
    const TBytes readOpb = p.Data(ChipOp(0x33));
    ASSERT_EQ(readOpb.size(), 512u); // the option-byte area size of the parameter block
    // Only the first 256 bytes were written, so only they are compared.
    EXPECT_TRUE(std::equal(opb.begin(), opb.end(), readOpb.begin()));

    p.Unit.SetChip(TSimArea::Code, 0x1000, {1, 2, 3, 4});
    EXPECT_EQ(p.Data(Request(0x93, 0x79, ParamBlock(0, 0x1000, 4))), (TBytes{1, 2, 3, 4}));
    // 0x1FFFFA02 reads option bytes 2 and 3, 0xC2 and 0xC3 from the write above; 0xA0000000, the
    // data flash start in the parameter block, reads as erased.
    EXPECT_EQ(p.Data(Request(0x93, 0x79, ParamBlock(0, 0x1FFFFA02, 2))), (TBytes{0xC2, 0xC3}));
    EXPECT_EQ(p.Data(Request(0x93, 0x79, ParamBlock(0, 0xA0000000, 2))), (TBytes{0xFF, 0xFF}));
    EXPECT_EQ(p.Data(ChipOp(0x3C)).size(), 8u);
    EXPECT_TRUE(p.Unit.Violations().empty());

    // The parameter block of the last special-address request parses back into the fields that
    // ParamBlock set.
    const auto last = ParamBlockOf(p.Unit.LastFrame(TSimReq::RdSpecAdr));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->RdStartAdr, 0xA0000000u);
    EXPECT_EQ(last->RdLength, 2);
    EXPECT_EQ(last->EepStartAdr, 0xA0000000u);
    EXPECT_EQ(last->CfgSize, 512);
    EXPECT_EQ(last->Series, Series);
}

TEST(SimUnit, ReadProtectedChipRefusesReadsAndProgrammingUntilErased) {
    TSimConfig cfg;
    cfg.ReadProtected = true;
    TPair p(cfg);
    EXPECT_EQ(p.Result(ChipOp(0x05)), 0x13);
    EXPECT_EQ(p.Result(Request(0x9B, 0, ParamBlock())), 0x13);
    EXPECT_EQ(p.Result(ProgramBlock(0x95, 0, Pattern(1))), 0x13);
    // The erase clears protection, after which blank checks work again.
    EXPECT_EQ(p.Result(ChipOp(0x03)), 0x06);
    EXPECT_FALSE(p.Unit.ReadProtected());
    EXPECT_EQ(p.Result(ChipOp(0x05)), 0x06);
}
