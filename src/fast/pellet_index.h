#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "base/simd_level.h"
#include "fast/pellet_columns.h"
#include "fast/pellet_grid.h"
#include "sim/animal.h"
#include "sim/sensing.h"

// The fast step's pellet searches, behind one contract. A PelletIndex is
// loaded from the food array and answers the two searches of the rules:
//   - nearestPellet / nearestPellets: the nearest uneaten pellet, the last in
//     array order among equal distances (nearestUneatenPellet of sim/), for
//     one place or for many at once;
//   - firstTouchedPellet: the first uneaten pellet in array order the mouth
//     touches (firstTouchedPellet of sim/).
// Every answer is the plain rule's, bit for bit. Inside, the index searches
// its pellet columns with vector scans over every pellet, or, in worlds of
// many pellets, a grid of cells; the tie rule and the margins that make the
// estimates exact are named in search_margins.h.
//
// The world step loads it at the start of every update step and keeps it in
// step with the only writes the step makes to the food before the drift: a
// meal (markEaten) and the refill it may trigger (load again). Between steps
// the food array alone is the truth. While no meal is marked the index is
// only read: searches from many threads at once each take a SearchScratch of
// their own.

// What the index searches through.
enum class PelletSearchForm {
    ByCount,  // the grid from pelletGridThreshold pellets on, else the columns: what the step uses
    Columns,  // vector scans over every pellet
    Grid,     // the grid at any count (for the tests)
};

// Worlds with fewer pellets are searched by the vector scans over all of
// them, which is quicker there.
constexpr std::size_t pelletGridThreshold = 512;

struct PelletIndex {
    PelletColumns columns;
    PelletGrid grid;  // active when the searches go through it
    SimdLevel level = SimdLevel::Portable;  // the vector path of the scans; one the processor runs
    PelletSearchForm form = PelletSearchForm::ByCount;  // as loaded; a refill loads the same way
    uint64_t loads = 0;  // loads so far: a refill makes a new load, which ends every clearance
};

// The scratch of one searcher: each thread searching an index at the same
// time brings its own. Sizes settle in the first step.
struct SearchScratch {
    std::vector<float> squares;       // one per pellet column
    std::vector<float> placeSquares;  // the search for many places
};

// Loads `index` from `food`, for the vector path of `level`.
void loadPelletIndex(PelletIndex& index, const std::vector<Food>& food, SimdLevel level,
                     PelletSearchForm form = PelletSearchForm::ByCount);

// The pellet `pellet` was eaten.
void markEaten(PelletIndex& index, std::size_t pellet);

// True when the pellet `pellet` is eaten.
inline bool pelletEaten(const PelletIndex& index, std::size_t pellet) { return pelletEaten(index.columns, pellet); }

// True when `index` describes `food` exactly (debug checks).
bool pelletIndexMatches(const PelletIndex& index, const std::vector<Food>& food);

// The nearest uneaten pellet from `at`.
NearestPellet nearestPellet(const PelletIndex& index, Vector2 at, SearchScratch& scratch);

// The same for the `count` places x[i], y[i] into nearest[i]. Both arrays
// must be readable up to count rounded up to a multiple of 16.
void nearestPellets(const PelletIndex& index, const float* x, const float* y, std::size_t count,
                    NearestPellet* nearest, SearchScratch& scratch);

// What a nearest-pellet search proved: standing at `from`, no uneaten pellet
// lay nearer than `distance`. It stays true while pellets are only eaten (and
// the animal that searched moves on); a refill ends it, which the index sees
// by its load count. The mouth test that follows an animal's own search uses
// it to skip the scan when no pellet can be in reach.
struct PelletClearance {
    Vector2 from;
    float distance;
    uint64_t load;  // PelletIndex::loads when the search ran
};

inline PelletClearance clearanceOf(const PelletIndex& index, Vector2 from, NearestPellet found) {
    return {from, found.distance, index.loads};
}

// The first uneaten pellet in array order that the segment mouthStart-mouthEnd
// touches, or the pellet count when there is none. `clearance` is the latest
// search of the same animal, if any.
std::size_t firstTouchedPellet(const PelletIndex& index, Vector2 mouthStart, Vector2 mouthEnd,
                               const PelletClearance* clearance);
