/*
 * Checks how the UI language is chosen at start-up. The environment locale is read from LC_ALL,
 * then LC_MESSAGES, then LANG. The system language id decides by its primary-language bits.
 * SelLangStr returns one of its two strings according to the language flag.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "LanguagSX.h"
#include "SysLang.h"

namespace {
struct TLocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool english;
};
} // namespace

// The first non-empty variable decides: {"de_DE","","zh_CN"} is English because LC_ALL outranks
// LANG, and {"","fr_FR","zh_CN"} because LC_MESSAGES does. All three empty counts as English.
TEST(LanguageSwitch, EveryChineseLocaleStartsInChineseAndEveryOtherInEnglish) {
    const TLocaleCase cases[] = {
        {"zh_CN.UTF-8", "", "", false}, {"zh_TW.UTF-8", "", "", false}, {"zh_HK", "", "", false},
        {"zh_SG.GBK", "", "", false},   {"", "zh_MO", "", false},       {"", "", "zh_CN.GB18030", false},
        {"en_US.UTF-8", "", "", true},  {"de_DE", "", "zh_CN", true},   {"", "", "", true},
        {"C", "", "", true},            {"ja_JP", "", "", true},        {"", "fr_FR", "zh_CN", true},
    };
    for (const auto& c : cases) {
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LC_MESSAGES", c.lcMessages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(SysLangNotChinese(), c.english) << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
        // InitLanguagSX must reach the same answer and store it in IsEnglish as 1 or 0.
        InitLanguagSX();
        EXPECT_EQ(IsEnglish, c.english ? 1 : 0);
    }
    // Leaves a non-Chinese LC_ALL behind, which outranks the two other variables, so later tests
    // do not run under the last case's locale.
    setenv("LC_ALL", "C.UTF-8", 1);
}

TEST(LanguageSwitch, PrimaryLanguageBitsDecide) {
    // Each id here has 0x04 in its low 10 bits, for example 0x7C04 & 0x3FF = 0x004, so each must
    // count as Chinese whatever the upper bits hold.
    for (uint16_t id : {0x0804, 0x0404, 0x0C04, 0x1004, 0x1404, 0x7C04}) {
        platform::SetSystemLangIdOverride([id] { return id; });
        EXPECT_FALSE(SysLangNotChinese()) << std::hex << id;
    }
    // These ids have other low bits (0x009, 0x011, 0x007, 0x005), so each must count as not
    // Chinese.
    for (uint16_t id : {0x0409, 0x0411, 0x0407, 0x0005}) {
        platform::SetSystemLangIdOverride([id] { return id; });
        EXPECT_TRUE(SysLangNotChinese()) << std::hex << id;
    }
    platform::SetSystemLangIdOverride({});
}

// Flag 1 selects the first, English argument and flag 0 the second.
TEST(LanguageSwitch, SelLangStrPicksByTheFlag) {
    SetLangFlag(1);
    EXPECT_EQ(SelLangStr("&Exit", "退出"), "&Exit");
    SetLangFlag(0);
    EXPECT_EQ(SelLangStr("&Exit", "退出"), "退出");
}
