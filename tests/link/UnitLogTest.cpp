/*
 * Checks the log line format with a fixed clock. LogMsg writes '> ', the time as hh:mm:ss and then
 * the text. LogUnitMsg puts 'C', the unit index plus one and ' : ' before the text, so unit 0
 * prints C1 and unit 9 prints C10.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Clock.h"
#include "DefGlobals.h"
#include "UnitLog.h"
#include "RecMemo.h"


TEST(UnitLog, LinesCarryTimeAndUnitCountedFromOne) {
    ResetSharedState();
    TRecMemo memo;
    LogMemo = &memo;
    platform::TFixedClock clock({2026, 12, 15, 8, 3, 9, 0});
    platform::SetClock(&clock);
    LogMsg("Hello");
    LogUnitMsg("Operation Success!", 0);
    LogUnitMsg("x", 9);
    ASSERT_EQ(memo.lines.size(), 3u);
    EXPECT_EQ(memo.lines[0], "> 08:03:09 Hello");
    EXPECT_EQ(memo.lines[1], "> 08:03:09 C1 : Operation Success!");
    EXPECT_EQ(memo.lines[2], "> 08:03:09 C10 : x");
    // The clock and LogMemo are shared, so both are put back before the test ends.
    platform::SetClock(nullptr);
    ResetSharedState();
}
