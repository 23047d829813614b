/*
 * Formats twice with vsnprintf, first measuring, then writing into a string of that length.
 */
#include "StrFmt.h"

#include <cstdarg>
#include <cstdio>

std::string StrFmt(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    // An encoding error (negative n) gives an empty string.
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}
