/*
 * Converts between the text form of a seed list and its numbers. Parsing checks each item, expands
 * it, then sorts everything and looks for repeats, so items may come in any order. Formatting and
 * slicing rely on that ascending order to fold neighbours into ranges, and each slice comes out as
 * text the parser accepts.
 */
#include "seed_list.h"

#include <algorithm>
#include <limits>

namespace {

bool parseSeed(std::string_view text, uint64_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying whether value * 10 + digit would pass the largest 64-bit
        // number, as unsigned arithmetic would wrap round silently.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

SeedList failure(std::string message) {
    SeedList list;
    list.error = std::move(message);
    return list;
}

}  // namespace

SeedList parseSeedList(std::string_view text) {
    if (text.empty()) return failure("the seed list is empty");
    SeedList list;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        // Without a further comma the item runs to the end of the text. After a trailing comma, as
        // in "1,", one more round finds an empty item and fails.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        if (item.empty()) return failure("the seed list has an empty item");
        const std::size_t dash = item.find('-');
        uint64_t first = 0;
        uint64_t last = 0;
        const bool valid = dash == std::string_view::npos
                               ? parseSeed(item, first) && parseSeed(item, last)
                               : parseSeed(item.substr(0, dash), first) && parseSeed(item.substr(dash + 1), last);
        if (!valid) return failure("'" + std::string(item) + "' is not a seed or a range of seeds");
        if (first > last) return failure("the range " + std::string(item) + " runs backwards");
        // Counted before expanding, so that 0-18446744073709551615 costs nothing.
        if (last - first >= maxSweepSeeds - count) return failure("the seed list names more than 1000000 seeds");
        // The count never passes maxSweepSeeds, so the subtraction in the check above cannot wrap.
        // That check compares last - first without adding 1, which would wrap to 0 for the full
        // 64-bit range.
        count += static_cast<std::size_t>(last - first) + 1;
        // The loop ends from inside: with the largest 64-bit number as last, a condition seed <=
        // last would hold for ever.
        for (uint64_t seed = first;; ++seed) {
            list.seeds.push_back(seed);
            if (seed == last) break;
        }
        if (comma == text.size()) break;
        start = comma + 1;
    }
    // Sorting puts equal seeds side by side, even from different items: "1-5,3" fails on seed 3.
    std::sort(list.seeds.begin(), list.seeds.end());
    const auto repeated = std::adjacent_find(list.seeds.begin(), list.seeds.end());
    if (repeated != list.seeds.end())
        return failure("the seed list names seed " + std::to_string(*repeated) + " more than once");
    return list;
}

std::string formatSeedList(const std::vector<uint64_t>& seeds, std::size_t begin, std::size_t end) {
    std::string text;
    std::size_t i = begin;
    while (i < end) {
        std::size_t j = i;
        while (j + 1 < end && seeds[j + 1] == seeds[j] + 1) ++j;
        if (!text.empty()) text += ',';
        text += std::to_string(seeds[i]);
        if (j > i) text += '-' + std::to_string(seeds[j]);
        i = j + 1;
    }
    return text;
}

std::vector<std::string> sliceSeedList(const std::vector<uint64_t>& seeds, std::size_t slices) {
    const std::size_t n = seeds.size();
    // No more slices than seeds, so none is empty; with no seeds or no slices the loop does not
    // run and nothing is divided by zero.
    slices = std::min(slices, n);
    std::vector<std::string> lists;
    // Each slice starts where the one before it ended: 10 seeds in 3 slices are cut at 0, 3, 6 and
    // 10, giving sizes 3, 3 and 4.
    for (std::size_t k = 0; k < slices; ++k) lists.push_back(formatSeedList(seeds, k * n / slices, (k + 1) * n / slices));
    return lists;
}
