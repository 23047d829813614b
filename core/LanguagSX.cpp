/*
 * Holds the process-wide language flag, sets it from the system language during static
 * initialisation, and picks between paired English and Chinese texts.
 */
#include "LanguagSX.h"

#include "IntText.h"
#include "SysLang.h"

uint8_t IsEnglish = 0;

bool SysLangNotChinese() {
    return (platform::GetSystemDefaultLangID() & 0x3FF) != platform::LANG_CHINESE_PRIMARY;
}

void SetLangFlag(uint8_t value) {
    IsEnglish = value;
}

std::string SelLangStr(const std::string& english, const std::string& chinese) {
    return IsEnglish != 0 ? english : chinese;
}

namespace {
std::string ConvertErrorText(const std::string& text) {
    return SelLangStr("'" + text + "' is not a valid integer value", "'" + text + "' 不是有效的整数值");
}
} // namespace

void InitLanguagSX() {
    IsEnglish = SysLangNotChinese() ? 1 : 0;
    platform::SetConvertErrorText(ConvertErrorText);
}

namespace {
// This constant's constructor runs InitLanguagSX during static initialisation, before main starts.
struct TLanguagSXInit {
    TLanguagSXInit() { InitLanguagSX(); }
} const languageInit;
} // namespace
