#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/simd_level.h"
#include "sim/animal.h"
#include "sim/sensing.h"

// The pellets as the vector scans read them: one array per field, so that
// the nearest-pellet search and the mouth test run as vector loops over all
// pellets. Part of a PelletIndex (pellet_index.h), which loads it and keeps
// it in step with the food.
//
// An eaten pellet's x is NaN: every comparison with it is false, so the scans
// pass over it with no flag of their own.
struct PelletColumns {
    std::vector<float> x;       // position.x, or NaN when eaten; padded with NaN to a multiple of 16
    std::vector<float> y;       // position.y; padding 0
    std::vector<float> radius;  // padding 0
    std::size_t count = 0;      // pellets, without the padding
    float maxRadius = 0.0f;     // of all pellets
};

void loadPelletColumns(PelletColumns& columns, const std::vector<Food>& food);

// The pellet `index` was eaten.
void markEaten(PelletColumns& columns, std::size_t index);

// True when the pellet `index` is eaten (its x is NaN).
inline bool pelletEaten(const PelletColumns& columns, std::size_t index) { return std::isnan(columns.x[index]); }

// True when `columns` describes `food` exactly (debug checks).
bool pelletColumnsMatch(const PelletColumns& columns, const std::vector<Food>& food);

// The vector scans over every pellet, on the vector path of `level` (one the
// processor runs); each gives what the rule of sim/ gives.
//
// The nearest uneaten pellet from `at` (nearestUneatenPellet). `squares` is
// scratch of at least x.size() floats.
NearestPellet nearestInColumns(const PelletColumns& columns, Vector2 at, SimdLevel level, float* squares);
// The same for the `count` places x[i], y[i], one place per vector lane, each
// pellet read once for all of them; both arrays must be readable up to count
// rounded up to a multiple of 16. `placeSquares` is scratch, resized here
// (to the same size every step); `squares` as above.
void nearestInColumns(const PelletColumns& columns, const float* x, const float* y, std::size_t count,
                      NearestPellet* nearest, SimdLevel level, std::vector<float>& placeSquares, float* squares);
// The mouth test (firstTouchedPellet): the first uneaten pellet in array
// order that the segment p1-p2 touches, or the pellet count.
std::size_t firstTouchedInColumns(const PelletColumns& columns, Vector2 p1, Vector2 p2, SimdLevel level);
