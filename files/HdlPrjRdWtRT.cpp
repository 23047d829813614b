#include "HdlPrjRdWtRT.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "CmdFrames.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "FileIo.h"
#include "LanguagSX.h"
#include "MessageSink.h"
#include "PrjFileMasks.h"
#include "PseudoRandom.h"
#include "UsbId.h"

uint8_t PrjFileVer = 0;

namespace {

constexpr char PrjMagic[] = "Trelvo";
constexpr uint8_t PrjVersion = 2;
constexpr uint32_t KeyTabLen = 2050;
constexpr uint32_t KeyTabStored = 2049;
// Section bytes under one key byte; also the part of the key table ever used.
constexpr uint32_t KeyRun = 1024;
constexpr uint32_t CfgSectionLen = 1024;
// Where the writer builds the configuration block in unit 0's command buffer, as a download does.
constexpr uint16_t CfgBlkOfs = sizeof(TCmdFrame);
constexpr uint32_t TailLen = 256;
// PrjFlags: the project holds a data-flash image. PrgCfgFlags: the data flash is programmed.
constexpr uint8_t PrjEepFlag = 0x20;
constexpr uint8_t PrgDataFlashFlag = 0x20;
// Longest file that can be valid: header, key table, the three sections with their key bytes and
// tags, the sum. Bytes beyond it are never read.
constexpr uint32_t MaxPrjFileLen = 354 + KeyTabStored + 3 + 1 + CfgSectionLen + 3 + FlashBufSize +
                                   FlashBufSize / KeyRun + 1 + 3 + 2 + EepBufSize + EepBufSize / KeyRun + 1 +
                                   4;

using TKeyTab = std::array<uint8_t, KeyTabLen>;

template <class T> T Field(const uint8_t* blk, size_t ofs) {
    T v;
    std::memcpy(&v, blk + ofs, sizeof v);
    return v;
}

uint8_t RandomByte() {
    return static_cast<uint8_t>(RandomBelow(255));
}

void Report(const std::string& text, IMessageSink* box, bool showBox) {
    if (MainWnd) MainWnd->AddInfoMsg(text);
    if (showBox && box) box->ShowMessage(text);
}

// The writer's byte primitives; every byte but the stored sum goes into PrjSum.
class TPrjWriter {
  public:
    void PrjWtByte(uint8_t b) {
        Out.push_back(b);
        PrjSum += b;
    }
    void PrjWtWord(uint16_t w) {
        PrjWtByte(static_cast<uint8_t>(w));
        PrjWtByte(static_cast<uint8_t>(w >> 8));
    }
    void PrjWtDword(uint32_t d) {
        PrjWtWord(static_cast<uint16_t>(d));
        PrjWtWord(static_cast<uint16_t>(d >> 16));
    }
    void PrjWtFill(uint32_t n, uint8_t b) {
        for (uint32_t i = 0; i < n; ++i)
            PrjWtByte(b);
    }
    void PrjWtRandom(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            PrjWtByte(RandomByte());
    }
    // Width 0 writes the whole text unpadded; a longer text is cut to the width, before the first
    // character that would not fit whole.
    void PrjWtStr(const std::string& s, uint32_t width, uint8_t mask) {
        const auto n = static_cast<uint32_t>(width == 0 ? s.size() : Utf8FitLen(s, width));
        for (uint32_t i = 0; i < n; ++i)
            PrjWtByte(static_cast<uint8_t>(s[i]) ^ mask);
        if (width > n) PrjWtFill(width - n, 0);
    }
    // A key byte, then the data scrambled with the key table; with rekey a fresh key byte follows
    // every KeyRun data bytes.
    void PrjWtSection(const uint8_t* data, uint32_t n, const TKeyTab& keys, bool rekey) {
        uint8_t k = RandomByte();
        PrjWtByte(k);
        for (uint32_t i = 0, j = 0; i < n; ++i) {
            PrjWtByte(data[i] ^ keys[j] ^ k);
            if (++j == KeyRun && rekey) {
                j = 0;
                k = RandomByte();
                PrjWtByte(k);
            }
        }
    }
    void WtSumDword(uint32_t d) {
        for (int i = 0; i < 4; ++i)
            Out.push_back(static_cast<uint8_t>(d >> (8 * i)));
    }

    std::vector<uint8_t> Out;
    uint32_t PrjSum = 0;
};

// The reader's primitives. A read past the end yields 0 and marks the file as short.
class TPrjReader {
  public:
    explicit TPrjReader(std::span<const uint8_t> data) : Data(data) {}
    uint8_t PrjRdByte() {
        const uint8_t b = RdRaw();
        PrjSum += b;
        return b;
    }
    uint16_t PrjRdWord() {
        const uint16_t lo = PrjRdByte();
        return static_cast<uint16_t>(lo | PrjRdByte() << 8);
    }
    uint32_t PrjRdDword() {
        const uint32_t lo = PrjRdWord();
        return lo | static_cast<uint32_t>(PrjRdWord()) << 16;
    }
    void PrjSkip(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            PrjRdByte();
    }
    // A zero byte stays zero (it is padding); the text ends at the first zero.
    std::string PrjRdStr(uint32_t n, uint8_t mask) {
        std::string s;
        bool ended = false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t b = PrjRdByte();
            ended = ended || b == 0;
            if (!ended) s.push_back(static_cast<char>(b ^ mask));
        }
        return s;
    }
    void PrjRdSection(uint8_t* dest, uint32_t n, const TKeyTab& keys, bool rekey) {
        uint8_t k = PrjRdByte();
        for (uint32_t i = 0, j = 0; i < n; ++i) {
            dest[i] = PrjRdByte() ^ keys[j] ^ k;
            if (++j == KeyRun && rekey) {
                j = 0;
                k = PrjRdByte();
            }
        }
    }
    uint32_t RdSumDword() {
        uint32_t d = 0;
        for (int i = 0; i < 4; ++i)
            d |= static_cast<uint32_t>(RdRaw()) << (8 * i);
        return d;
    }
    bool Short() const { return Pos > Data.size(); }

    uint32_t PrjSum = 0;

  private:
    uint8_t RdRaw() {
        const size_t at = Pos++;
        return at < Data.size() ? Data[at] : 0;
    }
    std::span<const uint8_t> Data;
    size_t Pos = 0;
};

void WtHeader(TPrjWriter& w, uint8_t modelCode, uint32_t codeLen) {
    w.PrjWtStr(PrjMagic, 0, 0);
    w.PrjWtByte(PrjVersion);
    w.PrjWtByte(modelCode);
    w.PrjWtStr(GetPrgModelName(modelCode), 16, PrjTextMask);
    w.PrjWtStr(ChipName, 20, PrjTextMask);
    w.PrjWtStr(ObjFileName, 48, PrjTextMask);
    w.PrjWtDword(FlashAcc32);
    w.PrjWtDword(FileAcc32);
    w.PrjWtDword(0);
    w.PrjWtFill(50, 0);
    w.PrjWtWord(FlashSizeKB);
    w.PrjWtDword(CountLimit);
    w.PrjWtDword(FileStartAdr);
    w.PrjWtDword(FileEndAdr);
    w.PrjWtFill(88, 0);
    w.PrjWtByte(PrjFlags);
    w.PrjWtByte(0);
    w.PrjWtDword(codeLen);
    w.PrjWtWord(CfgSize);
    w.PrjWtWord(EepSize);
    w.PrjWtFill(14, 0);
    w.PrjWtDword(FlashStartAdr);
    w.PrjWtDword(CfgStartAdr);
    w.PrjWtDword(EepStartAdr);
    w.PrjWtFill(12 + 2, 0);
    for (uint16_t v : {FlashAcc16, FlashChk16, EepAcc16, EepChk16, CfgAcc16, CfgChk16})
        w.PrjWtDword(v);
    w.PrjWtWord(SnStep);
    w.PrjWtFill(22, 0);
}

// Everything a load may change, held back until the whole file has checked out.
struct TPrjLoad {
    uint8_t Ver, ModelCode, Flags;
    std::string ChipName, ObjFileName;
    uint32_t FlashAcc32, FileAcc32, FileStartAdr, FileEndAdr, CodeLen;
    uint32_t FlashStartAdr, CfgStartAdr, EepStartAdr;
    uint16_t FlashSizeKB, FlashPageCnt, CfgSize, EepSize, SnStep;
    uint16_t Chk[6]; // FlashAcc16, FlashChk16, EepAcc16, EepChk16, CfgAcc16, CfgChk16
    TKeyTab Keys{};
    uint8_t Cfg[CfgSectionLen];
    std::vector<uint8_t> Code, Eep;
};

void RdHeader(TPrjReader& r, TPrjLoad& p) {
    p.Ver = r.PrjRdByte();
    p.ModelCode = r.PrjRdByte();
    r.PrjRdStr(16, PrjTextMask);
    p.ChipName = r.PrjRdStr(20, PrjTextMask);
    p.ObjFileName = r.PrjRdStr(48, PrjTextMask);
    p.FlashAcc32 = r.PrjRdDword();
    p.FileAcc32 = r.PrjRdDword();
    r.PrjRdDword();
    p.FlashSizeKB = FlashSizeKB;
    if (p.Ver >= 2) {
        r.PrjSkip(50);
        p.FlashSizeKB = r.PrjRdWord();
    } else {
        r.PrjSkip(52);
    }
    r.PrjRdDword();
    p.FileStartAdr = r.PrjRdDword();
    p.FileEndAdr = r.PrjRdDword();
    r.PrjSkip(88);
    p.Flags = r.PrjRdByte();
    r.PrjRdByte();
    p.CodeLen = r.PrjRdDword();
    if (p.Ver >= 2) {
        p.FlashPageCnt = static_cast<uint16_t>(p.CodeLen / 256);
    } else {
        p.FlashSizeKB = static_cast<uint16_t>(p.CodeLen / 1024);
        p.FlashPageCnt = static_cast<uint16_t>(p.FlashSizeKB * 4);
    }
    p.CfgSize = r.PrjRdWord();
    p.EepSize = r.PrjRdWord();
    r.PrjSkip(14);
    p.FlashStartAdr = r.PrjRdDword();
    p.CfgStartAdr = r.PrjRdDword();
    p.EepStartAdr = r.PrjRdDword();
    r.PrjSkip(12 + 2);
    for (uint16_t& c : p.Chk)
        c = static_cast<uint16_t>(r.PrjRdDword());
    p.SnStep = r.PrjRdWord();
    r.PrjSkip(22);
    for (uint32_t i = 0; i < KeyTabStored; ++i)
        p.Keys[i] = r.PrjRdByte();
}

bool RdTag(TPrjReader& r, const char* tag, uint8_t mask) {
    return r.PrjRdStr(3, mask) == tag;
}

// The scan of the three sections: the result of the last section that failed, or prOk.
TPrjResult RdSections(TPrjReader& r, TPrjLoad& p) {
    TPrjResult result = prOk;
    if (RdTag(r, "CFG", PrjCfgTagMask))
        r.PrjRdSection(p.Cfg, CfgSectionLen, p.Keys, false);
    else
        result = prNoCfg;
    if (!RdTag(r, "MFM", PrjMfmTagMask)) {
        result = prNoMfm;
    } else if (p.CodeLen > FlashBufSize) {
        // No code image holds it and the sections behind it cannot be found.
        return prNoMfm;
    } else {
        p.Code.resize(p.CodeLen);
        r.PrjRdSection(p.Code.data(), p.CodeLen, p.Keys, true);
    }
    if (RdTag(r, "EEP", PrjEepTagMask)) {
        p.Eep.resize(r.PrjRdWord());
        if (!p.Eep.empty()) r.PrjRdSection(p.Eep.data(), static_cast<uint32_t>(p.Eep.size()), p.Keys, true);
    } else {
        result = prNoEep;
    }
    return result;
}

// The code pages the configuration block gives: what is programmed, shown and summed.
uint32_t BlockPageCnt(const TPrjLoad& p) {
    const uint32_t pages = Field<uint16_t>(p.Cfg, 24);
    return p.Ver < 2 ? pages * 4 : pages;
}

void Commit(const TPrjLoad& p) {
    PrjFileVer = p.Ver;
    PrgModelCode = p.ModelCode;
    ChipName = p.ChipName;
    ObjFileName = p.ObjFileName;
    FlashAcc32 = p.FlashAcc32;
    FileAcc32 = p.FileAcc32;
    FlashSizeKB = p.FlashSizeKB;
    FileStartAdr = p.FileStartAdr;
    FileEndAdr = p.FileEndAdr;
    // A chip without data flash holds no data-flash image, whatever the flags say.
    PrjFlags = p.EepSize == 0 ? static_cast<uint8_t>(p.Flags & ~PrjEepFlag) : p.Flags;
    FlashPageCnt = p.FlashPageCnt;
    CfgSize = p.CfgSize;
    EepSize = p.EepSize;
    FlashStartAdr = p.FlashStartAdr;
    CfgStartAdr = p.CfgStartAdr;
    EepStartAdr = p.EepStartAdr;
    FlashAcc16 = p.Chk[0];
    FlashChk16 = p.Chk[1];
    EepAcc16 = p.Chk[2];
    EepChk16 = p.Chk[3];
    CfgAcc16 = p.Chk[4];
    CfgChk16 = p.Chk[5];
    SnStep = p.SnStep;
    std::memcpy(PrjCfgBuf, p.Cfg, sizeof p.Cfg);
    // The project brings its whole image: no byte of an earlier file survives past its sections.
    std::fill(std::begin(FlashBuf), std::end(FlashBuf), 0xFF);
    std::fill(std::begin(EepBuf), std::end(EepBuf), 0xFF);
    // Code bytes behind the block's pages would be programmed and verified without being shown.
    const size_t codeLen = std::min<size_t>(p.Code.size(), BlockPageCnt(p) * 256u);
    std::copy_n(p.Code.begin(), codeLen, FlashBuf);
    std::copy(p.Eep.begin(), p.Eep.end(), EepBuf);
}

// Whether the code the file promises fits the chip it names and the code image: the chip's flash
// size, the code length and the page count that the configuration block sends to the units.
bool CodeFitsChip(const TPrjLoad& p) {
    const uint32_t chipBytes = p.FlashSizeKB * 1024u;
    const uint32_t pages = BlockPageCnt(p);
    // A version-1 file takes its flash size from the code length itself.
    const bool lenFits = p.Ver < 2 || p.CodeLen <= chipBytes;
    return chipBytes <= FlashBufSize && lenFits && pages <= p.FlashSizeKB * 4u;
}

// Whether the chip the configuration block names holds the data-flash image: none for a chip
// without data flash, never more than its area.
bool EepFitsChip(const TPrjLoad& p) {
    const uint32_t area = EepSizeOfSeries(p.Cfg[8]);
    return p.EepSize <= area && Field<uint16_t>(p.Cfg, 26) <= area && p.Eep.size() <= area;
}

TPrjResult CheckPrjData(std::span<const uint8_t> data, TPrjLoad& p) {
    TPrjReader r(data);
    if (r.PrjRdStr(6, 0) != PrjMagic) return prBadMagic;
    RdHeader(r, p);
    const TPrjResult result = RdSections(r, p);
    if (result != prOk) return result;
    const uint32_t stored = r.RdSumDword();
    // A short file is corrupted even where its missing bytes would happen to match.
    if (r.Short() || stored != r.PrjSum) return prSumErr;
    if (!CodeFitsChip(p)) return prNoMfm;
    return EepFitsChip(p) ? prOk : prNoEep;
}

} // namespace

std::string GetPrgModelName(uint8_t code) {
    return code == PrjModelCodeZQ100 ? "Quorin200VYR" : "Quorin200XXX";
}

void SavePrjFile(const std::string& fileName, uint8_t modelCode, IMessageSink* box) {
    TPrjWriter w;
    TKeyTab keys;
    for (uint8_t& k : keys)
        k = RandomByte();
    // No code image is larger; a longer page count would promise bytes the file cannot carry.
    const uint32_t codeLen = std::min(FlashPageCnt * 256u, FlashBufSize);
    WtHeader(w, modelCode, codeLen);
    for (uint32_t i = 0; i < KeyTabStored; ++i)
        w.PrjWtByte(keys[i]);
    BuildCfgBlk(CfgBlkOfs, 0);
    // The section's second half is zeros of its own, never what a unit's frame buffer held.
    uint8_t cfgSection[CfgSectionLen] = {};
    std::memcpy(cfgSection, CmdBuf[0] + CfgBlkOfs, sizeof(TCfgBlk));
    w.PrjWtStr("CFG", 0, PrjCfgTagMask);
    w.PrjWtSection(cfgSection, CfgSectionLen, keys, false);
    w.PrjWtStr("MFM", 0, PrjMfmTagMask);
    w.PrjWtSection(FlashBuf, codeLen, keys, true);
    w.PrjWtStr("EEP", 0, PrjEepTagMask);
    w.PrjWtWord(EepSize);
    if (EepSize != 0) w.PrjWtSection(EepBuf, EepSize, keys, true);
    w.WtSumDword(w.PrjSum);
    w.PrjWtRandom(TailLen);

    ReplaceFileContent(fileName, w.Out);

    if (box)
        box->ShowMessage(SelLangStr("Created Project File : " + fileName, "已创建工程文件：" + fileName));
    if (MainWnd) MainWnd->AddInfoMsg("Created Project File : " + fileName);
}

TPrjResult LoadPrjData(std::span<const uint8_t> data, IMessageSink* box) {
    const bool showBox = CmdLinMode == 0;
    auto load = std::make_unique<TPrjLoad>();
    const TPrjResult result = CheckPrjData(data, *load);
    if (result == prBadMagic)
        Report("Not Valid Trelvo Project File!", box, showBox);
    else if (result != prOk)
        Report("Project File Data Has Been Corrupted!", box, showBox);
    else {
        Commit(*load);
        Report("Project File Open Success!", box, showBox);
    }
    return result;
}

TPrjResult LoadPrjFile(const std::string& fileName, IMessageSink* box) {
    std::vector<uint8_t> data(MaxPrjFileLen);
    data.resize(ReadFileHead(fileName, data, MaxPrjFileLen));
    return LoadPrjData(data, box);
}

void ApplyPrjCfgBlk() {
    const uint8_t* b = PrjCfgBuf;
    PrgModelCode = b[7];
    ChipSeriesCode = b[8];
    ChipPartIdx = b[9];
    AutoStartEn = b[11];
    FlashPageCnt = Field<uint16_t>(b, 24);
    if (PrjFileVer < 2) FlashPageCnt = static_cast<uint16_t>(FlashPageCnt * 4);
    EepSize = Field<uint16_t>(b, 26);
    CfgPageSize = Field<uint16_t>(b, 28);
    CfgSize = Field<uint16_t>(b, 30);
    EepPageSize = Field<uint16_t>(b, 32);
    SnCfgFlags = b[36];
    PrgCfgFlags = b[37];
    RunCfgFlags = b[38];
    SeriesCfgFlags = b[39];
    EraseCfgFlags = b[40];
    ChipCfgFlags = b[41];
    // No data-flash step for a chip without data flash.
    if (EepSize == 0) PrgCfgFlags &= static_cast<uint8_t>(~PrgDataFlashFlag);
    EepPrgEn = (PrgCfgFlags & 0x20) ? 1 : 0;
    OpbWriteEn = (PrgCfgFlags & 0x10) ? 1 : 0;
    FlashStartAdr = Field<uint32_t>(b, 42);
    VddOnTime = b[46];
    PwDnTime = b[47];
    InStbTime = b[48];
    OutStbTime = b[50];
    FlashChk16 = Field<uint16_t>(b, 52);
    FlashAcc16 = Field<uint16_t>(b, 54);
    EepChk16 = Field<uint16_t>(b, 56);
    EepAcc16 = Field<uint16_t>(b, 58);
    CfgChk16 = Field<uint16_t>(b, 60);
    CfgAcc16 = Field<uint16_t>(b, 62);
    OpbCountCode = b[64];
    RtmTime = Field<uint16_t>(b, 66);
    SnEnable = b[68];
    SnLen = b[69];
    SnAddr = Field<uint32_t>(b, 72);
    SnStart = Field<uint32_t>(b, 76);
    CountCtrl = b[84];
    CountLimit = Field<uint32_t>(b, 86);
    std::memcpy(CfgBuf, b + 112, 128);
    // The option-byte area ends with its page, as the chip set-up has it; CfgSize is what the units
    // are told.
    CfgEndAdr = CfgStartAdr + CfgPageSize - 1;
    FlashEndAdr = FlashStartAdr + FlashPageCnt * 256u - 1;
    EepEndAdr = EepSize == 0 ? 0xFFFFFFFF : EepStartAdr + EepSize - 1;
}
