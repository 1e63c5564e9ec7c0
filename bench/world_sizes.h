#pragma once
// The benchmarks' worlds of other sizes: a population and a pellet count, at
// the default world's density of pellets.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/rules.h"

struct WorldSize {
    int32_t animals;
    int32_t pellets;
};

// The default rules with `size`'s animals and pellets, the world's sides
// scaled so that the pellets lie as densely as in the default world, and
// generations of `generationSeconds`.
inline Rules scaledRules(WorldSize size, float generationSeconds) {
    Rules rules = defaultRules();
    rules.time.generationSeconds = generationSeconds;
    rules.population.size = size.animals;
    const double scale = std::sqrt(static_cast<double>(size.pellets) / rules.world.pellets);
    rules.world.width = static_cast<int32_t>(std::lround(rules.world.width * scale));
    rules.world.height = static_cast<int32_t>(std::lround(rules.world.height * scale));
    rules.world.pellets = size.pellets;
    return rules;
}

// "A/P,A/P,...": animals and pellets of each size; false when malformed.
inline bool parseSizes(const char* text, std::vector<WorldSize>& sizes) {
    sizes.clear();
    for (;;) {
        int animals = 0, pellets = 0, length = 0;
        if (std::sscanf(text, "%d/%d%n", &animals, &pellets, &length) != 2 || animals < 2 || pellets < 1) return false;
        sizes.push_back({animals, pellets});
        text += length;
        if (*text == '\0') return true;
        if (*text++ != ',') return false;
    }
}
