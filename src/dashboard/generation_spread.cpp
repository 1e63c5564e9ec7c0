#include "dashboard/generation_spread.h"

#include <cassert>
#include <cmath>

#include "sim/run_stats.h"
#include "world/world.h"

float quantileOf(const std::vector<float>& sorted, float q) {
    assert(!sorted.empty() && q >= 0.0f && q <= 1.0f);
    const float position = q * static_cast<float>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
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

void followGenerationEnds(std::vector<GenerationSpread>& spreads, const RunStats& stats,
                          const std::vector<GenerationEnd>& ends, bool reset) {
    const bool wentBack = !spreads.empty() && (stats.history.empty() ||
                                               spreads.back().generation >
                                                   static_cast<float>(stats.history.back().generation));
    if (reset || wentBack) spreads.clear();
    if (stats.history.empty()) return;
    // The last end is the history's newest generation, the one before it the
    // generation before, and so on.
    const int32_t newest = stats.history.back().generation;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const auto generation = static_cast<float>(newest - static_cast<int32_t>(ends.size() - 1 - i));
        if (ends[i].fitness.empty() || (!spreads.empty() && spreads.back().generation >= generation)) continue;
        spreads.push_back(spreadOf(ends[i], generation));
    }
}
