#include "fast/pellet_index.h"

#include <cassert>
#include <cmath>

#include "fast/search_margins.h"

void loadPelletIndex(PelletIndex& index, const std::vector<Food>& food, SimdLevel level, PelletSearchForm form) {
    assert(level <= supportedSimdLevel());
    ++index.loads;
    index.level = level;
    index.form = form;
    loadPelletColumns(index.columns, food);
    const bool grid = form == PelletSearchForm::Grid ||
                      (form == PelletSearchForm::ByCount && food.size() >= pelletGridThreshold);
    if (grid)
        buildPelletGrid(index.grid, index.columns.x.data(), index.columns.y.data(), index.columns.count, level);
    else
        index.grid.active = false;
}

void markEaten(PelletIndex& index, std::size_t pellet) {
    markEaten(index.columns, pellet);
    markPelletEaten(index.grid, pellet);
}

bool pelletIndexMatches(const PelletIndex& index, const std::vector<Food>& food) {
    return pelletColumnsMatch(index.columns, food);
}

namespace {

float* squaresFor(const PelletIndex& index, SearchScratch& scratch) {
    scratch.squares.resize(index.columns.x.size());  // the same size every step
    return scratch.squares.data();
}

}  // namespace

NearestPellet nearestPellet(const PelletIndex& index, Vector2 at, SearchScratch& scratch) {
    NearestPellet nearest;
    if (index.grid.active && gridNearestPellet(index.grid, at, index.level, nearest)) return nearest;
    return nearestInColumns(index.columns, at, index.level, squaresFor(index, scratch));
}

void nearestPellets(const PelletIndex& index, const float* x, const float* y, std::size_t count,
                    NearestPellet* nearest, SearchScratch& scratch) {
    if (index.grid.active) {  // a few cells around each place, rather than every pellet for all at once
        if (gridNearestPellets(index.grid, x, y, count, index.level, nearest)) return;
        for (std::size_t i = 0; i < count; ++i) nearest[i] = nearestPellet(index, {x[i], y[i]}, scratch);
        return;
    }
    nearestInColumns(index.columns, x, y, count, nearest, index.level, scratch.placeSquares,
                     squaresFor(index, scratch));
}

namespace {

// True when no uneaten pellet can touch the mouth, by the clearance (see
// search_margins.h for the bound and its margins).
bool outOfReach(const PelletIndex& index, const PelletClearance& clearance, Vector2 start, Vector2 end) {
    using namespace search_margins;
    if (clearance.load != index.loads) return false;  // the pellets were refilled since
    const Vector2 from = clearance.from;
    // Differences and squares of floats in double neither overflow nor lose
    // more than a rounding each.
    const double movedX = static_cast<double>(start.x) - from.x;
    const double movedY = static_cast<double>(start.y) - from.y;
    const double mouth = std::fabs(static_cast<double>(end.x) - start.x) + std::fabs(static_cast<double>(end.y) - start.y);
    const double magnitude = std::fabs(static_cast<double>(from.x)) + std::fabs(static_cast<double>(from.y)) +
                             std::fabs(static_cast<double>(start.x)) + std::fabs(static_cast<double>(start.y));
    // distance > (moved + mouth + maxRadius) widen + floor + magnitude
    // perMagnitude, as moved widen < room:
    const double room = static_cast<double>(clearance.distance) - (mouth + index.columns.maxRadius) * clearanceWiden -
                        clearanceFloor - magnitude * clearancePerMagnitude;
    return room > 0 && (movedX * movedX + movedY * movedY) * (clearanceWiden * clearanceWiden) < room * room;  // false for NaN
}

}  // namespace

std::size_t firstTouchedPellet(const PelletIndex& index, Vector2 mouthStart, Vector2 mouthEnd,
                               const PelletClearance* clearance) {
    if (clearance != nullptr && outOfReach(index, *clearance, mouthStart, mouthEnd)) return index.columns.count;
    std::size_t first;
    if (index.grid.active && gridFirstTouchedPellet(index.grid, index.columns.radius.data(), index.columns.maxRadius,
                                                    index.columns.count, mouthStart, mouthEnd, first))
        return first;
    return firstTouchedInColumns(index.columns, mouthStart, mouthEnd, index.level);
}
