#pragma once
// printf-style formatting into a string, for the program's message texts.
#include <string>

std::string StrFmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
