#pragma once
// The platform's string-to-integer conversion that typed and read numbers go through.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// Raised with "'<text>' is not a valid integer value", or with the text the installed error text
// makes of <text>.
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Makes the error's text from the text that is no integer; nullptr brings back the English one.
// The language switch installs one that follows the window's language.
using TConvertErrorText = std::string (*)(const std::string& text);
void SetConvertErrorText(TConvertErrorText make);

// Leading blanks and a sign allowed; "$", "0x", "0X" or a lone "x"/"X" reads hexadecimal; the
// number must fill the rest of the text and fit 32 bits (hexadecimal up to 0xFFFFFFFF, taken as
// the signed value with those bits).
int32_t StrToInt(const std::string& text);

// The same forms for 64 bits: decimal up to 9223372036854775807, hexadecimal up to 16 digits'
// worth (taken as the signed value with those bits).
int64_t StrToInt64(const std::string& text);

// The text of an integer box the operator types into: as StrToInt and StrToInt64, but blanks after
// the number are ignored too (a Space that started a command also lands in the focused box). The
// error names the text as it stands.
int32_t BoxToInt(const std::string& text);
int64_t BoxToInt64(const std::string& text);

// A lock-word box of the option-byte editors: as BoxToInt, but a hexadecimal number has no sign
// and at most 8 digits.
int32_t LockBoxToInt(const std::string& text);

} // namespace platform
