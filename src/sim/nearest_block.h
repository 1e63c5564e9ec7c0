#pragma once
#include <cstddef>

#include "base/simd_level.h"
#include "sim/pellet_columns.h"

// The nearest-pellet search for many places at once, one place per vector
// lane: each pellet is read once for all of them, and no lane waits on a
// branch of another. The answers are those of nearestUneatenPellet for each
// place, bit for bit.
//
// x[i], y[i] for i < count are the places; both arrays must be readable up to
// count rounded up to a multiple of 16. nearest[i] receives the answer for
// place i. Uses the columns' placeSquares as scratch.
void nearestUneatenPellets(PelletColumns& columns, const float* x, const float* y, std::size_t count,
                           NearestPellet* nearest, SimdLevel level);
