#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "base/simd_level.h"
#include "sim/animal.h"
#include "sim/pellet_grid.h"

// The pellets as the scans read them: one array per field, so that the
// nearest-pellet search and the mouth scan run as vector loops. The world step
// loads it from the food array at the start of every update step and keeps it
// in step with the only writes the step makes to the food before the drift: a
// meal (markEaten) and the refill it may trigger (load again). Between steps
// the food array alone is the truth.
//
// An eaten pellet's x is NaN: every comparison with it is false, so the scans
// pass over it with no flag of their own.
struct PelletColumns {
    std::vector<float> x;       // position.x, or NaN when eaten; padded with NaN to a multiple of 16
    std::vector<float> y;       // position.y; padding 0
    std::vector<float> radius;  // padding 0
    std::size_t count = 0;      // pellets, without the padding
    float maxRadius = 0.0f;     // of all pellets
    uint64_t loads = 0;         // loads so far: a refill makes a new load, which ends every clearance
    std::vector<float> squares;  // scratch of the nearest-pellet search
    std::vector<float> placeSquares;  // scratch of the search for many places (nearest_block.h)
    PelletGrid grid;  // in worlds of many pellets, what the searches look through (built at each load)
};

void loadPelletColumns(PelletColumns& columns, const std::vector<Food>& food);

// The pellet `index` was eaten.
void markEaten(PelletColumns& columns, std::size_t index);

// True when the pellet `index` is eaten (its x is NaN).
inline bool pelletEaten(const PelletColumns& columns, std::size_t index) { return std::isnan(columns.x[index]); }

// True when `columns` describes `food` exactly (debug checks).
bool pelletColumnsMatch(const PelletColumns& columns, const std::vector<Food>& food);

// The distance rule of sensing: float differences, squares and root in double
// precision, the result kept as a float. (pow(d, 2) of a float d is exact in
// double, so it equals d * d.) pelletSquare is the sum of the squares, before
// the root.
inline double pelletSquare(Vector2 at, Vector2 pellet) {
    const float dx = at.x - pellet.x;
    const float dy = at.y - pellet.y;
    return std::pow(static_cast<double>(dy), 2) + std::pow(static_cast<double>(dx), 2);
}
inline float pelletDistance(Vector2 at, Vector2 pellet) { return static_cast<float>(std::sqrt(pelletSquare(at, pellet))); }

// The result of the nearest-pellet search: the nearest uneaten pellet (the
// last in array order among equal distances) and its distance as a float; with
// no uneaten pellet, pellet 0 at +infinity.
struct NearestPellet {
    std::size_t index;
    float distance;
};

// What a search proved: standing at `from`, no uneaten pellet lay nearer than
// `distance`. It stays true while pellets are only eaten (and the animal that
// searched moves on); a refill ends it, which the scans see by the columns'
// load count. The mouth scan that follows an animal's own search uses it to
// skip the scan when no pellet can be in reach.
struct PelletClearance {
    Vector2 from;
    float distance;
    uint64_t columnsLoad;  // PelletColumns::loads when the search ran
};

// Both searches, on the plain food array and on the columns; they give the
// same answer.
NearestPellet nearestUneatenPellet(const std::vector<Food>& food, Vector2 at);
NearestPellet nearestUneatenPellet(PelletColumns& columns, Vector2 at, SimdLevel level);  // uses columns.squares

// The first uneaten pellet in array order that the segment mouthStart-mouthEnd
// touches (checkCollisionCircleLine), or the pellet count when there is none.
// The columns' form takes the clearance of the latest search, if any, valid
// for the columns as they are now.
std::size_t firstTouchedPellet(const std::vector<Food>& food, Vector2 mouthStart, Vector2 mouthEnd);
std::size_t firstTouchedPellet(const PelletColumns& columns, Vector2 mouthStart, Vector2 mouthEnd,
                               const PelletClearance* clearance, SimdLevel level);
