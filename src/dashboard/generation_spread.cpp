/*
 * Condenses an ended generation's fitness values into three quantiles and a diversity figure, and
 * keeps a bounded series of these over a run. A frame's ends are numbered backwards from the
 * history's newest generation, filtered by the current spacing and appended; a full series is
 * thinned in place first. The series and its spacing belong to the caller and must be passed
 * together from frame to frame, since the spacing decides when the next entry is due.
 */
#include "dashboard/generation_spread.h"

#include <cassert>
#include <cmath>

#include "sim/run_stats.h"
#include "world/world.h"

float quantileOf(const std::vector<float>& sorted, float q) {
    assert(!sorted.empty() && q >= 0.0f && q <= 1.0f);
    // Five values and q = 0.1 give position 0.4: the result lies 40 % of the way from sorted[0] to
    // sorted[1].
    const float position = q * static_cast<float>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    // At q = 1 `below` is already the last index, so `above` stays on it and nothing is read past
    // the end.
    const std::size_t above = below + 1 < sorted.size() ? below + 1 : below;
    const float t = position - static_cast<float>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * t;
}

GenerationSpread spreadOf(const GenerationEnd& end, float generation) {
    GenerationSpread spread;
    spread.generation = generation;
    spread.p10 = quantileOf(end.fitness, 0.1f);
    spread.median = quantileOf(end.fitness, 0.5f);
    spread.p90 = quantileOf(end.fitness, 0.9f);
    spread.diversity = end.diversity;
    return spread;
}

void followGenerationEnds(std::vector<GenerationSpread>& spreads, int32_t& spacing, const RunStats& stats,
                          const std::vector<GenerationEnd>& ends, bool reset, std::size_t limit) {
    assert(limit >= 2);
    const bool wentBack = !spreads.empty() && (stats.history.empty() ||
                                               spreads.back().generation >
                                                   static_cast<float>(stats.history.back().generation));
    if (reset || wentBack) spreads.clear();
    if (spreads.empty()) spacing = 1;
    if (stats.history.empty()) return;
    // The last end is the history's newest generation, the one before it the
    // generation before, and so on.
    const int32_t newest = stats.history.back().generation;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const int32_t generation = newest - static_cast<int32_t>(ends.size() - 1 - i);
        const auto due = [&] {
            return spreads.empty() ||
                   static_cast<float>(generation) >= spreads.back().generation + static_cast<float>(spacing);
        };
        // An end without fitness values is passed over, because quantileOf needs at least one.
        if (ends[i].fitness.empty() || !due()) continue;
        if (spreads.size() >= limit) {
            // Every other one goes, the first kept, and the spacing doubles.
            std::size_t kept = 0;
            for (std::size_t k = 0; k < spreads.size(); k += 2) spreads[kept++] = spreads[k];
            spreads.resize(kept);
            spacing *= 2;
            // Asked again because the spacing has just doubled. With limit 5 and generations 1 to
            // 5 kept, generation 6 leaves 1, 3 and 5 at spacing 2; 6 is then skipped and 7 is the
            // next one taken.
            if (!due()) continue;
        }
        spreads.push_back(spreadOf(ends[i], static_cast<float>(generation)));
    }
}
