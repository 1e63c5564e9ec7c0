#include <gtest/gtest.h>

#include <set>

#include "platform/random.h"

// Outputs of the generator as its definition gives them, computed
// independently of this code.
TEST(Random, PinsTheFirstOutputsOfOneSeed) {
    seedRandom(1);
    const uint32_t expected[] = {1695105466u, 1423115009u, 634581793u, 1068227753u, 716759206u};
    for (uint32_t value : expected) EXPECT_EQ(nextRandom(), value);
    seedRandom(12345);
    EXPECT_EQ(nextRandom(), 2314518269u);
}

TEST(Random, DrawsFromClosedRangesInEitherOrder) {
    seedRandom(1);
    const int expected[] = {9, -2, 3, -5, 6, -7, 5, 8};
    for (int value : expected) EXPECT_EQ(randomValue(-10, 10), value);
    seedRandom(1);
    for (int value : expected) EXPECT_EQ(randomValue(10, -10), value) << "swapped bounds";

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(randomValue(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << "both bounds reachable, nothing outside";

    for (int i = 0; i < 10; ++i) EXPECT_EQ(randomValue(7, 7), 7);
}
