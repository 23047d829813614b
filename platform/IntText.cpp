#include "IntText.h"

namespace platform {

namespace {

int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// Length of the hexadecimal prefix at `p`, 0 when there is none.
size_t HexPrefix(const std::string& s, size_t p) {
    if (p < s.size() && (s[p] == '$' || s[p] == 'x' || s[p] == 'X')) return 1;
    if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) return 2;
    return 0;
}

} // namespace

int32_t StrToInt(const std::string& text) {
    const auto fail = [&]() -> int32_t {
        throw EConvertError("'" + text + "' is not a valid integer value");
    };
    size_t p = 0;
    while (p < text.size() && text[p] == ' ')
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
    int base = 10;
    if (const size_t prefix = HexPrefix(text, p)) {
        base = 16;
        p += prefix;
    }
    if (p >= text.size()) return fail();
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t value = 0;
    for (; p < text.size(); ++p) {
        const int d = DigitValue(text[p], base);
        if (d < 0) return fail();
        value = value * base + d;
        if (value > limit) return fail();
    }
    const auto bits = static_cast<uint32_t>(value);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

} // namespace platform
