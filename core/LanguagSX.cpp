#include "LanguagSX.h"

#include "SysLang.h"

uint8_t IsEnglish = 0;

bool SysLangNotChinese() {
    return (platform::GetSystemDefaultLangID() & 0x3FF) != platform::LANG_CHINESE_PRIMARY;
}

void SetLangFlag(uint8_t value) { IsEnglish = value; }

std::string SelLangStr(const std::string& english, const std::string& chinese) {
    return IsEnglish != 0 ? english : chinese;
}

void InitLanguagSX() { IsEnglish = SysLangNotChinese() ? 1 : 0; }

namespace {
struct TLanguagSXInit {
    TLanguagSXInit() { InitLanguagSX(); }
} const languageInit;
} // namespace
