/*
 * Checks that times of day are written as zero-padded 24-hour text, and that a fixed clock
 * installed with SetClock adds up sleeps instead of waiting.
 */
#include <gtest/gtest.h>

#include "Clock.h"

using namespace platform;

TEST(Clock, LongTimeFormatHasLeadingZerosAnd24Hours) {
    EXPECT_EQ(LongTimeString({2026, 1, 2, 9, 5, 7, 0}), "09:05:07");
    EXPECT_EQ(LongTimeString({2026, 1, 2, 23, 59, 59, 999}), "23:59:59");
}

TEST(Clock, FixedClockMakesSleepsVirtual) {
    TFixedClock fixed({2026, 12, 15, 10, 0, 0, 0});
    SetClock(&fixed);
    SleepMs(500);
    SleepMs(500);
    EXPECT_EQ(fixed.SleptMs(), 1000u);
    EXPECT_EQ(TimeOfDayText(), "10:00:00");
    SetClock(nullptr);
}
