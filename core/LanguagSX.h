#pragma once
// The process-wide language switch: 1 = English texts, 0 = Chinese texts.
#include <cstdint>
#include <string>

extern uint8_t IsEnglish;

// True when the primary language of the system default language is not Chinese.
bool SysLangNotChinese();
void SetLangFlag(uint8_t value);
// The English text when IsEnglish is not 0, else the Chinese one. English always comes first.
std::string SelLangStr(const std::string& english, const std::string& chinese);
// The module initialisation (also run once at program start): sets IsEnglish from the system and
// makes the error of a number that cannot be read speak the language IsEnglish selects.
void InitLanguagSX();
