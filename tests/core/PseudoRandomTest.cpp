/*
 * Checks that RandomBelow stays below its bound, reaches every value in 20000 draws, and repeats
 * its sequence for the same seed.
 */
#include <gtest/gtest.h>

#include <set>

#include "PseudoRandom.h"

TEST(PseudoRandom, StaysInRangeCoversItAndRepeatsForASeed) {
    SetRandSeed(42);
    std::set<uint32_t> seen;
    for (int i = 0; i < 20000; ++i) {
        uint32_t v = RandomBelow(255);
        ASSERT_LT(v, 255u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 255u);
    SetRandSeed(7);
    uint32_t a = RandomBelow(65535), b = RandomBelow(65535);
    SetRandSeed(7);
    EXPECT_EQ(RandomBelow(65535), a);
    EXPECT_EQ(RandomBelow(65535), b);
    // A zero bound yields 0.
    EXPECT_EQ(RandomBelow(0), 0u);
}
