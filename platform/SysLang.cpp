/*
 * A set override answers alone; otherwise the first non-empty locale variable is mapped by its
 * leading characters.
 */
#include "SysLang.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
std::function<uint16_t()> g_override;

uint16_t LangIdFromLocale(const char* loc) {
    // Only five characters are compared, so "zh_TW.UTF-8" gives 0x0404; any other zh value, such
    // as zh_CN or a bare zh, falls back to LANGID_ZH_CN.
    if (loc && loc[0] == 'z' && loc[1] == 'h') {
        // zh_TW, zh_HK, zh_MO are traditional variants; all share the Chinese primary language.
        if (std::strncmp(loc, "zh_TW", 5) == 0)
            return 0x0404;
        if (std::strncmp(loc, "zh_HK", 5) == 0)
            return 0x0C04;
        if (std::strncmp(loc, "zh_SG", 5) == 0)
            return 0x1004;
        if (std::strncmp(loc, "zh_MO", 5) == 0)
            return 0x1404;
        return LANGID_ZH_CN;
    }
    return LANGID_EN_US;
}
} // namespace

uint16_t GetSystemDefaultLangID() {
    if (g_override)
        return g_override();
    // An empty variable is skipped like an unset one, so LANG applies when LC_ALL is empty.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return LangIdFromLocale(v);
    }
    return LANGID_EN_US;
}

void SetSystemLangIdOverride(std::function<uint16_t()> fn) { g_override = std::move(fn); }

} // namespace platform
