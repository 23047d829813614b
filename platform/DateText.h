#pragma once
// The date in the system's short date format.
#include <string>

#include "Clock.h"

namespace platform {

// "yyyy/mm/dd" with leading zeros.
std::string ShortDateString(const TLocalDateTime& t);
inline std::string DateText() {
    return ShortDateString(Now());
}

} // namespace platform
