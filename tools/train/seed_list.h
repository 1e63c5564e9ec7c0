#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The seeds of a sweep as the trainer takes them: single seeds and ranges
// separated by commas, such as "1-100", "3,7,42" or "1-5,9,20-22".

constexpr std::size_t maxSweepSeeds = 1000000;

struct SeedList {
    std::vector<uint64_t> seeds;  // ascending, each once; empty when `error` says why
    std::string error;            // empty when the text was a valid list
    bool ok() const { return error.empty(); }
};

// Each item is a whole number in decimal digits (no sign, no spaces) or two of
// them joined by '-', the first not greater than the second. Empty items, a
// seed named twice and more than maxSweepSeeds seeds are errors.
SeedList parseSeedList(std::string_view text);

// The seeds [begin, end) of an ascending list written back as a list, runs of
// consecutive seeds as ranges: {1,2,3,7} gives "1-3,7".
std::string formatSeedList(const std::vector<uint64_t>& seeds, std::size_t begin, std::size_t end);

// Cuts an ascending list into at most `slices` lists of consecutive positions
// whose sizes differ by at most one, in order; none is empty.
std::vector<std::string> sliceSeedList(const std::vector<uint64_t>& seeds, std::size_t slices);
