#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct GenerationEnd;
struct RunStats;

// How one ended generation's fitness spread and how far apart its networks
// lay, for the fitness and diversity plots. Taken from the world's record of
// the generation's end, before breeding.
struct GenerationSpread {
    float generation = 0.0f;  // its number, as the history counts
    float p10 = 0.0f;         // fitness below which a tenth of the animals lay
    float median = 0.0f;
    float p90 = 0.0f;
    float diversity = 0.0f;   // GenerationEnd::diversity
};

// The value a fraction `q` (0..1) of the way through `sorted` (ascending, not
// empty), interpolating linearly between neighbours: q = 0.5 is the median.
float quantileOf(const std::vector<float>& sorted, float q);

// The spread of a generation's end.
GenerationSpread spreadOf(const GenerationEnd& end, float generation);

// The most spreads the plots keep. The plots draw at most two points per
// pixel column, so a long run loses nothing they show by keeping every
// other one once there are this many (1.3 MB of them).
constexpr std::size_t maxSpreads = std::size_t{1} << 16;

// Keeps `spreads` in step with the world, once per frame: appends every
// generation that ended in the frame (`ends`, in order, the last of them the
// history's newest; a fast-mode frame may end several) that is newer than
// the newest kept, and starts again on a reset (`reset`, or a history that
// went back). The generations of a run loaded from a file, which ended
// before it was saved, are not known. A generation is taken `spacing`
// generations after the newest kept, or later; at `limit` spreads
// (maxSpreads in the window) every other one is let go and the spacing
// doubles, so the spreads stay evenly spread over the whole run. The spacing
// is 1 again whenever the spreads start again.
void followGenerationEnds(std::vector<GenerationSpread>& spreads, int32_t& spacing, const RunStats& stats,
                          const std::vector<GenerationEnd>& ends, bool reset, std::size_t limit = maxSpreads);
