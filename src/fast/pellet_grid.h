#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/geometry.h"
#include "base/simd_level.h"
#include "sim/sensing.h"

// A uniform grid over the pellets, so that the pellet searches of a large
// world look at the few pellets around a place instead of all of them. Part
// of a PelletIndex (pellet_index.h), which builds it from the pellet columns
// at every load in worlds of many pellets (the pellets drift in every step,
// and a refill places them all anew); a meal marks the pellet eaten in the
// grid's copy too (markPelletEaten), and the searches pass over it.
//
// The searches give exactly what the full scans give: they compute each
// pellet's distance and touch by the same rule, and stop only once every
// pellet not yet looked at is provably farther (with room to spare for the
// roundings) than the best found.
struct PelletGrid {
    bool active = false;  // built for this load (the index searches through it)
    double originX = 0;   // the lower corner of cell (0, 0)
    double originY = 0;
    double cellSize = 1;
    double inverseCell = 1;  // 1 / cellSize
    int32_t columns = 0;
    int32_t rows = 0;
    double magnitude = 0;  // |originX| + |originY| + cellSize (columns + rows), for the room of the roundings
    std::vector<int32_t> cellStart;  // per cell, where its pellets start in the slots; one more at the end
    // Per slot: the pellets uneaten at the build, cell by cell and in
    // ascending order within a cell: index, x (NaN once eaten) and y.
    std::vector<int32_t> pellets;
    std::vector<float> x;
    std::vector<float> y;
    std::vector<int32_t> slotOf;  // per pellet: its slot, or -1; during the build, its cell
    // The runs of slots of the 3 x 3 cells around each cell. For cell
    // (column, row), three pairs from blockOf(column, row) on, runStride()
    // apart, for rows row - 1, row and row + 1: the first slot and the end of
    // the cells column - 1 to column + 1 of that row (those in the grid). The
    // rows below and above the grid have empty runs.
    std::vector<int32_t> blockRuns;
    std::size_t blockOf(int32_t column, int32_t row) const {
        return 2 * (static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column));
    }
    std::size_t runStride() const { return 2 * static_cast<std::size_t>(columns); }

    // x and y hold this many slots more, eaten, so that a vector of slots
    // read from any slot stays within them.
    static constexpr std::size_t padding = 16;

    static float eatenX() { return std::numeric_limits<float>::quiet_NaN(); }
};

// Builds `grid` over the `count` pellets at x, y (x NaN: eaten, left out)
// and marks it active. Allocates only when the pellet count grows.
// The vectors of `level` work out the box and the cells.
void buildPelletGrid(PelletGrid& grid, const float* x, const float* y, std::size_t count, SimdLevel level);

// The pellet `index` was eaten.
inline void markPelletEaten(PelletGrid& grid, std::size_t index) {
    if (grid.active && grid.slotOf[index] >= 0) grid.x[static_cast<std::size_t>(grid.slotOf[index])] = grid.eatenX();
}

// The nearest uneaten pellet from `at` by pelletDistance, the last in array
// order among equal distances; pellet 0 at +infinity when none is uneaten.
// False (and `nearest` untouched) when `at` is not a finite place, which the
// caller then searches in full.
// The vectors of `level` look through the cells around `at`.
bool gridNearestPellet(const PelletGrid& grid, Vector2 at, SimdLevel level, NearestPellet& nearest);

// gridNearestPellet for the `count` places x, y, into nearest: false when one
// of them is not a finite place (the rest of `nearest` then unspecified).
bool gridNearestPellets(const PelletGrid& grid, const float* x, const float* y, std::size_t count, SimdLevel level,
                        NearestPellet* nearest);

// The first uneaten pellet in array order that the segment p1-p2 touches
// (checkCollisionCircleLine), or `count` when none does. False (and `first`
// untouched) when the segment is not finite.
bool gridFirstTouchedPellet(const PelletGrid& grid, const float* radius, float maxRadius, std::size_t count, Vector2 p1,
                            Vector2 p2, std::size_t& first);
