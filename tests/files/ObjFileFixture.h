#pragma once
// Shared helpers of the object-file tests: a temp folder, recorders for the memo and the message
// box, the area bounds of representative chips, and record builders written apart from the writers.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "LanguagSX.h"
#include "MessageSink.h"
#include "ParseFilVyr.h"

class TMemoRecorder : public ILogMemo {
  public:
    std::vector<std::string> Lines;
    void AddLine(const std::string& line) override { Lines.push_back(line); }
    int LineCount() const override { return static_cast<int>(Lines.size()); }
    std::string Line(int index) const override { return Lines.at(index); }
    void Clear() override { Lines.clear(); }
};

class TBoxRecorder : public IMessageSink {
  public:
    std::vector<std::string> Texts;
    void ShowMessage(const std::string& text) override { Texts.push_back(text); }
};

// The bounds a chip selection gives (code flash from 0, EEP and CFG as the series has them).
struct TChipBounds {
    const char* Name;
    uint16_t FlashSizeKB;
    uint32_t EepStartAdr; // 0xFFFFFFFF: no EEP area
    uint16_t EepSize;
    uint32_t CfgStartAdr;
    uint16_t CfgPageSize;
};

inline constexpr TChipBounds ChipFR053 = {"FM33FR053", 384, 0xA0000000, 8192, 0x1FFFFC00, 256};
inline constexpr TChipBounds ChipLC046 = {"FM33LC046", 256, 0xFFFFFFFF, 0, 0x1FFFFC00, 256};
inline constexpr TChipBounds ChipLD5410 = {"FM33LD5410", 256, 0x1FFFE600, 5120, 0x1FFFE400, 256};
inline constexpr TChipBounds ChipLR025 = {"FM33LR025", 128, 0xA0000000, 14848, 0x1FFFFA00, 128};

inline void SelectChipBounds(const TChipBounds& c) {
    ChipName = c.Name;
    ChipSelected = 1;
    FlashSizeKB = c.FlashSizeKB;
    FlashPageCnt = static_cast<uint16_t>(c.FlashSizeKB * 4);
    FlashStartAdr = 0;
    FlashEndAdr = c.FlashSizeKB * 1024u - 1;
    FlashMaxAdr = 0;
    EepSize = c.EepSize;
    EepStartAdr = c.EepStartAdr;
    EepEndAdr = c.EepSize ? c.EepStartAdr + c.EepSize - 1 : 0xFFFFFFFF;
    CfgPageSize = c.CfgPageSize;
    CfgSize = 512;
    CfgStartAdr = c.CfgStartAdr;
    CfgEndAdr = c.CfgStartAdr + c.CfgPageSize - 1;
}

// The most a test may write into one file, far above any image or project file. A writer that
// runs away fails its write (EFBIG, raised as EInOutError) at this size instead of filling the disk;
// the signal that would end the process instead is ignored meanwhile.
inline constexpr rlim_t TestFileSizeCap = 16 * 1024 * 1024;

class ObjFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldFileSizeLimit_), 0);
        oldFileSizeSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        capped_ = true;
        rlimit cap = oldFileSizeLimit_;
        cap.rlim_cur = std::min(cap.rlim_max, TestFileSizeCap);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cap), 0);
        ResetSharedState();
        IsEnglish = 1;
        FillBuf(FlashBuf, FlashBufSize, 0xFF);
        FillBuf(EepBuf, EepBufSize, 0xFF);
        LogMemo = &Memo;
        SelectChipBounds(ChipFR053);
        char tmpl[] = "/tmp/zq_objfiles_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override {
        LogMemo = nullptr;
        ResetSharedState();
        std::filesystem::remove_all(Dir);
        if (capped_) {
            setrlimit(RLIMIT_FSIZE, &oldFileSizeLimit_);
            std::signal(SIGXFSZ, oldFileSizeSignal_);
        }
    }

    std::string PathOf(const std::string& name) const { return (Dir / name).string(); }
    std::string WriteFile(const std::string& name, const std::string& content) const {
        std::ofstream(PathOf(name), std::ios::binary) << content;
        return PathOf(name);
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TMemoRecorder Memo;
    TBoxRecorder Box;
    std::filesystem::path Dir;

  private:
    bool capped_ = false;
    rlimit oldFileSizeLimit_{};
    void (*oldFileSizeSignal_)(int) = SIG_DFL;
};

inline std::string HexDigits(uint32_t value, int digits) {
    static const char D[] = "0123456789ABCDEF";
    std::string s;
    for (int i = digits - 1; i >= 0; --i)
        s += D[(value >> (4 * i)) & 0xF];
    return s;
}

// An Intel HEX record with a correct checksum (plus delta).
inline std::string HexRec(uint8_t type, uint16_t adr, std::vector<uint8_t> data, int delta = 0) {
    uint32_t sum = static_cast<uint32_t>(data.size()) + (adr >> 8) + (adr & 0xFF) + type;
    std::string s =
        ":" + HexDigits(static_cast<uint32_t>(data.size()), 2) + HexDigits(adr, 4) + HexDigits(type, 2);
    for (uint8_t b : data) {
        s += HexDigits(b, 2);
        sum += b;
    }
    return s + HexDigits((0x100 - sum + delta) & 0xFF, 2);
}

// An S-record of type t (1..3 data, 7..9 end, 0, 5) with an address of the type's width.
inline std::string SRec(int t, uint32_t adr, std::vector<uint8_t> data, int delta = 0) {
    const int adrLen = (t == 1 || t == 9 || t == 0 || t == 5) ? 2 : (t == 2 || t == 8) ? 3 : 4;
    const uint32_t count = adrLen + static_cast<uint32_t>(data.size()) + 1;
    uint32_t sum = count;
    std::string s = "S" + std::to_string(t) + HexDigits(count, 2) + HexDigits(adr, 2 * adrLen);
    for (int i = 0; i < adrLen; ++i)
        sum += (adr >> (8 * i)) & 0xFF;
    for (uint8_t b : data) {
        s += HexDigits(b, 2);
        sum += b;
    }
    return s + HexDigits((0xFF - sum + delta) & 0xFF, 2);
}

inline std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}
