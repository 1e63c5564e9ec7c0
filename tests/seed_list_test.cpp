/*
 * Checks how a text of comma-separated seeds and inclusive ranges is parsed, written back and cut
 * into slices. Parsing gives either ascending seeds or an error with no seeds, so a rejected list
 * leaves nothing half read. The slice tests start from parsed lists and expect texts in the same
 * range notation that the formatter writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seed_list.h"

namespace {

struct ValidCase {
    const char* text;
    std::vector<uint64_t> seeds;
};

struct InvalidCase {
    // Keeps its own length, because one case has a zero byte inside: as a plain C string it would
    // end after the 1 and parse as a valid list.
    std::string text;
    const char* reason;  // a part of the message
};

}  // namespace

TEST(SeedList, ValidListsGiveAscendingSeeds) {
    // The last range ends at the largest 64-bit value, where a loop that counts while seed <= end
    // would wrap to 0 and never stop.
    const ValidCase cases[] = {
        {"7", {7}},
        {"0", {0}},
        {"3,7,42", {3, 7, 42}},
        {"42,7,3", {3, 7, 42}},
        {"1-4", {1, 2, 3, 4}},
        {"5-5", {5}},
        {"9,1-3,007", {1, 2, 3, 7, 9}},
        {"18446744073709551614-18446744073709551615", {18446744073709551614ull, 18446744073709551615ull}},
    };
    for (const ValidCase& c : cases) {
        const SeedList list = parseSeedList(c.text);
        EXPECT_TRUE(list.ok()) << c.text << ": " << list.error;
        EXPECT_EQ(list.seeds, c.seeds) << c.text;
    }
    const SeedList million = parseSeedList("1-1000000");
    ASSERT_TRUE(million.ok());
    EXPECT_EQ(million.seeds.size(), 1000000u);
    EXPECT_EQ(million.seeds.back(), 1000000u);
}

TEST(SeedList, MalformedListsSayWhy) {
    // The limit of 1000000 seeds holds for the whole list: 600000 + 400001 is one too many. The
    // full range has 2^64 seeds, a count that wraps to 0 in 64 bits.
    const InvalidCase cases[] = {
        {"", "empty"},
        {"5-3", "runs backwards"},
        {"a-b", "'a-b' is not"},
        {"1,,2", "empty item"},
        {"1,", "empty item"},
        {",1", "empty item"},
        {"-5", "'-5' is not"},
        {"5-", "'5-' is not"},
        {"1-2-3", "'1-2-3' is not"},
        {"+4", "'+4' is not"},
        {" 4", "' 4' is not"},
        {"4 ", "'4 ' is not"},
        {"0x10", "'0x10' is not"},
        {"18446744073709551616", "is not"},
        {"1,2,1", "seed 1 more than once"},
        {"1-5,3-8", "seed 3 more than once"},
        {"1-1000001", "more than 1000000"},
        {"0-18446744073709551615", "more than 1000000"},
        {"1-600000,700000-1100000", "more than 1000000"},
        {"1-1000000,0", "more than 1000000"},
        {std::string("1\0" "2", 3), "is not"},
    };
    for (const InvalidCase& c : cases) {
        const SeedList list = parseSeedList(c.text);
        EXPECT_FALSE(list.ok()) << c.text;
        EXPECT_TRUE(list.seeds.empty()) << c.text;
        EXPECT_NE(list.error.find(c.reason), std::string::npos) << c.text << ": " << list.error;
    }
}

TEST(SeedList, FormatWritesRunsAsRanges) {
    const std::vector<uint64_t> seeds = {1, 2, 3, 5, 7, 8, 10};
    EXPECT_EQ(formatSeedList(seeds, 0, seeds.size()), "1-3,5,7-8,10");
    // The end position is excluded, so the 8 at position 5 does not turn 7 into 7-8.
    EXPECT_EQ(formatSeedList(seeds, 2, 5), "3,5,7");
    EXPECT_EQ(formatSeedList(seeds, 3, 3), "");
    // Written back, a list parses to the same seeds.
    EXPECT_EQ(parseSeedList(formatSeedList(seeds, 0, seeds.size())).seeds, seeds);
}

// The cuts fall at i * count / slices, rounded down: 10 seeds in 4 are cut at 2, 5 and 7. Fewer
// seeds than slices give fewer slices, not empty ones.
TEST(SeedList, SlicesAreConsecutiveAndBalanced) {
    const struct {
        const char* text;
        std::size_t slices;
        std::vector<std::string> expected;
    } cases[] = {
        {"1-8", 4, {"1-2", "3-4", "5-6", "7-8"}},
        {"1-10", 4, {"1-2", "3-5", "6-7", "8-10"}},
        {"3,7,42", 5, {"3", "7", "42"}},
        {"1-4,10-13", 2, {"1-4", "10-13"}},
        {"1-4,10-13", 3, {"1-2", "3-4,10", "11-13"}},
        {"5", 1, {"5"}},
    };
    for (const auto& c : cases) {
        const SeedList list = parseSeedList(c.text);
        ASSERT_TRUE(list.ok()) << c.text;
        EXPECT_EQ(sliceSeedList(list.seeds, c.slices), c.expected) << c.text << " in " << c.slices;
    }
}
