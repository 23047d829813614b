// The integer texts that typed and read numbers go through, against a reading written here from
// their rules: blanks, a sign, a hexadecimal prefix, digits that fill the rest and fit the width.
// Either both take the text with the same value, or the conversion raises the system's own text.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "IntText.h"

namespace {

using fuzz::Check;

// The bits of the value the text stands for at the given width, or none.
std::optional<uint64_t> Expected(const std::string& text, int bits) {
    size_t p = text.find_first_not_of(' ');
    if (p == std::string::npos) return std::nullopt;
    bool negative = false;
    if (text[p] == '-' || text[p] == '+') negative = text[p++] == '-';
    int base = 10;
    if (text.compare(p, 2, "0x") == 0 || text.compare(p, 2, "0X") == 0) {
        base = 16;
        p += 2;
    } else if (p < text.size() && (text[p] == '$' || text[p] == 'x' || text[p] == 'X')) {
        base = 16;
        p += 1;
    }
    const std::string digits = text.substr(p < text.size() ? p : text.size());
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    const uint64_t highest = base == 16 ? mask : (mask >> 1) + (negative ? 1 : 0);
    if (value > highest) return std::nullopt;
    return (negative ? 0ull - value : value) & mask;
}

template <typename F> void CheckAgainst(const std::string& text, int bits, F convert) {
    const std::optional<uint64_t> expected = Expected(text, bits);
    const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    try {
        const auto value = static_cast<uint64_t>(convert(text)) & mask;
        Check(expected && *expected == value);
    } catch (const platform::EConvertError& e) {
        // what() ends at a zero byte of the text.
        const std::string message = "'" + text + "' is not a valid integer value";
        Check(!expected && e.what() == message.substr(0, message.find('\0')));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::AsText(data, size));
    CheckAgainst(text, 32, platform::StrToInt);
    CheckAgainst(text, 64, platform::StrToInt64);
    return 0;
}
