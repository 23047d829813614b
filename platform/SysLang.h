#pragma once
// The system default language identifier, taken from the locale environment.
#include <cstdint>
#include <functional>

namespace platform {

constexpr uint16_t LANG_CHINESE_PRIMARY = 0x04;
constexpr uint16_t LANGID_ZH_CN = 0x0804;
constexpr uint16_t LANGID_EN_US = 0x0409;

// The first non-empty one of LC_ALL, LC_MESSAGES and LANG decides: a value beginning "zh" gives a
// Chinese identifier (its primary-language bits are 0x04), anything else, or nothing, English.
uint16_t GetSystemDefaultLangID();

// Test seam: a fixed identifier instead of the environment (an empty function restores it).
void SetSystemLangIdOverride(std::function<uint16_t()> fn);

} // namespace platform
