/*
 * Holds the seeded generator to fixed numbers, raw and drawn from a range, and checks that its
 * state lives in the object alone.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/rng.h"

// Outputs of the generator as its definition gives them, computed
// independently of this code.
TEST(Random, PinsTheFirstOutputsOfOneSeed) {
    Rng rng(1);
    const uint32_t expected[] = {1695105466u, 1423115009u, 634581793u, 1068227753u, 716759206u};
    for (uint32_t value : expected) EXPECT_EQ(rng.next(), value);
    EXPECT_EQ(Rng(12345).next(), 2314518269u);
}

TEST(Random, DrawsFromClosedRangesInEitherOrder) {
    const int expected[] = {9, -2, 3, -5, 6, -7, 5, 8};
    Rng rng(1);
    for (int value : expected) EXPECT_EQ(rng.randomValue(-10, 10), value);
    // Starts again from seed 1, since the first generator has already moved past these eight
    // values.
    Rng swapped(1);
    for (int value : expected) EXPECT_EQ(swapped.randomValue(10, -10), value) << "swapped bounds";

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(rng.randomValue(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << "both bounds reachable, nothing outside";

    // Equal bounds are a valid range of one value.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rng.randomValue(7, 7), 7);
}

TEST(Random, ACopyContinuesTheSameStreamAndTwoGeneratorsAreIndependent) {
    Rng a(77);
    // Moves off the seed's start, so a copy that restarted from 77 would lag one draw and fail.
    a.next();
    Rng copy = a;
    Rng other(78);
    for (int i = 0; i < 100; ++i) {
        other.next();  // draws of another generator change nothing here
        EXPECT_EQ(a.next(), copy.next());
    }
}
