#pragma once
// printf-style formatting into a string, for the program's message texts, and the cut of a text
// into a field of fixed width.
#include <cstddef>
#include <string>
#include <string_view>

std::string StrFmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// How many leading bytes of the UTF-8 text fit into width bytes without splitting a character:
// a cut never leaves the lead bytes of a sequence without their continuation bytes.
size_t Utf8FitLen(std::string_view text, size_t width);
