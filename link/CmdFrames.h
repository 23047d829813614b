#pragma once
// The requests the application sends to a programmer unit. Each builder writes its frame into the
// unit's CmdBuf (only the bytes it names; the rest keeps what it held), then TxFrame seals it with
// the frame check, line-encodes it into the unit's TxBuf and queues it on the unit's port. No
// builder waits for a reply. All multi-byte fields are little endian.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little, "wire records are laid out little endian");

// Byte 0 of a frame.
enum TWireCmd : uint8_t {
    wcDnldCfgBlk = 0x53,
    wcDnldCodeBlk = 0x55,
    wcDnldDataBlk = 0x5A,
    wcChipOp = 0x93,
    wcPrgCodeBlk = 0x95,
    wcPrgDataBlk = 0x99,
    wcRdCodeBlk = 0x9B,
    wcRdDataBlk = 0x9D,
    wcReset = 0x8A,
    wcStartApp = 0xF9,
    wcFmWrBlk = 0xB7,
    wcFmWrEnd = 0xBD,
    wcDevProbe = 0xA3,
    wcStatusReport = 0xFD,
};

// Argument of wcChipOp.
enum TChipOpArg : uint16_t {
    oaErase = 0x0003,
    oaBlankChk = 0x0005,
    oaRdOpb = 0x0033,
    oaWtOpb = 0x0035,
    oaRdChipId = 0x003C,
    oaRdSpecAdr = 0x0079,
};

#pragma pack(push, 1)
// Request header; the payload follows at offset 8, the frame check behind the payload.
struct TCmdFrame {
    uint8_t Cmd;
    uint16_t Arg;
    uint8_t PrgModelCode, ChipSeriesCode, ChipPartIdx;
    uint16_t PayloadLen;
};

// The chip, control and timing description sent with most requests.
struct TParamBlk {
    uint8_t Zero0[3];
    uint8_t PrgModelCode, ChipSeriesCode, ChipPartIdx;
    uint8_t RandomByte; // 0..254, new for every block
    uint8_t AutoStartEn;
    uint8_t Zero8[2];
    uint16_t Arg;
    uint8_t Zero12[4];
    uint32_t EepStartAdr;
    uint16_t FlashPageCnt, EepSize, CfgPageSize, CfgSize, EepPageSize;
    uint16_t CfgStartAdrLo;
    uint8_t CtrlFlags[6]; // SnCfgFlags .. ChipCfgFlags
    uint32_t FlashStartAdr;
    uint8_t VddOnTime, PwDnTime; // 10 ms units
    uint8_t InStbTime, Zero45;   // 30 ms units
    uint8_t OutStbTime, Zero47;  // 30 ms units
    // The read-address request carries RdStartAdr in 48..51 and RdLength in 52..53 instead.
    uint16_t FlashChk16, FlashAcc16, EepChk16, EepAcc16, CfgChk16, CfgAcc16;
    uint8_t OpbCountCode, Zero61;
    uint16_t RtmTime; // 10 ms units
};

// The job description a download hands to the unit for stand-alone programming; the project file
// stores the same block.
struct TCfgBlk {
    char Magic[4]; // "KRVD"
    TParamBlk Param;
    uint8_t SnEnable, SnLen;
    uint16_t SnStep;
    uint32_t SnAddr, SnStart;
    uint16_t FlashSum16, AllDataSum16; // CRC-16s once the checksums are ready, else byte sums
    uint8_t CountCtrl, Zero85;
    uint32_t CountLimit;
    uint8_t Zero90[22];
    uint8_t OpbImage[128];
    char ChipName[16];
    char ObjFileName[48];
    uint8_t RandomFill[64]; // 0..254 each
    uint8_t Reserved[140];  // zero
    uint16_t Chk16;         // CalcFrmChk16 over bytes 0..507
    uint16_t Sum16;         // CalcSum16 over bytes 0..509
};
#pragma pack(pop)

static_assert(sizeof(TCmdFrame) == 8);
static_assert(sizeof(TParamBlk) == 64 && offsetof(TParamBlk, CtrlFlags) == 32 &&
              offsetof(TParamBlk, FlashChk16) == 48 && offsetof(TParamBlk, RtmTime) == 62);
static_assert(sizeof(TCfgBlk) == 512 && offsetof(TCfgBlk, OpbImage) == 112 &&
              offsetof(TCfgBlk, RandomFill) == 304 && offsetof(TCfgBlk, Chk16) == 508);

// Payload of the download start: the block twice.
constexpr uint16_t CfgBlkLen = sizeof(TCfgBlk);

void TxFrame(uint16_t len, uint8_t unit);
void TxDevProbe(uint8_t unit);
void TxCmdParam(uint8_t cmd, uint16_t arg, uint8_t unit);
// As TxCmdParam with a page count turned into 1 KiB units.
void TxCmdParam4(uint8_t cmd, uint16_t arg, uint8_t unit);
void TxRdSpecAdrCmd(uint8_t cmd, uint16_t arg, uint8_t unit);
void TxWtOpb(uint8_t unit);
// page: the unit's BlkCnt (256-byte pages); bufOfs: FlashBufOfs. The program blocks carry the
// serial number of the unit's run (SerialRuns).
void TxPrgCodeBlk(uint8_t cmd, uint16_t page, uint32_t bufOfs, uint8_t unit);
void TxPrgDataBlk(uint8_t cmd, uint16_t page, uint8_t unit);
void TxDnldCodeBlk(uint8_t cmd, uint16_t page, uint32_t bufOfs, uint8_t unit);
void TxDnldDataBlk(uint8_t cmd, uint16_t page, uint8_t unit);
// key: 0..65524, drawn anew for each download. The block carries the serial-number start and step
// of the unit's download (SerialRuns); BuildCfgBlk, for a project, the collected ones.
void TxDnldCfgBlk(uint8_t cmd, uint16_t key, uint8_t unit);
void TxResetCmd(uint8_t unit);
void TxStartAppCmd(uint8_t unit);

// The unit's request: code pages and control flags as its run's start fixed them (SerialRuns).
void BuildParamBlk(uint16_t ofs, uint16_t arg, uint8_t unit);
// A project's block: every value as it stands.
void BuildCfgBlk(uint16_t ofs, uint8_t unit);
// Text up to its first zero, cut to width; "?" when empty; zero padded to width.
void PutStrField(const std::string& text, uint16_t ofs, uint16_t width, uint8_t unit);

// The two masks of the download start's payload, from its key.
uint8_t CfgMaskLow(uint16_t key);
uint8_t CfgMaskHigh(uint16_t key);
