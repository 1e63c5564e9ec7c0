#include "fast/pellet_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/simd.h"
#include "fast/search_margins.h"

namespace {

// About two pellets to a cell: a search then looks at a handful of cells.
constexpr double pelletsPerCell = 2.0;
// A grid never has more cells than this many per pellet (pellets bunched on a
// line would otherwise ask for a great many empty cells).
constexpr int64_t cellsPerPellet = 4;

// The column (or row) of coordinate v: cells are [origin + k size,
// origin + (k + 1) size), the first and the last also take whatever lies
// beyond them (and NaN goes to the first). `inverse` is 1 / size; a place
// within a rounding of a border may land in either cell, which the searches'
// room for roundings covers.
inline int32_t cellAlong(double v, double origin, double inverse, int32_t cells) {
    const double k = (v - origin) * inverse;
    // The floor of k >= 0, and NaN (which no comparison takes) to 0.
    return static_cast<int32_t>(k >= cells ? cells - 1 : k >= 0 ? k : 0);
}

// Room for the roundings of the searches' bounds (search_margins.h): far
// more than the error of a float coordinate, or of a float distance,
// anywhere in the grid.
inline double roundingRoom(const PelletGrid& grid, Vector2 at) {
    const double magnitude =
        grid.magnitude + std::fabs(static_cast<double>(at.x)) + std::fabs(static_cast<double>(at.y));
    return search_margins::gridRoomFloor + search_margins::gridRoomPerMagnitude * magnitude;
}

}  // namespace

namespace {

// The box of the uneaten pellets with finite places, and how many they are.
struct PelletBox {
    float minX = std::numeric_limits<float>::infinity();
    float maxX = -std::numeric_limits<float>::infinity();
    float minY = std::numeric_limits<float>::infinity();
    float maxY = -std::numeric_limits<float>::infinity();
    std::size_t placed = 0;
};

// Pellets first to count - 1 added to `box`.
void addToBox(PelletBox& box, const float* x, const float* y, std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;  // eaten (NaN), or nowhere a distance is finite
        box.minX = std::min(box.minX, x[i]);
        box.maxX = std::max(box.maxX, x[i]);
        box.minY = std::min(box.minY, y[i]);
        box.maxY = std::max(box.maxY, y[i]);
        ++box.placed;
    }
}

// Each pellet's cell in `cells`, or -1 where x is NaN (eaten), from pellet
// `first` to count - 1.
void cellsOf(const PelletGrid& grid, const float* x, const float* y, std::size_t first, std::size_t count,
             int32_t* cells) {
    for (std::size_t i = first; i < count; ++i)
        cells[i] = std::isnan(x[i]) ? -1
                                    : cellAlong(y[i], grid.originY, grid.inverseCell, grid.rows) * grid.columns +
                                          cellAlong(x[i], grid.originX, grid.inverseCell, grid.columns);
}

// cellAlong for four coordinates at once, in the same double arithmetic.
ZELVANE_INLINE simd::Int4 cellsAlong(simd::Float4 v, double origin, double inverse, int32_t cells) {
    const simd::Double4 k = (__builtin_convertvector(v, simd::Double4) - origin) * inverse;
    const simd::Double4 zero = {};
    simd::Double4 along = k >= 0 ? k : zero;  // NaN too
    along = k >= static_cast<double>(cells) ? zero + static_cast<double>(cells - 1) : along;
    return __builtin_convertvector(along, simd::Int4);  // the floor, every lane being >= 0
}

// addToBox and cellsOf four pellets at a time, with the same results.
ZELVANE_TARGET_AVX2 void addToBoxAvx2(PelletBox& box, const float* x, const float* y, std::size_t count) {
    typedef simd::Float4 Float4;
    Float4 minX = Float4{} + box.minX;
    Float4 maxX = Float4{} + box.maxX;
    Float4 minY = Float4{} + box.minY;
    Float4 maxY = Float4{} + box.maxY;
    simd::Int4 placed = {};
    const std::size_t whole = count / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        const Float4 px = simd::load<Float4>(x + i);
        const Float4 py = simd::load<Float4>(y + i);
        const simd::Int4 finite = (px - px == 0) & (py - py == 0);  // NaN and infinities give NaN
        minX = finite && px < minX ? px : minX;
        maxX = finite && px > maxX ? px : maxX;
        minY = finite && py < minY ? py : minY;
        maxY = finite && py > maxY ? py : maxY;
        placed -= finite;  // a true lane is -1
    }
    for (int lane = 0; lane < 4; ++lane) {
        box.minX = std::min(box.minX, minX[lane]);
        box.maxX = std::max(box.maxX, maxX[lane]);
        box.minY = std::min(box.minY, minY[lane]);
        box.maxY = std::max(box.maxY, maxY[lane]);
        box.placed += static_cast<std::size_t>(placed[lane]);
    }
    addToBox(box, x, y, whole, count);
}

ZELVANE_TARGET_AVX2 void cellsOfAvx2(const PelletGrid& grid, const float* x, const float* y, std::size_t count,
                                     int32_t* cells) {
    const std::size_t whole = count / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        const simd::Float4 px = simd::load<simd::Float4>(x + i);
        const simd::Int4 cell = cellsAlong(simd::load<simd::Float4>(y + i), grid.originY, grid.inverseCell, grid.rows) *
                                    grid.columns +
                                cellsAlong(px, grid.originX, grid.inverseCell, grid.columns);
        simd::store(cells + i, px != px ? simd::Int4{} - 1 : cell);
    }
    cellsOf(grid, x, y, whole, count, cells);
}

}  // namespace

void buildPelletGrid(PelletGrid& grid, const float* x, const float* y, std::size_t count, SimdLevel level) {
    grid.active = true;
    const bool vectors = level != SimdLevel::Portable;

    PelletBox box;
    if (vectors)
        addToBoxAvx2(box, x, y, count);
    else
        addToBox(box, x, y, 0, count);
    const std::size_t placed = box.placed;
    double minX = box.minX;
    double minY = box.minY;
    double maxX = box.maxX;
    double maxY = box.maxY;
    if (placed == 0) minX = minY = maxX = maxY = 0;
    const double width = maxX - minX;
    const double height = maxY - minY;
    const double area = std::max(width, 1.0) * std::max(height, 1.0);
    double size = std::sqrt(area * pelletsPerCell / static_cast<double>(std::max<std::size_t>(placed, 1)));
    const int64_t maxCells = cellsPerPellet * static_cast<int64_t>(count) + 16;
    int64_t columns = 0;
    int64_t rows = 0;
    for (;; size *= 2) {
        columns = static_cast<int64_t>(width / size) + 1;
        rows = static_cast<int64_t>(height / size) + 1;
        if (columns * rows <= maxCells) break;
    }
    grid.originX = minX;
    grid.originY = minY;
    grid.cellSize = size;
    grid.inverseCell = 1.0 / size;
    grid.columns = static_cast<int32_t>(columns);
    grid.rows = static_cast<int32_t>(rows);
    grid.magnitude = std::fabs(minX) + std::fabs(minY) + size * static_cast<double>(columns + rows);

    // A counting sort of the pellets by cell, in ascending order within each.
    const std::size_t cells = static_cast<std::size_t>(columns * rows);
    grid.cellStart.assign(cells + 1, 0);
    grid.slotOf.resize(count);
    if (vectors)
        cellsOfAvx2(grid, x, y, count, grid.slotOf.data());
    else
        cellsOf(grid, x, y, 0, count, grid.slotOf.data());
    for (std::size_t i = 0; i < count; ++i)
        if (grid.slotOf[i] >= 0) ++grid.cellStart[static_cast<std::size_t>(grid.slotOf[i]) + 1];
    for (std::size_t c = 0; c < cells; ++c) grid.cellStart[c + 1] += grid.cellStart[c];
    const std::size_t slots = static_cast<std::size_t>(grid.cellStart[cells]);
    grid.pellets.resize(slots);
    // The searches read whole vectors of slots; lanes past a run's end are
    // masked off, and past the last slot they read this padding.
    grid.x.resize(slots + PelletGrid::padding);
    grid.y.resize(slots + PelletGrid::padding);
    std::fill(grid.x.begin() + static_cast<std::ptrdiff_t>(slots), grid.x.end(), PelletGrid::eatenX());
    std::fill(grid.y.begin() + static_cast<std::ptrdiff_t>(slots), grid.y.end(), 0.0f);
    // cellStart[c] runs ahead while cell c fills, then ends where cell c + 1
    // starts; shifted back down afterwards.
    for (std::size_t i = 0; i < count; ++i) {
        if (grid.slotOf[i] < 0) continue;
        const int32_t slot = grid.cellStart[static_cast<std::size_t>(grid.slotOf[i])]++;
        grid.slotOf[i] = slot;
        grid.pellets[static_cast<std::size_t>(slot)] = static_cast<int32_t>(i);
        grid.x[static_cast<std::size_t>(slot)] = x[i];
        grid.y[static_cast<std::size_t>(slot)] = y[i];
    }
    for (std::size_t c = cells; c > 0; --c) grid.cellStart[c] = grid.cellStart[c - 1];
    grid.cellStart[0] = 0;

    // Per cell, the run of its row's 3 cells around it, and empty runs in the
    // rows below and above the grid.
    const std::size_t along = static_cast<std::size_t>(columns);
    grid.blockRuns.resize(grid.runStride() * static_cast<std::size_t>(rows + 2));
    std::fill_n(grid.blockRuns.begin(), grid.runStride(), 0);
    std::fill_n(grid.blockRuns.begin() + static_cast<std::ptrdiff_t>(grid.blockOf(0, grid.rows + 1)), grid.runStride(), 0);
    for (int32_t row = 0; row < grid.rows; ++row) {
        const int32_t* const starts = grid.cellStart.data() + static_cast<std::size_t>(row) * along;
        int32_t* const runs = grid.blockRuns.data() + grid.blockOf(0, row + 1);
        for (std::size_t c = 0; c < along; ++c) {
            runs[2 * c] = starts[c == 0 ? 0 : c - 1];
            runs[2 * c + 1] = starts[c + 1 == along ? c + 1 : c + 2];
        }
    }
}

namespace {

// True when every pellet outside the cells [left, right] x [bottom, top]
// lies farther from `at` than `distance`, with room for the roundings: each
// lies beyond a side of that block that is not an edge of the grid (the
// edge cells hold all that lies beyond the edge).
inline bool beyondReach(const PelletGrid& grid, Vector2 at, int32_t left, int32_t right, int32_t bottom,
                        int32_t top, double room, float distance) {
    double outside = std::numeric_limits<double>::infinity();
    if (left > 0) outside = std::min(outside, at.x - (grid.originX + left * grid.cellSize));
    if (right < grid.columns - 1) outside = std::min(outside, grid.originX + (right + 1) * grid.cellSize - at.x);
    if (bottom > 0) outside = std::min(outside, at.y - (grid.originY + bottom * grid.cellSize));
    if (top < grid.rows - 1) outside = std::min(outside, grid.originY + (top + 1) * grid.cellSize - at.y);
    return (outside - room) * (1 - search_margins::gridSideShrink) > distance;
}

// The search ring by ring: the cells around the place's cell, nearest rings
// first, until every pellet not yet seen is provably farther than the best.
NearestPellet ringSearch(const PelletGrid& grid, Vector2 at, int32_t cx, int32_t cy, double room) {
    NearestPellet best = {0, std::numeric_limits<float>::infinity()};
    // A pellet whose square exceeds the best one's by more than a factor
    // (1 + ringPassOver) needs no root (search_margins.h).
    double passOver = std::numeric_limits<double>::infinity();

    const auto visit = [&](int32_t column, int32_t row) {
        const std::size_t cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns) +
                                 static_cast<std::size_t>(column);
        const int32_t end = grid.cellStart[cell + 1];
        for (int32_t k = grid.cellStart[cell]; k < end; ++k) {
            const std::size_t slot = static_cast<std::size_t>(k);
            const double square = pelletSquare(at, {grid.x[slot], grid.y[slot]});  // NaN once eaten
            if (!(square <= passOver)) continue;
            const float d = static_cast<float>(std::sqrt(square));
            const std::size_t i = static_cast<std::size_t>(grid.pellets[slot]);
            if (search_margins::winsOver(d, i, best)) {
                if (d < best.distance)
                    passOver = square >= search_margins::ringSmallestSquare && square <= search_margins::ringLargestSquare
                                   ? square * (1 + search_margins::ringPassOver)
                                   : std::numeric_limits<double>::infinity();
                best = {i, d};
            }
        }
    };
    // Rings of cells around the place's cell, nearest first.
    for (int32_t r = 0;; ++r) {
        const int32_t left = cx - r;
        const int32_t right = cx + r;
        const int32_t bottom = cy - r;
        const int32_t top = cy + r;
        for (int32_t row = std::max(bottom, 0); row <= std::min(top, grid.rows - 1); ++row) {
            if (row == bottom || row == top) {
                for (int32_t column = std::max(left, 0); column <= std::min(right, grid.columns - 1); ++column)
                    visit(column, row);
            } else {
                if (left >= 0) visit(left, row);
                if (right < grid.columns) visit(right, row);
            }
        }
        if (left <= 0 && bottom <= 0 && right >= grid.columns - 1 && top >= grid.rows - 1) break;  // every cell seen
        if (beyondReach(grid, at, left, right, bottom, top, room, best.distance)) break;
    }
    return best;
}

// The nearest pellet among the candidates of the 3 x 3 cells around cell
// (cx, cy): the slots whose float square is at most `limit`, each put through
// the rule itself.
NearestPellet candidatesInBlock(const PelletGrid& grid, Vector2 at, int32_t cx, int32_t cy, float limit) {
    NearestPellet best = {0, std::numeric_limits<float>::infinity()};
    const int32_t* run = grid.blockRuns.data() + grid.blockOf(cx, cy);
    for (int32_t r = 0; r < 3; ++r, run += grid.runStride()) {
        for (int32_t k = run[0]; k < run[1]; ++k) {
            const std::size_t slot = static_cast<std::size_t>(k);
            const float dx = at.x - grid.x[slot];
            const float dy = at.y - grid.y[slot];
            if (!(dx * dx + dy * dy <= limit)) continue;  // as the vectors estimate it; NaN once eaten
            const float d = pelletDistance(at, {grid.x[slot], grid.y[slot]});
            const std::size_t i = static_cast<std::size_t>(grid.pellets[slot]);
            if (search_margins::winsOver(d, i, best)) best = {i, d};
        }
    }
    return best;
}

// What the pass over a place's 3 x 3 cells found: the slot of the only
// candidate, or `several` (candidates at most `limit`), or `untrusted`.
struct BlockPass {
    static constexpr int32_t several = -1;
    static constexpr int32_t untrusted = -2;
    int32_t slot;
    float limit;
};

// The pass over the 3 x 3 cells around a place (three runs of slots, one per
// row, some empty, from `run` on), V slots at a time. The float squares find
// the smallest, m, and the candidates: as in the vector scans of all pellets,
// every pellet of the smallest distance has a square within
// m (1 + candidateSlack) of it (search_margins.h), and the candidates go
// through the rule itself. Each lane keeps its smallest square, that square's
// slot and its second smallest, which tells whether the smallest is the only
// candidate (nearly always). Untrusted when m lies out of the range where
// that bound holds.
template <int V>
ZELVANE_INLINE BlockPass passOverBlock(const PelletGrid& grid, Vector2 at, const int32_t* run) {
    typedef typename simd::Lanes<V>::Float Float;
    typedef typename simd::Lanes<V>::Int Int;
    Int lane;
    for (int i = 0; i < V; ++i) lane[i] = i;
    const Float ax = Float{} + at.x;
    const Float ay = Float{} + at.y;
    const Float infinity = Float{} + std::numeric_limits<float>::infinity();
    const float* const xs = grid.x.data();
    const float* const ys = grid.y.data();
    // Two sets of lanes, for the first and the second V slots of the runs,
    // so that their comparisons do not wait on each other.
    struct Smallest {
        Float square;
        Float second;
        Int slot;
    };
    Smallest first = {infinity, infinity, Int{}};
    Smallest next = first;
    const auto take = [&](Smallest& into, int32_t k, Int slot, Int end) {
        const Float dx = ax - simd::load<Float>(xs + k);
        const Float dy = ay - simd::load<Float>(ys + k);
        // +infinity past the run; NaN once eaten, which no comparison takes.
        const Float s = slot < end ? dx * dx + dy * dy : infinity;
        const auto nearer = s < into.square;
        const Float larger = nearer ? into.square : s;
        into.second = larger < into.second ? larger : into.second;
        into.slot = nearer ? slot : into.slot;
        into.square = nearer ? s : into.square;
    };
    // The runs hold some six slots, seldom more than 2 V: the first 2 V slots
    // of each are read whatever its length (the padding keeps them within the
    // arrays), so that the branches do not depend on it.
    const std::size_t rowStride = grid.runStride();
    for (int r = 0; r < 3; ++r, run += rowStride) {
        const int32_t begin = run[0];
        const int32_t runEnd = run[1];
        const Int end = Int{} + runEnd;
        const Int slot = lane + begin;
        take(first, begin, slot, end);
        take(next, begin + V, slot + V, end);
        for (int32_t k = begin + 2 * V; k < runEnd; k += V) take(first, k, lane + k, end);
    }
    // Neither holds NaN.
    const auto nearer = next.square < first.square;
    const Float smallest = nearer ? next.square : first.square;
    const Int slotOfSmallest = nearer ? next.slot : first.slot;
    const Float larger = nearer ? first.square : next.square;
    Float second = first.second < next.second ? first.second : next.second;
    second = larger < second ? larger : second;

    const float m = simd::smallestLane(smallest);
    if (!(m >= search_margins::smallestTrustedSquare && m <= search_margins::largestTrustedSquare))
        return {BlockPass::untrusted, 0};
    const float limit = m * (1.0f + search_margins::candidateSlack);
    const Float limits = Float{} + limit;
    const unsigned candidates = simd::laneBits(smallest <= limits);
    if ((candidates & (candidates - 1)) == 0 && simd::laneBits(second <= limits) == 0)
        return {slotOfSmallest[__builtin_ctz(candidates)], limit};
    return {BlockPass::several, limit};
}

// The nearest pellet from `at`, in cell (cx, cy), when the pass over its
// 3 x 3 cells found no single candidate nearer than a cell's width: the
// candidates through the rule, then the proof that nothing outside the cells
// is nearer, or the search ring by ring.
NearestPellet nearestBeyondPass(const PelletGrid& grid, Vector2 at, int32_t cx, int32_t cy, BlockPass pass,
                                NearestPellet best) {
    const double room = roundingRoom(grid, at);
    if (pass.slot != BlockPass::untrusted) {
        if (pass.slot == BlockPass::several) best = candidatesInBlock(grid, at, cx, cy, pass.limit);
        const int32_t left = std::max(cx - 1, 0);
        const int32_t right = std::min(cx + 1, grid.columns - 1);
        const int32_t bottom = std::max(cy - 1, 0);
        const int32_t top = std::min(cy + 1, grid.rows - 1);
        if (beyondReach(grid, at, left, right, bottom, top, room, best.distance) ||
            (left == 0 && bottom == 0 && right == grid.columns - 1 && top == grid.rows - 1))
            return best;
    }
    // Farther, or out of the range where the squares' bound holds.
    return ringSearch(grid, at, cx, cy, room);
}

// The nearest pellets from the `count` places x, y through the grid, V slots
// at a time; false when a place is not finite. Nearly always the nearest
// pellet lies in the 3 x 3 cells around the place. The places go through the
// search in batches, a step of it at a time for the whole batch (the cells,
// the passes over the cells, the answers), so that the processor works on
// several places at once instead of waiting on each one's chain of steps.
template <int V>
ZELVANE_INLINE bool nearestAround(const PelletGrid& grid, const float* x, const float* y, std::size_t count,
                                  NearestPellet* nearest) {
    constexpr std::size_t batch = 32;
    int32_t cx[batch];
    int32_t cy[batch];
    BlockPass pass[batch];
    for (std::size_t from = 0; from < count; from += batch) {
        const std::size_t n = std::min(batch, count - from);
        const float* const bx = x + from;
        const float* const by = y + from;
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(bx[i]) || !std::isfinite(by[i])) return false;
            cx[i] = cellAlong(bx[i], grid.originX, grid.inverseCell, grid.columns);
            cy[i] = cellAlong(by[i], grid.originY, grid.inverseCell, grid.rows);
        }
        for (std::size_t i = 0; i < n; ++i)
            pass[i] = passOverBlock<V>(grid, {bx[i], by[i]}, grid.blockRuns.data() + grid.blockOf(cx[i], cy[i]));
        for (std::size_t i = 0; i < n; ++i) {
            const Vector2 at = {bx[i], by[i]};
            NearestPellet best = {0, std::numeric_limits<float>::infinity()};
            if (pass[i].slot >= 0) {
                const std::size_t slot = static_cast<std::size_t>(pass[i].slot);
                best = {static_cast<std::size_t>(grid.pellets[slot]), pelletDistance(at, {grid.x[slot], grid.y[slot]})};
                // Every side of the 3 x 3 cells that is not an edge of the
                // grid lies a whole cell or more from the place, the place's
                // own cell being between (up to the roundings of its cell,
                // which the room covers): a pellet nearer than a cell's width
                // is the nearest of all.
                if ((grid.cellSize - roundingRoom(grid, at)) * (1 - search_margins::gridSideShrink) > best.distance) {
                    nearest[from + i] = best;
                    continue;
                }
            }
            nearest[from + i] = nearestBeyondPass(grid, at, cx[i], cy[i], pass[i], best);
        }
    }
    return true;
}

// Pellets of any width of vector (AVX-512 too) take the 8-float form: the
// runs are a handful of slots.
bool nearestAroundPortable(const PelletGrid& grid, const float* x, const float* y, std::size_t count,
                           NearestPellet* nearest) {
    return nearestAround<4>(grid, x, y, count, nearest);
}

ZELVANE_TARGET_AVX2 bool nearestAroundAvx2(const PelletGrid& grid, const float* x, const float* y, std::size_t count,
                                           NearestPellet* nearest) {
    return nearestAround<8>(grid, x, y, count, nearest);
}

}  // namespace

bool gridNearestPellets(const PelletGrid& grid, const float* x, const float* y, std::size_t count, SimdLevel level,
                        NearestPellet* nearest) {
    return level == SimdLevel::Portable ? nearestAroundPortable(grid, x, y, count, nearest)
                                        : nearestAroundAvx2(grid, x, y, count, nearest);
}

bool gridNearestPellet(const PelletGrid& grid, Vector2 at, SimdLevel level, NearestPellet& nearest) {
    return gridNearestPellets(grid, &at.x, &at.y, 1, level, &nearest);
}

bool gridFirstTouchedPellet(const PelletGrid& grid, const float* radius, float maxRadius, std::size_t count, Vector2 p1,
                            Vector2 p2, std::size_t& first) {
    if (!std::isfinite(p1.x) || !std::isfinite(p1.y) || !std::isfinite(p2.x) || !std::isfinite(p2.y)) return false;
    // A touched pellet's centre lies within its radius of the segment.
    const double reach = maxRadius + roundingRoom(grid, p1);
    const int32_t left = cellAlong(std::min(p1.x, p2.x) - reach, grid.originX, grid.inverseCell, grid.columns);
    const int32_t right = cellAlong(std::max(p1.x, p2.x) + reach, grid.originX, grid.inverseCell, grid.columns);
    const int32_t bottom = cellAlong(std::min(p1.y, p2.y) - reach, grid.originY, grid.inverseCell, grid.rows);
    const int32_t top = cellAlong(std::max(p1.y, p2.y) + reach, grid.originY, grid.inverseCell, grid.rows);
    std::size_t best = count;
    for (int32_t row = bottom; row <= top; ++row) {
        for (int32_t column = left; column <= right; ++column) {
            const std::size_t cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns) +
                                     static_cast<std::size_t>(column);
            for (int32_t k = grid.cellStart[cell]; k < grid.cellStart[cell + 1]; ++k) {
                const std::size_t slot = static_cast<std::size_t>(k);
                const std::size_t i = static_cast<std::size_t>(grid.pellets[slot]);
                if (i >= best) break;  // ascending within the cell
                // An eaten pellet's x is NaN: it never touches.
                if (checkCollisionCircleLine({grid.x[slot], grid.y[slot]}, radius[i], p1, p2)) {
                    best = i;
                    break;
                }
            }
        }
    }
    first = best;
    return true;
}
