#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FileIo.h"
#include "HdlPrjRdWtRT.h"
#include "LanguagSX.h"
#include "MessageSink.h"
#include "PseudoRandom.h"
#include "StubMainWindow.h"

namespace {

struct TLogRecorder : TStubMainWindow {
    std::vector<std::string> Lines;
    void AddInfoMsg(const std::string& text) override { Lines.push_back(text); }
};

struct TBoxes : IMessageSink {
    std::vector<std::string> Texts;
    void ShowMessage(const std::string& text) override { Texts.push_back(text); }
};

using TBytes = std::vector<uint8_t>;

constexpr size_t CfgTagPos = 2403, CfgDataPos = 2407, MfmTagPos = 3431, CodeKeyPos = 3434;

// Where the EEP tag and the stored sum of a file with code length l and EEP count n lie.
size_t EepTagPos(uint32_t l) {
    return CodeKeyPos + l + l / 1024 + 1;
}
size_t SumPos(uint32_t l, uint32_t n) {
    return EepTagPos(l) + 3 + 2 + (n ? n + n / 1024 + 1 : 0);
}

// A job on a chip with an EEP area, every value the project carries set to something distinct.
void SetUpJob(uint16_t pages, uint16_t eepSize) {
    ChipName = "FM33LG048";
    ObjFileName = "firmware_v2.hex";
    PrgModelCode = 74;
    ChipSeriesCode = 0x49; // FM33FH0xx: 16 KiB of data flash, room for every EEP size used here
    ChipPartIdx = 3;
    ChipSelected = DataLoaded = 1;
    FlashSizeKB = 256;
    FlashPageCnt = pages;
    FlashStartAdr = 0;
    EepStartAdr = 0x1FFFE000;
    EepSize = eepSize;
    EepPageSize = 512;
    CfgStartAdr = 0x1FFFFC00;
    CfgSize = 512;
    CfgPageSize = 256;
    FlashAcc32 = 0x12345678;
    FileAcc32 = 0x0BADF00D;
    FileStartAdr = 0x100;
    FileEndAdr = 0x0FFF;
    FlashAcc16 = 0x1111;
    FlashChk16 = 0x2222;
    EepAcc16 = 0x3333;
    EepChk16 = 0x4444;
    CfgAcc16 = 0x5555;
    CfgChk16 = 0x6666;
    SnEnable = 0x0F;
    SnLen = 4;
    SnStep = 3;
    SnStart = 0x80000010;
    SnAddr = 0x7F00;
    CountCtrl = 0x0F;
    CountLimit = 1234;
    InStbTime = 17;
    OutStbTime = 9;
    VddOnTime = 10;
    PwDnTime = 20;
    RtmTime = 50;
    AutoStartEn = 0x0F;
    OpbCountCode = 4;
    SnCfgFlags = 0x7C;
    PrgCfgFlags = 0x31;
    EepPrgEn = OpbWriteEn = 1; // as bits 5 and 4 of PrgCfgFlags say
    RunCfgFlags = 0x95;
    SeriesCfgFlags = 0x02;
    EraseCfgFlags = 0x11;
    ChipCfgFlags = 0x40;
    PrjFlags = 0x35;
    for (uint32_t i = 0; i < FlashBufSize; ++i)
        FlashBuf[i] = static_cast<uint8_t>(i * 7 + (i >> 10));
    for (uint32_t i = 0; i < EepBufSize; ++i)
        EepBuf[i] = static_cast<uint8_t>(i * 13 + 5);
    for (uint32_t i = 0; i < CfgBufSize; ++i)
        CfgBuf[i] = static_cast<uint8_t>(0xA0 ^ i);
}

// Everything a load followed by ApplyPrjCfgBlk restores.
struct TJobState {
    std::string ChipName, ObjFileName;
    uint32_t U32[16];
    uint16_t U16[16];
    uint8_t U8[24];
    TBytes Code, Eep, Cfg;
    bool operator==(const TJobState&) const = default;
};

TJobState Snapshot() {
    TJobState s{ChipName,
                ObjFileName,
                {FlashAcc32, FileAcc32, FileStartAdr, FileEndAdr, FlashStartAdr, CfgStartAdr, EepStartAdr,
                 SnStart, SnAddr, CountLimit, FlashEndAdr, EepEndAdr, CfgEndAdr, 0, 0, 0},
                {FlashSizeKB, FlashPageCnt, CfgSize, EepSize, CfgPageSize, EepPageSize, FlashAcc16,
                 FlashChk16, EepAcc16, EepChk16, CfgAcc16, CfgChk16, SnStep, RtmTime, 0, 0},
                {PrgModelCode,
                 ChipSeriesCode,
                 ChipPartIdx,
                 AutoStartEn,
                 SnCfgFlags,
                 PrgCfgFlags,
                 RunCfgFlags,
                 SeriesCfgFlags,
                 EraseCfgFlags,
                 ChipCfgFlags,
                 EepPrgEn,
                 OpbWriteEn,
                 VddOnTime,
                 PwDnTime,
                 InStbTime,
                 OutStbTime,
                 OpbCountCode,
                 SnEnable,
                 SnLen,
                 CountCtrl,
                 PrjFlags,
                 0,
                 0,
                 0},
                TBytes(FlashBuf, FlashBuf + FlashPageCnt * 256u),
                TBytes(EepBuf, EepBuf + EepSize),
                TBytes(CfgBuf, CfgBuf + 128)};
    return s;
}

class PrjFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        IsEnglish = 1;
        SetRandSeed(7);
        MainWnd = &Log;
        char tmpl[] = "/tmp/zq_prjfile_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override {
        MainWnd = nullptr;
        std::filesystem::remove_all(Dir);
        ResetSharedState();
    }

    std::string Path(const std::string& name = "job.pzq") const { return Dir + "/" + name; }

    TBytes SaveJob(uint16_t pages = 16, uint16_t eepSize = 2048) {
        SetUpJob(pages, eepSize);
        SavePrjFile(Path(), 74, nullptr);
        const std::string text = ReadFileText(Path());
        return TBytes(text.begin(), text.end());
    }

    // Loads the bytes and then compares the whole state with what it was before.
    TPrjResult LoadKeepsState(const TBytes& data) {
        const TJobState before = Snapshot();
        const TPrjResult r = LoadPrjData(data, &Boxes);
        EXPECT_TRUE(Snapshot() == before) << "a failed load changed the loaded state";
        return r;
    }

    std::string Dir;
    TLogRecorder Log;
    TBoxes Boxes;
};

void Resum(TBytes& f, uint32_t l, uint32_t n) {
    const size_t at = SumPos(l, n);
    uint32_t sum = 0;
    for (size_t i = 0; i < at; ++i)
        sum += f[i];
    std::memcpy(&f[at], &sum, 4);
}

// Changes a word of the stored configuration block through the file's own key table.
void PatchCfgWord(TBytes& f, size_t blkOfs, uint16_t oldValue, uint16_t newValue) {
    const uint16_t diff = oldValue ^ newValue;
    f[CfgDataPos + blkOfs] ^= static_cast<uint8_t>(diff);
    f[CfgDataPos + blkOfs + 1] ^= static_cast<uint8_t>(diff >> 8);
}

TEST_F(PrjFileTest, SavedProjectLoadsBackEveryValueItCarries) {
    const TBytes file = SaveJob();
    const TJobState saved = Snapshot();
    EXPECT_EQ(Log.Lines.back(), "Created Project File : " + Path());

    ResetSharedState();
    std::memset(FlashBuf, 0, FlashBufSize);
    std::memset(EepBuf, 0, EepBufSize);
    std::memset(CfgBuf, 0, CfgBufSize);
    EepPageSize = 512; // the block carries it; the rest must come back from the file
    ASSERT_EQ(LoadPrjFile(Path(), &Boxes), prOk);
    ApplyPrjCfgBlk();
    // FlashEndAdr etc. are derived on load; the saved state had them unset.
    const TJobState loaded = Snapshot();
    EXPECT_EQ(loaded.ChipName, saved.ChipName);
    EXPECT_EQ(loaded.ObjFileName, saved.ObjFileName);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(loaded.U32[i], saved.U32[i]) << "u32 #" << i;
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(loaded.U16[i], saved.U16[i]) << "u16 #" << i;
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(loaded.U8[i], saved.U8[i]) << "u8 #" << i;
    EXPECT_EQ(loaded.Code, saved.Code);
    EXPECT_EQ(loaded.Eep, saved.Eep);
    EXPECT_EQ(loaded.Cfg, saved.Cfg);
    EXPECT_EQ(FlashEndAdr, 16u * 256 - 1);
    EXPECT_EQ(EepEndAdr, 0x1FFFE000u + 2048 - 1);
    EXPECT_EQ(CfgEndAdr, 0x1FFFFC00u + 256 - 1) << "the option-byte page";
    EXPECT_EQ(CfgSize, 512);
    EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"Project File Open Success!"});
    EXPECT_EQ(Log.Lines.back(), "Project File Open Success!");
}

TEST_F(PrjFileTest, TwoSavesOfOneStateDifferInBytesButLoadAlike) {
    const TBytes first = SaveJob();
    const TBytes second = SaveJob();
    EXPECT_NE(first, second);
    ASSERT_EQ(LoadPrjData(first, nullptr), prOk);
    const TJobState a = Snapshot();
    ASSERT_EQ(LoadPrjData(second, nullptr), prOk);
    EXPECT_TRUE(Snapshot() == a);
}

TEST_F(PrjFileTest, SectionsCarryAKeyByteBehindEvery1024DataBytes) {
    struct TCase {
        uint16_t Pages, EepSize;
    };
    for (const TCase c : {TCase{16, 16384}, TCase{0, 0}, TCase{4, 1000}}) {
        const TBytes f = SaveJob(c.Pages, c.EepSize);
        const uint32_t l = c.Pages * 256u;
        EXPECT_EQ(f.size(), SumPos(l, c.EepSize) + 4 + 256) << c.Pages << "/" << c.EepSize;
        EXPECT_EQ(f[0], 'T');
        EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "Trelvo");
        EXPECT_EQ(f[6], 2);
        const uint16_t n = static_cast<uint16_t>(f[EepTagPos(l) + 3] | f[EepTagPos(l) + 4] << 8);
        EXPECT_EQ(n, c.EepSize);
        ASSERT_EQ(LoadPrjData(f, nullptr), prOk);
    }
}

TEST_F(PrjFileTest, OverlongTextFieldsAreCutToTheirWidthBeforeACharacterThatDoesNotFitWhole) {
    struct TCase {
        std::string Chip, Obj, ChipBack, ObjBack;
    };
    const std::string zhi = "\xE8\x8A\xAF"; // one character, three bytes
    const TCase cases[] = {
        {std::string(25, 'C'), std::string(60, 'o'), std::string(20, 'C'), std::string(48, 'o')},
        {std::string(19, 'C') + zhi, std::string(46, 'o') + zhi, std::string(19, 'C'), std::string(46, 'o')},
        {std::string(17, 'C') + zhi + "D", std::string(45, 'o') + zhi + "p", std::string(17, 'C') + zhi,
         std::string(45, 'o') + zhi},
    };
    for (const TCase& c : cases) {
        SetUpJob(4, 0);
        ChipName = c.Chip;
        ObjFileName = c.Obj;
        SavePrjFile(Path(), 74, nullptr);
        ASSERT_EQ(LoadPrjFile(Path(), nullptr), prOk) << c.Chip;
        EXPECT_EQ(ChipName, c.ChipBack);
        EXPECT_EQ(ObjFileName, c.ObjBack);
    }
}

TEST_F(PrjFileTest, TheConfigurationSectionBehindTheBlockIsZeroWhateverTheFrameBufferHeld) {
    SetUpJob(16, 2048);
    std::memset(CmdBuf[0], 0xEE, CmdBufSize);
    SavePrjFile(Path(), 74, nullptr);
    const std::string f = ReadFileText(Path());
    const auto at = [&](size_t i) { return static_cast<uint8_t>(f.at(i)); };
    const uint8_t k = at(CfgDataPos - 1);
    TBytes second;
    for (size_t j = 512; j < 1024; ++j)
        second.push_back(at(CfgDataPos + j) ^ at(354 + j) ^ k);
    EXPECT_EQ(second, TBytes(512, 0));
}

TEST_F(PrjFileTest, ALoadedProjectLeavesNoByteOfAnEarlierImage) {
    const TBytes small = SaveJob(16, 1000);
    const TBytes code(FlashBuf, FlashBuf + 4096), eep(EepBuf, EepBuf + 1000);
    std::memset(FlashBuf, 0x5A, FlashBufSize); // an earlier, larger image
    std::memset(EepBuf, 0xA5, EepBufSize);
    ASSERT_EQ(LoadPrjData(small, nullptr), prOk);
    EXPECT_EQ(TBytes(FlashBuf, FlashBuf + 4096), code);
    EXPECT_EQ(TBytes(EepBuf, EepBuf + 1000), eep);
    EXPECT_TRUE(std::all_of(FlashBuf + 4096, FlashBuf + FlashBufSize, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(EepBuf + 1000, EepBuf + EepBufSize, [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(PrjFileTest, CodeSizesThatDoNotFitTheChipOrTheImageAreACorruptedFile) {
    // A 256 KiB chip: 1024 pages. Every file below is well summed.
    auto saved = [&](uint16_t pages, uint16_t sizeKB) {
        SetUpJob(pages, 2048);
        FlashSizeKB = sizeKB;
        SavePrjFile(Path(), 74, nullptr);
        const std::string t = ReadFileText(Path());
        return TBytes(t.begin(), t.end());
    };
    TBytes blockPages = saved(16, 256);
    PatchCfgWord(blockPages, 24, 16, 1025);
    Resum(blockPages, 4096, 2048);
    TBytes hugeChip = saved(16, 256);
    hugeChip[155] = 0x10; // 0x1000 KiB: more than the code image
    Resum(hugeChip, 4096, 2048);
    TBytes longCode = saved(32, 4);     // 8 KiB of code for a 4 KiB chip ...
    PatchCfgWord(longCode, 24, 32, 16); // ... though the block asks for 4 KiB only
    Resum(longCode, 8192, 2048);
    struct TCase {
        const char* What;
        TBytes File;
    };
    const TCase cases[] = {
        {"page count 0xFFFF", saved(0xFFFF, 256)},
        {"block page count one beyond the chip", blockPages},
        {"flash size beyond the code image", hugeChip},
        {"code length beyond the chip", longCode},
    };
    for (const TCase& c : cases) {
        SetUpJob(16, 2048);
        Boxes.Texts.clear();
        EXPECT_EQ(LoadKeepsState(c.File), prNoMfm) << c.What;
        EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"Project File Data Has Been Corrupted!"}) << c.What;
    }
    const TBytes wholeChip = saved(1024, 256);
    ASSERT_EQ(LoadPrjData(wholeChip, nullptr), prOk);
    ApplyPrjCfgBlk();
    EXPECT_EQ(FlashPageCnt, 1024);
}

TEST_F(PrjFileTest, ADataFlashImageTheChipCannotHoldIsACorruptedFile) {
    struct TCase {
        const char* What;
        uint8_t Series;
        uint16_t EepSize;
        TPrjResult Result;
    };
    const TCase cases[] = {
        {"a chip without data flash", 0x10, 2048, prNoEep},
        {"more than the chip's 8 KiB", 0x18, 8193, prNoEep},
        {"the chip's whole 8 KiB", 0x18, 8192, prOk},
        {"no data flash for a chip without", 0x10, 0, prOk},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        SetUpJob(16, c.EepSize);
        ChipSeriesCode = c.Series;
        SavePrjFile(Path(), 74, nullptr);
        const std::string t = ReadFileText(Path());
        const TBytes file(t.begin(), t.end());
        SetUpJob(16, 2048);
        Boxes.Texts.clear();
        if (c.Result == prOk) {
            EXPECT_EQ(LoadPrjData(file, &Boxes), prOk);
            EXPECT_EQ(EepSize, c.EepSize);
            continue;
        }
        EXPECT_EQ(LoadKeepsState(file), c.Result);
        EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"Project File Data Has Been Corrupted!"});
    }
}

TEST_F(PrjFileTest, AFailedSaveKeepsTheOldProjectWhole) {
    const TBytes old = SaveJob(16, 2048);
    SetUpJob(512, 16384); // a larger job, about 150 KiB
    // A file-size limit far below the new file stands in for a full disk.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 64 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    EXPECT_THROW(SavePrjFile(Path(), 74, &Boxes), EInOutError);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    const std::string now = ReadFileText(Path());
    EXPECT_EQ(TBytes(now.begin(), now.end()), old);
    EXPECT_TRUE(Boxes.Texts.empty());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"job.pzq"}) << "the unfinished file is gone";
    // Without the limit the same save replaces the old file.
    SavePrjFile(Path(), 74, nullptr);
    EXPECT_EQ(LoadPrjFile(Path(), nullptr), prOk);
    EXPECT_EQ(FlashPageCnt, 512);
}

TEST_F(PrjFileTest, DamagedFilesGiveTheirResultAndLeaveTheLoadedJobAlone) {
    const TBytes good = SaveJob();
    const uint32_t l = 4096, n = 2048;
    auto withoutSection = [&](size_t from, size_t to) {
        TBytes f(good.begin(), good.begin() + from);
        f.insert(f.end(), {'X', 'Y', 'Z'});
        f.insert(f.end(), good.begin() + to, good.end());
        return f;
    };
    TBytes badMagic = good;
    badMagic[1] = 'R';
    TBytes cfgTagOnly = good;
    cfgTagOnly[CfgTagPos] ^= 0x01;
    TBytes eepTag = good;
    eepTag[EepTagPos(l) + 2] ^= 0x40;
    TBytes codeByte = good;
    codeByte[CodeKeyPos + 100] ^= 0x01;
    TBytes storedSum = good;
    storedSum[SumPos(l, n) + 3] ^= 0x80;
    TBytes hugeCode = good;
    hugeCode[260] = 0x30; // code length 0x301000: more than any code image
    struct TCase {
        const char* What;
        TBytes File;
        TPrjResult Result;
        const char* Message;
    };
    const TCase cases[] = {
        {"bad magic", badMagic, prBadMagic, "Not Valid Trelvo Project File!"},
        {"empty file", {}, prBadMagic, "Not Valid Trelvo Project File!"},
        {"CFG section missing", withoutSection(CfgTagPos, MfmTagPos), prNoCfg,
         "Project File Data Has Been Corrupted!"},
        {"MFM section missing", withoutSection(MfmTagPos, EepTagPos(l)), prNoMfm,
         "Project File Data Has Been Corrupted!"},
        {"CFG tag damaged, later tags read out of place", cfgTagOnly, prNoEep,
         "Project File Data Has Been Corrupted!"},
        {"EEP tag damaged", eepTag, prNoEep, "Project File Data Has Been Corrupted!"},
        {"code byte changed", codeByte, prSumErr, "Project File Data Has Been Corrupted!"},
        {"stored sum changed", storedSum, prSumErr, "Project File Data Has Been Corrupted!"},
        {"code length beyond the code image", hugeCode, prNoMfm, "Project File Data Has Been Corrupted!"},
        {"cut in the header", TBytes(good.begin(), good.begin() + 200), prNoEep,
         "Project File Data Has Been Corrupted!"},
        {"cut in the code section", TBytes(good.begin(), good.begin() + CodeKeyPos + 2000), prNoEep,
         "Project File Data Has Been Corrupted!"},
        {"cut in the stored sum", TBytes(good.begin(), good.begin() + SumPos(l, n) + 2), prSumErr,
         "Project File Data Has Been Corrupted!"},
    };
    for (const TCase& c : cases) {
        SetUpJob(16, 2048);
        Boxes.Texts.clear();
        EXPECT_EQ(LoadKeepsState(c.File), c.Result) << c.What;
        EXPECT_EQ(Boxes.Texts, std::vector<std::string>{c.Message}) << c.What;
        EXPECT_EQ(Log.Lines.back(), c.Message) << c.What;
    }
}

TEST_F(PrjFileTest, FileWithoutItsRandomTailStillLoads) {
    const TBytes good = SaveJob();
    EXPECT_EQ(LoadPrjData(TBytes(good.begin(), good.begin() + SumPos(4096, 2048) + 4), nullptr), prOk);
}

TEST_F(PrjFileTest, CommandLineModeLogsTheOutcomeWithoutABox) {
    const TBytes good = SaveJob();
    CmdLinMode = 1;
    TBytes bad = good;
    bad[0] = 0;
    EXPECT_EQ(LoadPrjData(bad, &Boxes), prBadMagic);
    EXPECT_EQ(LoadPrjData(good, &Boxes), prOk);
    EXPECT_TRUE(Boxes.Texts.empty());
    EXPECT_EQ(Log.Lines.back(), "Project File Open Success!");
}

TEST_F(PrjFileTest, VersionOneFileCountsItsFlashInKiB) {
    TBytes f = SaveJob(512, 2048);
    const uint32_t l = 131072;
    f[6] = 1;
    f[154] = f[155] = 0;
    PatchCfgWord(f, 24, 512, 128);
    Resum(f, l, 2048);
    ResetSharedState();
    ASSERT_EQ(LoadPrjData(f, nullptr), prOk);
    EXPECT_EQ(FlashSizeKB, 128);
    EXPECT_EQ(FlashPageCnt, 512);
    ApplyPrjCfgBlk();
    EXPECT_EQ(FlashPageCnt, 512);
    EXPECT_EQ(FlashEndAdr, 131071u);
}

TEST_F(PrjFileTest, FailedWriteRaisesAndReportsNothing) {
    SetUpJob(4, 0);
    TBoxes boxes;
    EXPECT_THROW(SavePrjFile(Dir + "/no/such/folder/job.pzq", 74, &boxes), EInOutError);
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_TRUE(Log.Lines.empty());
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_THROW(SavePrjFile("/dev/full", 74, &boxes), EInOutError);
        EXPECT_TRUE(boxes.Texts.empty());
    }
}

TEST_F(PrjFileTest, ASaveThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
    SaveJob(16, 2048);
    std::filesystem::create_symlink(Path(), Path("link.pzq"));
    SetUpJob(32, 0);
    SavePrjFile(Path("link.pzq"), 74, nullptr);
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.pzq")));
    ASSERT_EQ(LoadPrjFile(Path(), nullptr), prOk);
    EXPECT_EQ(FlashPageCnt, 32);
    EXPECT_EQ(EepSize, 0);
}

TEST_F(PrjFileTest, ASaveOverAProjectKeepsTheFilesPermissions) {
    namespace fs = std::filesystem;
    struct TCase {
        fs::perms mode;
        const char* saveAs; // the name the save is given
    };
    const TCase cases[] = {
        {fs::perms(0600), "job.pzq"},
        {fs::perms(0640), "job.pzq"},
        {fs::perms(0755), "job.pzq"},
        {fs::perms(0604), "link.pzq"}, // the linked file keeps its own
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saveAs << " 0" << std::oct << static_cast<int>(c.mode));
        fs::remove(Path("link.pzq"));
        SaveJob(16, 2048);
        fs::create_symlink(Path(), Path("link.pzq"));
        fs::permissions(Path(), c.mode);
        SetUpJob(32, 0);
        SavePrjFile(Path(c.saveAs), 74, nullptr);
        EXPECT_EQ(static_cast<int>(fs::status(Path()).permissions()), static_cast<int>(c.mode));
        ASSERT_EQ(LoadPrjFile(Path(), nullptr), prOk);
        EXPECT_EQ(FlashPageCnt, 32);
    }
}

TEST_F(PrjFileTest, SaveReportsTheFileInTheChosenLanguage) {
    SetUpJob(4, 0);
    IsEnglish = 0;
    SavePrjFile(Path(), 74, &Boxes);
    EXPECT_EQ(Boxes.Texts, std::vector<std::string>{"已创建工程文件：" + Path()});
    EXPECT_EQ(Log.Lines.back(), "Created Project File : " + Path());
}

TEST_F(PrjFileTest, ModelNameComesFromTheModelTable) {
    EXPECT_EQ(GetPrgModelName(74), "Quorin200VYR");
    EXPECT_EQ(GetPrgModelName(75), "Quorin200XXX");
}

TEST_F(PrjFileTest, CountLimitOfAllOnesComesBackFromTheBlock) {
    SaveJob();
    const TBytes f = [&] {
        CountLimit = 0xFFFFFFFF;
        SavePrjFile(Path(), 74, nullptr);
        const std::string t = ReadFileText(Path());
        return TBytes(t.begin(), t.end());
    }();
    CountLimit = 5;
    ASSERT_EQ(LoadPrjData(f, nullptr), prOk);
    ApplyPrjCfgBlk();
    EXPECT_EQ(CountLimit, 0xFFFFFFFFu);
}

TEST_F(PrjFileTest, FilesWrittenByAnIndependentWriterLoad) {
    // The fuzz corpus holds files made apart from SavePrjFile, from the layout alone.
    const std::string corpus = std::string(std::getenv("ZQ_TEST_SRC")) + "/../fuzz/corpus/prjfile/";
    struct TCase {
        const char* File;
        TPrjResult Result;
    };
    for (const TCase c : {TCase{"valid_small", prOk}, TCase{"valid_v1", prOk}, TCase{"valid_rekey", prOk},
                          TCase{"truncated", prNoEep}, TCase{"bad_mfm_tag", prNoEep},
                          TCase{"huge_code_len", prNoMfm}, TCase{"bad_magic", prBadMagic}}) {
        ResetSharedState();
        EXPECT_EQ(LoadPrjFile(corpus + c.File, nullptr), c.Result) << c.File;
    }
    ResetSharedState();
    ASSERT_EQ(LoadPrjFile(corpus + "valid_v1", nullptr), prOk);
    ApplyPrjCfgBlk();
    EXPECT_EQ(ChipName, "FM33LG048");
    EXPECT_EQ(FlashSizeKB, 2);
    EXPECT_EQ(FlashPageCnt, 8);
    EXPECT_EQ(EepEndAdr, 0xFFFFFFFFu);
}

} // namespace
