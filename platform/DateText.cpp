/*
 * Formats a local date as zero-padded year, month and day joined by slashes.
 */
#include "DateText.h"

#include <cstdio>

namespace platform {

std::string ShortDateString(const TLocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", t.Year, t.Month, t.Day);
    return text;
}

} // namespace platform
