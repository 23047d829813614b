#pragma once
// The two line writers of the information log.
#include <cstdint>
#include <string>

// "> " + time of day + " " + text, appended to LogMemo (nothing happens while LogMemo is unset).
void LogMsg(const std::string& text);
// "> " + time of day + " C<unit+1> : " + text.
void LogUnitMsg(const std::string& text, uint8_t unit);
