/*
 * Adds timestamped lines to LogMemo, with unit lines tagged C1 for unit 0; without a memo nothing
 * happens.
 */
#include "UnitLog.h"

#include "Clock.h"
#include "DefGlobals.h"

void LogMsg(const std::string& text) {
    if (LogMemo)
        LogMemo->AddLine("> " + platform::TimeOfDayText() + " " + text);
}

void LogUnitMsg(const std::string& text, uint8_t unit) {
    if (LogMemo)
        LogMemo->AddLine("> " + platform::TimeOfDayText() + " C" + std::to_string(unit + 1) + " : " + text);
}
