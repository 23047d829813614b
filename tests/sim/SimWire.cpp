/*
 * Turns decoded request frames into a kind and header fields, lists everything wrong with them,
 * and builds the unit's reply and report frames. ParseRequest reads the kind, command, argument,
 * payload length and check result from a frame. RequestFaults takes that result together with the
 * same frame and returns one text finding per problem. The Kinds table supplies names and expected
 * payload lengths for both steps. The Make functions shape replies from the request they answer.
 */
#include "SimWire.h"

#include "SimCfgBlock.h"

#include <array>
#include <cstdio>

namespace zqsim {

namespace {

// Per-kind facts used by ReqName and RequestFaults.
struct TKindInfo {
    TSimReq Kind;
    const char* Name;
    int Payload; // expected payload length, -1: not checked
};

// InfoOf indexes this table by the enum's numeric value, so the entries must stay in TSimReq's
// order, one per kind.
constexpr std::array<TKindInfo, 20> Kinds{{
    {TSimReq::Probe, "probe", -1},
    {TSimReq::DnldCfg, "download start", 1024},
    {TSimReq::DnldCode, "download code", 4096},
    {TSimReq::DnldData, "download data", 4096},
    {TSimReq::BlankChk, "blank check", 64},
    {TSimReq::Erase, "erase", 64},
    {TSimReq::RdOpb, "read option bytes", 64},
    {TSimReq::WtOpb, "write option bytes", 320},
    {TSimReq::RdChipId, "read chip id", 64},
    {TSimReq::RdSpecAdr, "read address", 64},
    {TSimReq::PrgCode, "program code", 4160},
    {TSimReq::PrgData, "program data", 4160},
    {TSimReq::RdCode, "read code", 64},
    {TSimReq::RdData, "read data", 64},
    {TSimReq::Reset, "reset", 2},
    {TSimReq::StartApp, "start application", 0},
    {TSimReq::FmWrBlk, "firmware block", 4128},
    {TSimReq::FmWrEnd, "firmware end", 2},
    {TSimReq::Unknown, "unknown", -1},
    {TSimReq::Any, "any", -1},
}};

const TKindInfo& InfoOf(TSimReq k) {
    return Kinds[static_cast<size_t>(k)];
}

// Maps the argument of a chip-operation frame to its kind; any argument not listed here makes the
// request Unknown.
TSimReq ChipOpKind(uint16_t arg) {
    switch (arg) {
    case OpErase:
        return TSimReq::Erase;
    case OpBlankChk:
        return TSimReq::BlankChk;
    case OpRdOpb:
        return TSimReq::RdOpb;
    case OpWtOpb:
        return TSimReq::WtOpb;
    case OpRdChipId:
        return TSimReq::RdChipId;
    case OpRdSpecAdr:
        return TSimReq::RdSpecAdr;
    default:
        return TSimReq::Unknown;
    }
}

// A probe is recognised only as this exact three-byte frame. Any other frame shorter than three
// bytes is Unknown, because chip operations need bytes 1..2 to choose their kind.
TSimReq KindOf(const TBytes& f) {
    if (f.size() == 3 && f[0] == CmdProbe && f[1] == 0xA5 && f[2] == 0x35) return TSimReq::Probe;
    if (f.size() < 3) return TSimReq::Unknown;
    switch (f[0]) {
    case CmdDnldCfg:
        return TSimReq::DnldCfg;
    case CmdDnldCode:
        return TSimReq::DnldCode;
    case CmdDnldData:
        return TSimReq::DnldData;
    case CmdChipOp:
        return ChipOpKind(GetU16(&f[1]));
    case CmdPrgCode:
        return TSimReq::PrgCode;
    case CmdPrgData:
        return TSimReq::PrgData;
    case CmdRdCode:
        return TSimReq::RdCode;
    case CmdRdData:
        return TSimReq::RdData;
    case CmdReset:
        return TSimReq::Reset;
    case CmdStartApp:
        return TSimReq::StartApp;
    case CmdFmWrBlk:
        return TSimReq::FmWrBlk;
    case CmdFmWrEnd:
        return TSimReq::FmWrEnd;
    default:
        return TSimReq::Unknown;
    }
}

// The kinds whose whole frame must equal FixedFrameOf byte for byte.
bool IsFixed(TSimReq k) {
    return k == TSimReq::Reset || k == TSimReq::StartApp || k == TSimReq::FmWrEnd;
}

// The kinds whose payload begins with a parameter block, checked by ParamBlockFaults.
bool HasParamBlock(TSimReq k) {
    switch (k) {
    case TSimReq::BlankChk:
    case TSimReq::Erase:
    case TSimReq::RdOpb:
    case TSimReq::WtOpb:
    case TSimReq::RdChipId:
    case TSimReq::RdSpecAdr:
    case TSimReq::PrgCode:
    case TSimReq::PrgData:
    case TSimReq::RdCode:
    case TSimReq::RdData:
        return true;
    default:
        return false;
    }
}

// The kinds whose argument is a block position, which must be a multiple of 4.
bool IsBlockReq(TSimReq k) {
    return k == TSimReq::DnldCode || k == TSimReq::DnldData || k == TSimReq::PrgCode ||
           k == TSimReq::PrgData || k == TSimReq::RdCode || k == TSimReq::RdData;
}

// Builds the expected frame for a fixed kind, with its check appended the same way as any request.
// Kinds other than Reset and StartApp get the firmware-end frame.
TBytes FixedFrameOf(TSimReq k) {
    TBytes f;
    if (k == TSimReq::Reset)
        f = {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00};
    else if (k == TSimReq::StartApp)
        f = {0xF9, 0x41, 0x50, 0x52, 0x47, 0x9F, 0x00, 0x00};
    else
        f = {0xBD, 0x00, 0x52, 0x53, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    AppendCheck(f);
    return f;
}

// Formats up to two unsigned values; snprintf cuts off text beyond the 160-byte buffer.
std::string Fmt(const char* fmt, unsigned a, unsigned b = 0) {
    char s[160];
    std::snprintf(s, sizeof s, fmt, a, b);
    return s;
}

// Reads the first 12 payload bytes. Bytes 0..2 must be zero, byte 3 must be the model code, and
// bytes 4..5 must repeat header bytes 4..5. Byte 6 must not be 0xFF, and bytes 10..11 must be
// zero.
void ParamBlockFaults(const TBytes& f, std::vector<std::string>& out) {
    const uint8_t* p = &f[HeaderBytes];
    if (p[0] != 0 || p[1] != 0 || p[2] != 0) out.push_back("parameter block bytes 0..2 are not zero");
    if (p[3] != ModelCode) out.push_back(Fmt("parameter block model byte is 0x%02X", p[3]));
    if (p[4] != f[4] || p[5] != f[5]) out.push_back("parameter block series/part differ from the header");
    if (p[6] == 0xFF) out.push_back("parameter block random byte is 0xFF");
    if (GetU16(p + 10) != 0) out.push_back(Fmt("parameter block argument is 0x%04X, not 0", GetU16(p + 10)));
}

// The key in bytes 2..3 may be at most 65524. Both loops stop before the last two bytes, which
// hold the frame check. Each loop reports only the first offending byte it finds.
void FmWrBlkFaults(const TBytes& f, std::vector<std::string>& out) {
    if (GetU16(&f[2]) > 65524) out.push_back(Fmt("firmware block key 0x%04X is above 65524", GetU16(&f[2])));
    if (f[4] == 0xFF || f[5] == 0xFF) out.push_back("firmware block random header byte is 0xFF");
    for (size_t i = HeaderBytes + 3; i + 2 < f.size(); i += 4)
        if (f[i] != 0) {
            out.push_back(Fmt("firmware block group byte at %u is not zero", static_cast<unsigned>(i)));
            return;
        }
    for (size_t i = HeaderBytes + FmWrImagePart; i + 2 < f.size(); ++i)
        if (i % 4 != 3 && f[i] == 0xFF) {
            out.push_back(Fmt("firmware block pad byte at %u is 0xFF", static_cast<unsigned>(i)));
            return;
        }
}

// The random fields of a download start: the key, the block's argument and its 64 random bytes.
void DnldCfgFaults(const TBytes& f, std::vector<std::string>& out) {
    // Field offsets below are positions in the unscrambled block: its parameter block starts at 4,
    // the argument sits at 4+10, and the 64 random bytes sit at 304..367.
    const TSimCfgDownload d = UnscrambleCfg(f);
    if (d.Key > 65524) out.push_back(Fmt("download key 0x%04X is above 65524", d.Key));
    if (GetU16(&d.Block[4 + 10]) == 0xFFFF) out.push_back("configuration block argument is 0xFFFF");
    for (size_t i = 304; i < 368; ++i)
        if (d.Block[i] == 0xFF) {
            out.push_back(Fmt("configuration block random byte at %u is 0xFF", static_cast<unsigned>(i)));
            return;
        }
    const uint8_t* p = &d.Block[4];
    if (p[3] != ModelCode || p[4] != f[4] || p[5] != f[5])
        out.push_back("configuration block parameter block model/series/part differ from the header");
}

} // namespace

const char* ReqName(TSimReq k) {
    return InfoOf(k).Name;
}

// A probe is marked CheckOk without any check. Other frames get the argument only from three bytes
// up and the payload length only once the header is complete. CheckOk needs a header plus two
// check bytes.
TSimRequest ParseRequest(const TBytes& frame) {
    TSimRequest r;
    r.Kind = KindOf(frame);
    r.FrameLen = frame.size();
    if (!frame.empty()) r.Cmd = frame[0];
    if (r.Kind == TSimReq::Probe) {
        r.CheckOk = true;
        return r;
    }
    if (frame.size() >= 3) r.Arg = GetU16(&frame[1]);
    if (frame.size() >= HeaderBytes) r.PayloadLen = GetU16(&frame[6]);
    r.CheckOk = frame.size() >= HeaderBytes + 2 && CheckMatches(frame);
    return r;
}

// Checks go from coarse to fine. A frame too short for a header yields a single finding, and an
// unknown command stops after the generic checks. Fixed kinds are compared as whole frames only,
// and the field checks run only when the payload length fits the frame.
std::vector<std::string> RequestFaults(const TSimRequest& r, const TBytes& f) {
    std::vector<std::string> out;
    if (r.Kind == TSimReq::Probe) return out;
    if (f.size() < HeaderBytes + 2) {
        out.push_back(Fmt("frame of %u bytes is shorter than a header with its check",
                          static_cast<unsigned>(f.size())));
        return out;
    }
    if (!r.CheckOk) out.push_back("frame check does not match");
    if (r.PayloadLen + HeaderBytes + 2 != f.size())
        out.push_back(Fmt("payload length %u does not fit a frame of %u bytes", r.PayloadLen,
                          static_cast<unsigned>(f.size())));
    if (r.Kind == TSimReq::Unknown) {
        out.push_back(Fmt("unknown command 0x%02X argument 0x%04X", r.Cmd, r.Arg));
        return out;
    }
    const int want = InfoOf(r.Kind).Payload;
    if (want >= 0 && r.PayloadLen != want)
        out.push_back(Fmt("payload length %u, %u expected", r.PayloadLen, static_cast<unsigned>(want)));
    if (IsFixed(r.Kind)) {
        if (f != FixedFrameOf(r.Kind))
            out.push_back(std::string(ReqName(r.Kind)) + " frame differs from the fixed frame");
        return out;
    }
    if (f.size() != r.PayloadLen + HeaderBytes + 2) return out; // fields below would lie outside the frame
    if (r.Kind == TSimReq::FmWrBlk) {
        FmWrBlkFaults(f, out);
        return out;
    }
    if (r.Kind == TSimReq::DnldCfg) DnldCfgFaults(f, out);
    if (f[3] != ModelCode) out.push_back(Fmt("model byte is 0x%02X", f[3]));
    if (HasParamBlock(r.Kind)) ParamBlockFaults(f, out);
    // For example, an argument of 6 leaves 6 % 4 = 2, so a finding is added; 8 passes.
    if (IsBlockReq(r.Kind) && r.Arg % 4 != 0)
        out.push_back(Fmt("block position %u is not a multiple of 4", r.Arg));
    return out;
}

// Copies the request's first six header bytes, so the reply echoes its command and argument. When
// the request is shorter, the rest stays zero. The payload length goes into bytes 6..7, then the
// payload and the check.
TBytes MakeReply(const TBytes& request, const TBytes& payload) {
    TBytes f(HeaderBytes, 0);
    for (size_t i = 0; i < 6 && i < request.size(); ++i)
        f[i] = request[i];
    PutU16(&f[6], static_cast<uint16_t>(payload.size()));
    f.insert(f.end(), payload.begin(), payload.end());
    AppendCheck(f);
    return f;
}

TBytes MakeResultReply(const TBytes& request, uint8_t code) {
    return MakeReply(request, TBytes{code});
}

// Starts from 28 zero bytes and fills in bytes 0..3. The length in bytes 6..7 counts the text
// without the zero byte appended after it.
TBytes MakeIdReply(const std::string& deviceText) {
    TBytes f(28, 0);
    f[0] = 0xA3;
    f[1] = 0xA5;
    f[2] = 0x35;
    f[3] = ModelCode;
    PutU16(&f[6], static_cast<uint16_t>(deviceText.size()));
    f.insert(f.end(), deviceText.begin(), deviceText.end());
    f.push_back(0);
    AppendCheck(f);
    return f;
}

// An 8-byte report with a in bytes 3..4 and b in bytes 5..6. The last byte is the negated low byte
// of ByteSum16 over bytes 0..6. For example, a sum of 0x0134 gives 0x100 - 0x34 = 0xCC.
TBytes MakeStatusReport(uint8_t phase, uint8_t result, uint16_t a, uint16_t b) {
    TBytes r(8, 0);
    r[0] = CmdStatusReport;
    r[1] = phase;
    r[2] = result;
    PutU16(&r[3], a);
    PutU16(&r[5], b);
    r[7] = static_cast<uint8_t>(-ByteSum16(r.data(), 7));
    return r;
}

} // namespace zqsim
