#pragma once
// The wire records as the unit sees them: request kinds, the checks a unit makes on a request,
// and the frames a unit sends (one-byte results, data replies, identification, status reports).
#include <cstdint>
#include <string>
#include <vector>

#include "SimCodec.h"

namespace zqsim {

// Command bytes (byte 0 of a frame).
constexpr uint8_t CmdDnldCfg = 0x53, CmdDnldCode = 0x55, CmdDnldData = 0x5A, CmdChipOp = 0x93,
                  CmdPrgCode = 0x95, CmdPrgData = 0x99, CmdRdCode = 0x9B, CmdRdData = 0x9D, CmdReset = 0x8A,
                  CmdStartApp = 0xF9, CmdFmWrBlk = 0xB7, CmdFmWrEnd = 0xBD, CmdProbe = 0xA3,
                  CmdStatusReport = 0xFD;
// Arguments of the chip operation.
constexpr uint16_t OpErase = 0x03, OpBlankChk = 0x05, OpRdOpb = 0x33, OpWtOpb = 0x35, OpRdChipId = 0x3C,
                   OpRdSpecAdr = 0x79;
constexpr uint8_t ModelCode = 0x4A;
constexpr size_t HeaderBytes = 8, ParamBytes = 64, CfgBlkBytes = 512, BlockBytes = 4096;
constexpr size_t FmWrFrameBytes = 4138, FmWrImagePart = 2048;

// Phases of a status report.
constexpr uint8_t PhInit = 0x10, PhSnEcho = 0x1E, PhBlankChk = 0x20, PhErase = 0x30, PhPrgFlash = 0x40,
                  PhPrgEep = 0x50, PhVfyFlash = 0x70, PhVfyEep = 0x80, PhPrgOpb = 0xA0, PhDone = 0xF0;

enum class TSimReq : uint8_t {
    Probe,
    DnldCfg,
    DnldCode,
    DnldData,
    BlankChk,
    Erase,
    RdOpb,
    WtOpb,
    RdChipId,
    RdSpecAdr,
    PrgCode,
    PrgData,
    RdCode,
    RdData,
    Reset,
    StartApp,
    FmWrBlk,
    FmWrEnd,
    Unknown,
    Any, // matches every kind in a fault rule; never the kind of a request
};

const char* ReqName(TSimReq k);

// A request as received: its kind, header fields and whether the unit found it well-formed.
struct TSimRequest {
    TSimReq Kind = TSimReq::Unknown;
    uint8_t Cmd = 0;
    uint16_t Arg = 0;
    uint16_t PayloadLen = 0;
    size_t FrameLen = 0; // decoded bytes, frame check included
    bool CheckOk = false;
};

TSimRequest ParseRequest(const TBytes& frame);
// What is wrong with a request, in words; empty when it is well-formed. Covers the frame check,
// the payload length against the frame and the command, the model byte, the parameter block and
// block positions. The fixed frames (probe, reset, start, upgrade end) must match byte for byte.
std::vector<std::string> RequestFaults(const TSimRequest& r, const TBytes& frame);

// Reply frames, sealed with their frame check (before the line encoding). The header echoes
// bytes 0..5 of the request.
TBytes MakeReply(const TBytes& request, const TBytes& payload);
TBytes MakeResultReply(const TBytes& request, uint8_t code);
// Identification: A3 A5 35, text length, the device text from offset 28 with its zero.
TBytes MakeIdReply(const std::string& deviceText);
// Eight bytes whose sum is 0 modulo 256 (no frame check).
TBytes MakeStatusReport(uint8_t phase, uint8_t result, uint16_t a, uint16_t b);

} // namespace zqsim
