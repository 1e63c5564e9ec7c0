#include "sim/pellet_columns.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/simd.h"


namespace {

constexpr std::size_t laneBlock = 16;  // the widest vector of floats
const float eatenX = std::numeric_limits<float>::quiet_NaN();

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void loadPelletColumns(PelletColumns& columns, const std::vector<Food>& food) {
    const std::size_t padded = (food.size() + laneBlock - 1) / laneBlock * laneBlock;
    ++columns.loads;
    columns.count = food.size();
    // Same size every step: no allocation after the first.
    columns.x.resize(padded);
    columns.y.resize(padded);
    columns.radius.resize(padded);
    columns.squares.resize(padded);
    float* const x = columns.x.data();
    float* const y = columns.y.data();
    float* const radius = columns.radius.data();
    for (std::size_t i = 0; i < food.size(); ++i) {
        const Food& pellet = food[i];
        x[i] = pellet.eaten ? eatenX : pellet.position.x;
        y[i] = pellet.position.y;
        radius[i] = pellet.radius;
    }
    for (std::size_t i = food.size(); i < padded; ++i) {
        x[i] = eatenX;
        y[i] = 0.0f;
        radius[i] = 0.0f;
    }
    // The largest radius (at least 0), four chains of maxima at once: one
    // chain through all pellets would take longer than the rest of the load.
    simd::Float4 largest = {};
    for (std::size_t i = 0; i < padded; i += 4) {
        const simd::Float4 r = simd::load<simd::Float4>(radius + i);
        largest = r > largest ? r : largest;
    }
    columns.maxRadius = std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
    buildPelletGrid(columns.grid, x, y, columns.count);
}

void markEaten(PelletColumns& columns, std::size_t index) {
    assert(index < columns.count);
    columns.x[index] = eatenX;
    markPelletEaten(columns.grid, index);
}

bool pelletColumnsMatch(const PelletColumns& columns, const std::vector<Food>& food) {
    if (columns.count != food.size() || columns.x.size() % laneBlock != 0 || columns.x.size() < food.size() ||
        columns.y.size() != columns.x.size() || columns.radius.size() != columns.x.size())
        return false;
    for (std::size_t i = 0; i < columns.x.size(); ++i) {
        if (i >= food.size()) {
            if (!std::isnan(columns.x[i])) return false;
            continue;
        }
        const Food& pellet = food[i];
        if (pellet.eaten != std::isnan(columns.x[i])) return false;
        if (!pellet.eaten && !sameBits(columns.x[i], pellet.position.x)) return false;
        if (!sameBits(columns.y[i], pellet.position.y) || !sameBits(columns.radius[i], pellet.radius)) return false;
    }
    return true;
}

NearestPellet nearestUneatenPellet(const std::vector<Food>& food, Vector2 at) {
    NearestPellet nearest = {0, std::numeric_limits<float>::infinity()};
    for (std::size_t i = 0; i < food.size(); ++i) {
        if (food[i].eaten) continue;
        const float d = pelletDistance(at, food[i].position);
        if (d <= nearest.distance) nearest = {i, d};  // among equal distances the later pellet wins
    }
    return nearest;
}

std::size_t firstTouchedPellet(const std::vector<Food>& food, Vector2 mouthStart, Vector2 mouthEnd) {
    for (std::size_t i = 0; i < food.size(); ++i)
        if (!food[i].eaten && checkCollisionCircleLine(food[i].position, food[i].radius, mouthStart, mouthEnd))
            return i;
    return food.size();
}

namespace {

using simd::Float8;

// Vectors of W columns; W is the register width of the level the kernels are
// built for, so that comparisons never exceed one register (GCC splits wider
// arithmetic cleanly, but wider comparisons lane by lane).
template <int W>
using Vec = simd::Lanes<W>;

// The nearest-pellet rule, exactly: the last pellet whose float distance
// (pelletDistance) is the smallest. Only pellets whose squared distance lies
// within a hair of the smallest can have that distance, and a float estimate
// of the squares finds them cheaply, W at a time:
//   - s = dx * dx + dy * dy in float, with the float differences of the rule,
//     is within 3 roundings of the exact square: s (1 +- 2^-23) for normal
//     floats, with no cancellation (both terms are >= 0);
//   - two pellets of equal float distance D have exact squares within a
//     factor (1 + 2^-22) of each other (D is within half a float spacing,
//     D 2^-24, of both roots);
// so every pellet of the smallest float distance has s <= m (1 + 2^-21), m
// the smallest s; the bound m (1 + 2^-18) keeps a wide margin. Those few
// candidates go through the rule itself in array order. Squares below 2^-100
// or above 2^100 (far from any real distance, or all pellets eaten) take the
// rule over all pellets.
template <int W>
ZELVANE_INLINE NearestPellet nearestKernel(PelletColumns& columns, Vector2 at) {
    typedef typename Vec<W>::Float Float;
    const std::size_t padded = columns.x.size();
    const float* const xs = columns.x.data();
    const float* const ys = columns.y.data();
    float* const squares = columns.squares.data();

    Float smallest = Float{} + std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < padded; i += W) {
        const Float dx = at.x - simd::load<Float>(xs + i);  // NaN for eaten pellets and padding
        const Float dy = at.y - simd::load<Float>(ys + i);
        const Float s = dx * dx + dy * dy;
        simd::store(squares + i, s);
        smallest = s < smallest ? s : smallest;  // NaN never wins
    }
    const float m = simd::smallestLane(smallest);

    NearestPellet nearest = {0, std::numeric_limits<float>::infinity()};
    if (!(m >= 0x1p-100f && m <= 0x1p100f)) {
        for (std::size_t i = 0; i < columns.count; ++i) {
            if (std::isnan(xs[i])) continue;
            const float d = pelletDistance(at, {xs[i], ys[i]});
            if (d <= nearest.distance) nearest = {i, d};
        }
        return nearest;
    }
    const Float limit = Float{} + m * (1.0f + 0x1p-18f);
    for (std::size_t i = 0; i < padded; i += W) {
        unsigned close = simd::laneBits(simd::load<Float>(squares + i) <= limit);
        for (; close != 0; close &= close - 1) {
            const std::size_t index = i + static_cast<std::size_t>(__builtin_ctz(close));
            const float d = pelletDistance(at, {xs[index], ys[index]});
            if (d <= nearest.distance) nearest = {index, d};
        }
    }
    return nearest;
}

// checkCollisionCircleLine for W pellets at once, operation for operation.
template <int W>
ZELVANE_INLINE std::size_t firstTouchedKernel(const PelletColumns& columns, Vector2 p1, Vector2 p2) {
    typedef typename Vec<W>::Float Float;
    typedef typename Vec<W>::Int Int;
    const Float zero = {};
    const Float one = zero + 1.0f;
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    const float len2 = dx * dx + dy * dy;
    for (std::size_t i = 0; i < columns.x.size(); i += W) {
        const Float cx = simd::load<Float>(&columns.x[i]);  // NaN when eaten: never touches
        const Float cy = simd::load<Float>(&columns.y[i]);
        const Float r = simd::load<Float>(&columns.radius[i]);
        Float t = zero;
        if (len2 > 0) t = ((cx - p1.x) * dx + (cy - p1.y) * dy) / len2;
        t = t < zero ? zero : t;
        t = t > one ? one : t;
        const Float qx = (p1.x + t * dx) - cx;
        const Float qy = (p1.y + t * dy) - cy;
        const unsigned touched = simd::laneBits(Int((qx * qx + qy * qy) <= r * r));
        if (touched != 0) return i + static_cast<std::size_t>(__builtin_ctz(touched));  // padding never touches
    }
    return columns.count;
}

NearestPellet nearestPortable(PelletColumns& columns, Vector2 at) { return nearestKernel<4>(columns, at); }
ZELVANE_TARGET_AVX2 NearestPellet nearestAvx2(PelletColumns& columns, Vector2 at) { return nearestKernel<8>(columns, at); }
ZELVANE_TARGET_AVX512 NearestPellet nearestAvx512(PelletColumns& columns, Vector2 at) { return nearestKernel<16>(columns, at); }

std::size_t touchedPortable(const PelletColumns& columns, Vector2 p1, Vector2 p2) {
    return firstTouchedKernel<4>(columns, p1, p2);
}
ZELVANE_TARGET_AVX2 std::size_t touchedAvx2(const PelletColumns& columns, Vector2 p1, Vector2 p2) {
    return firstTouchedKernel<8>(columns, p1, p2);
}

}  // namespace

NearestPellet nearestUneatenPellet(PelletColumns& columns, Vector2 at, SimdLevel level) {
    assert(level <= supportedSimdLevel());
    NearestPellet nearest;
    if (columns.grid.active && gridNearestPellet(columns.grid, at, nearest))
        return nearest;
    switch (level) {
        case SimdLevel::Avx512: return nearestAvx512(columns, at);
        case SimdLevel::Avx2: return nearestAvx2(columns, at);
        default: return nearestPortable(columns, at);
    }
}

namespace {

// True when no uneaten pellet can touch the mouth, by the clearance: a
// touched pellet's centre lies within its radius of the mouth, so within
// |start - from| + |end - start| + maxRadius of where the search stood, and
// every uneaten pellet lay at least `distance` from there. The mouth's length
// is bounded by |dx| + |dy|, and the test on the distance moved is taken
// squared, so no root is needed. The slack covers the float roundings of the
// distances and of the touch test (some 1e-7 of the coordinates) many times
// over.
bool outOfReach(const PelletColumns& columns, const PelletClearance& clearance, Vector2 start, Vector2 end) {
    if (clearance.columnsLoad != columns.loads) return false;  // the pellets were refilled since
    const Vector2 from = clearance.from;
    // Differences and squares of floats in double neither overflow nor lose
    // more than a rounding each.
    const double movedX = static_cast<double>(start.x) - from.x;
    const double movedY = static_cast<double>(start.y) - from.y;
    const double mouth = std::fabs(static_cast<double>(end.x) - start.x) + std::fabs(static_cast<double>(end.y) - start.y);
    const double magnitude = std::fabs(static_cast<double>(from.x)) + std::fabs(static_cast<double>(from.y)) +
                             std::fabs(static_cast<double>(start.x)) + std::fabs(static_cast<double>(start.y));
    constexpr double widen = 1.0 + 1e-4;
    // distance > (moved + mouth + maxRadius) widen + 1 + magnitude 1e-5, as
    // moved widen < room:
    const double room = static_cast<double>(clearance.distance) - (mouth + columns.maxRadius) * widen - 1.0 -
                        magnitude * 1e-5;
    return room > 0 && (movedX * movedX + movedY * movedY) * (widen * widen) < room * room;  // false for NaN
}

}  // namespace

std::size_t firstTouchedPellet(const PelletColumns& columns, Vector2 mouthStart, Vector2 mouthEnd,
                               const PelletClearance* clearance, SimdLevel level) {
    assert(level <= supportedSimdLevel());
    if (clearance != nullptr && outOfReach(columns, *clearance, mouthStart, mouthEnd)) return columns.count;
    std::size_t first;
    if (columns.grid.active && gridFirstTouchedPellet(columns.grid, columns.radius.data(), columns.maxRadius,
                                                      columns.count, mouthStart, mouthEnd, first))
        return first;
    return level >= SimdLevel::Avx2 ? touchedAvx2(columns, mouthStart, mouthEnd)
                                    : touchedPortable(columns, mouthStart, mouthEnd);
}
