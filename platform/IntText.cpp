#include "IntText.h"

namespace platform {

namespace {

// Constant-initialised, so an installer that runs during static initialisation finds it set.
TConvertErrorText ConvertErrorText = nullptr;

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

// Which texts beyond the platform's own forms a conversion takes.
struct TIntForms {
    bool TrailingBlanks = false;
    bool StrictHex = false; // no sign before a hexadecimal prefix, at most 8 digits after it
};

// The magnitude and sign of an integer text; decimal magnitudes are limited to decLimit (one more
// when negative), hexadecimal ones to hexLimit.
uint64_t ParseInt(const std::string& text, uint64_t decLimit, uint64_t hexLimit, bool& negative,
                  TIntForms forms = {}) {
    const auto fail = [&]() -> uint64_t {
        throw EConvertError(ConvertErrorText ? ConvertErrorText(text)
                                             : "'" + text + "' is not a valid integer value");
    };
    size_t end = text.size();
    if (forms.TrailingBlanks)
        while (end > 0 && text[end - 1] == ' ')
            --end;
    size_t p = 0;
    while (p < end && text[p] == ' ')
        ++p;
    negative = false;
    const bool signed_ = p < end && (text[p] == '-' || text[p] == '+');
    if (signed_) negative = text[p++] == '-';
    uint64_t base = 10;
    if (const size_t prefix = HexPrefix(text, p); prefix && p + prefix <= end) {
        if (forms.StrictHex && (signed_ || end - p - prefix > 8)) return fail();
        base = 16;
        p += prefix;
    }
    if (p >= end) return fail();
    const uint64_t limit = base == 16 ? hexLimit : decLimit + (negative ? 1 : 0);
    uint64_t value = 0;
    for (; p < end; ++p) {
        const int d = DigitValue(text[p], static_cast<int>(base));
        if (d < 0 || value > (limit - static_cast<uint64_t>(d)) / base) return fail();
        value = value * base + static_cast<uint64_t>(d);
    }
    return value;
}

int32_t ToInt32(const std::string& text, TIntForms forms) {
    bool negative = false;
    const auto bits = static_cast<uint32_t>(ParseInt(text, 0x7FFFFFFFull, 0xFFFFFFFFull, negative, forms));
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

int64_t ToInt64(const std::string& text, TIntForms forms) {
    bool negative = false;
    const uint64_t bits = ParseInt(text, 0x7FFFFFFFFFFFFFFFull, ~0ull, negative, forms);
    return static_cast<int64_t>(negative ? 0ull - bits : bits);
}

} // namespace

void SetConvertErrorText(TConvertErrorText make) {
    ConvertErrorText = make;
}

int32_t StrToInt(const std::string& text) {
    return ToInt32(text, {});
}

int64_t StrToInt64(const std::string& text) {
    return ToInt64(text, {});
}

int32_t BoxToInt(const std::string& text) {
    return ToInt32(text, {.TrailingBlanks = true});
}

int64_t BoxToInt64(const std::string& text) {
    return ToInt64(text, {.TrailingBlanks = true});
}

int32_t LockBoxToInt(const std::string& text) {
    return ToInt32(text, {.TrailingBlanks = true, .StrictHex = true});
}

} // namespace platform
