#include "fast/pellet_columns.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/simd.h"
#include "fast/search_margins.h"

namespace {

constexpr std::size_t laneBlock = 16;  // the widest vector of floats
const float eatenX = std::numeric_limits<float>::quiet_NaN();

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void loadPelletColumns(PelletColumns& columns, const std::vector<Food>& food) {
    const std::size_t padded = (food.size() + laneBlock - 1) / laneBlock * laneBlock;
    columns.count = food.size();
    // Same size every step: no allocation after the first.
    columns.x.resize(padded);
    columns.y.resize(padded);
    columns.radius.resize(padded);
    float* const x = columns.x.data();
    float* const y = columns.y.data();
    float* const radius = columns.radius.data();
    for (std::size_t i = 0; i < food.size(); ++i) {
        const Food& pellet = food[i];
        x[i] = pellet.eaten ? eatenX : pellet.position.x;
        y[i] = pellet.position.y;
        // The radii seldom change. Left unwritten, their lines stay shared in
        // the caches of the step's threads, which read them; at eight threads,
        // rewriting them made this loop half as slow again.
        if (!sameBits(radius[i], pellet.radius)) radius[i] = pellet.radius;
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
}

void markEaten(PelletColumns& columns, std::size_t index) {
    assert(index < columns.count);
    columns.x[index] = eatenX;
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
        // An uneaten pellet whose x is NaN is held as an eaten one: neither
        // rule finds it either (no distance to it compares, it touches nothing).
        const bool bothNaN = std::isnan(columns.x[i]) && std::isnan(pellet.position.x);
        if (pellet.eaten ? !std::isnan(columns.x[i]) : !(sameBits(columns.x[i], pellet.position.x) || bothNaN))
            return false;
        if (!sameBits(columns.y[i], pellet.position.y) || !sameBits(columns.radius[i], pellet.radius)) return false;
    }
    return true;
}

namespace {

using search_margins::candidateSlack;
using search_margins::largestTrustedSquare;
using search_margins::smallestTrustedSquare;

// Vectors of W columns; W is the register width of the level the kernels are
// built for, so that comparisons never exceed one register (GCC splits wider
// arithmetic cleanly, but wider comparisons lane by lane).
template <int W>
using Vec = simd::Lanes<W>;

// The nearest-pellet rule over every pellet, in array order (for the places
// where the float squares cannot be trusted).
NearestPellet nearestByTheRule(const PelletColumns& columns, Vector2 at) {
    const float* const xs = columns.x.data();
    const float* const ys = columns.y.data();
    NearestPellet nearest = {0, std::numeric_limits<float>::infinity()};
    for (std::size_t i = 0; i < columns.count; ++i) {
        if (std::isnan(xs[i])) continue;
        const float d = pelletDistance(at, {xs[i], ys[i]});
        if (d <= nearest.distance) nearest = {i, d};  // the tie rule, in array order
    }
    return nearest;
}

// The nearest-pellet rule, exactly: the float squares, W at a time, find the
// smallest m; the pellets whose square lies within m (1 + candidateSlack)
// (search_margins.h) go through the rule itself in array order.
template <int W>
ZELVANE_INLINE NearestPellet nearestKernel(const PelletColumns& columns, Vector2 at, float* squares) {
    typedef typename Vec<W>::Float Float;
    const std::size_t padded = columns.x.size();
    const float* const xs = columns.x.data();
    const float* const ys = columns.y.data();

    Float smallest = Float{} + std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < padded; i += W) {
        const Float dx = at.x - simd::load<Float>(xs + i);  // NaN for eaten pellets and padding
        const Float dy = at.y - simd::load<Float>(ys + i);
        const Float s = dx * dx + dy * dy;
        simd::store(squares + i, s);
        smallest = s < smallest ? s : smallest;  // NaN never wins
    }
    const float m = simd::smallestLane(smallest);
    if (!(m >= smallestTrustedSquare && m <= largestTrustedSquare)) return nearestByTheRule(columns, at);

    NearestPellet nearest = {0, std::numeric_limits<float>::infinity()};
    const Float limit = Float{} + m * (1.0f + candidateSlack);
    for (std::size_t i = 0; i < padded; i += W) {
        unsigned close = simd::laneBits(simd::load<Float>(squares + i) <= limit);
        for (; close != 0; close &= close - 1) {
            const std::size_t index = i + static_cast<std::size_t>(__builtin_ctz(close));
            const float d = pelletDistance(at, {xs[index], ys[index]});
            if (d <= nearest.distance) nearest = {index, d};  // the tie rule, in array order
        }
    }
    return nearest;
}

// W places against every pellet, in two passes:
//   1. the float squares, kept, and the smallest m of each place;
//   2. per place, how many pellets have a square within m (1 +
//      candidateSlack), and the last of them (the tie rule).
// A place with exactly one candidate has its answer; any other (several
// candidates, or a smallest square out of the trusted range) takes the
// search of one place, which is rare.
template <int W>
ZELVANE_INLINE void nearestForPlaces(const PelletColumns& columns, const float* x, const float* y, std::size_t places,
                                     NearestPellet* nearest, float* placeSquares, float* squares) {
    typedef typename simd::Lanes<W>::Float Float;
    typedef typename simd::Lanes<W>::Int Int;
    const float* const xs = columns.x.data();
    const float* const ys = columns.y.data();
    const std::size_t count = columns.count;
    const Float ax = simd::load<Float>(x);
    const Float ay = simd::load<Float>(y);

    // Two chains of minima, for the even and the odd pellets.
    const Float infinity = Float{} + std::numeric_limits<float>::infinity();
    Float even = infinity;
    Float odd = infinity;
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const Float dx0 = ax - xs[i];  // NaN for eaten pellets: never the smallest
        const Float dy0 = ay - ys[i];
        const Float s0 = dx0 * dx0 + dy0 * dy0;
        simd::store(placeSquares + i * W, s0);
        even = s0 < even ? s0 : even;
        const Float dx1 = ax - xs[i + 1];
        const Float dy1 = ay - ys[i + 1];
        const Float s1 = dx1 * dx1 + dy1 * dy1;
        simd::store(placeSquares + (i + 1) * W, s1);
        odd = s1 < odd ? s1 : odd;
    }
    if (i < count) {
        const Float dx = ax - xs[i];
        const Float dy = ay - ys[i];
        const Float s = dx * dx + dy * dy;
        simd::store(placeSquares + i * W, s);
        even = s < even ? s : even;
    }
    const Float smallest = odd < even ? odd : even;
    const Float limit = smallest * (1.0f + candidateSlack);

    Int last = {};
    Int hits = {};
    for (std::size_t j = 0; j < count; ++j) {
        const Int close = simd::load<Float>(placeSquares + j * W) <= limit;
        last = close ? Int{} + static_cast<int32_t>(j) : last;  // the tie rule: the last candidate
        hits -= close;
    }

    for (std::size_t lane = 0; lane < places; ++lane) {
        const float m = smallest[lane];
        const Vector2 at = {x[lane], y[lane]};
        if (hits[lane] == 1 && m >= smallestTrustedSquare && m <= largestTrustedSquare) {
            const std::size_t index = static_cast<std::size_t>(last[lane]);
            nearest[lane] = {index, pelletDistance(at, {xs[index], ys[index]})};
        } else {
            nearest[lane] = nearestKernel<W>(columns, at, squares);
        }
    }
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

NearestPellet nearestPortable(const PelletColumns& columns, Vector2 at, float* squares) {
    return nearestKernel<4>(columns, at, squares);
}
ZELVANE_TARGET_AVX2 NearestPellet nearestAvx2(const PelletColumns& columns, Vector2 at, float* squares) {
    return nearestKernel<8>(columns, at, squares);
}
ZELVANE_TARGET_AVX512 NearestPellet nearestAvx512(const PelletColumns& columns, Vector2 at, float* squares) {
    return nearestKernel<16>(columns, at, squares);
}

void placesPortable(const PelletColumns& columns, const float* x, const float* y, std::size_t places,
                    NearestPellet* nearest, float* placeSquares, float* squares) {
    nearestForPlaces<4>(columns, x, y, places, nearest, placeSquares, squares);
}
ZELVANE_TARGET_AVX2 void placesAvx2(const PelletColumns& columns, const float* x, const float* y, std::size_t places,
                                    NearestPellet* nearest, float* placeSquares, float* squares) {
    nearestForPlaces<8>(columns, x, y, places, nearest, placeSquares, squares);
}
ZELVANE_TARGET_AVX512 void placesAvx512(const PelletColumns& columns, const float* x, const float* y,
                                        std::size_t places, NearestPellet* nearest, float* placeSquares,
                                        float* squares) {
    nearestForPlaces<16>(columns, x, y, places, nearest, placeSquares, squares);
}

std::size_t touchedPortable(const PelletColumns& columns, Vector2 p1, Vector2 p2) {
    return firstTouchedKernel<4>(columns, p1, p2);
}
ZELVANE_TARGET_AVX2 std::size_t touchedAvx2(const PelletColumns& columns, Vector2 p1, Vector2 p2) {
    return firstTouchedKernel<8>(columns, p1, p2);
}

}  // namespace

NearestPellet nearestInColumns(const PelletColumns& columns, Vector2 at, SimdLevel level, float* squares) {
    assert(level <= supportedSimdLevel());
    switch (level) {
        case SimdLevel::Avx512: return nearestAvx512(columns, at, squares);
        case SimdLevel::Avx2: return nearestAvx2(columns, at, squares);
        default: return nearestPortable(columns, at, squares);
    }
}

void nearestInColumns(const PelletColumns& columns, const float* x, const float* y, std::size_t count,
                      NearestPellet* nearest, SimdLevel level, std::vector<float>& placeSquares, float* squares) {
    assert(level <= supportedSimdLevel());
    const std::size_t width = level == SimdLevel::Avx512 ? 16 : level == SimdLevel::Avx2 ? 8 : 4;
    placeSquares.resize(columns.count * width);  // the same size every step
    std::size_t first = 0;
    // Whole vectors, and a last one at least half full; fewer places are
    // searched one at a time.
    for (; first < count && count - first >= width / 2; first += width) {
        const std::size_t places = count - first < width ? count - first : width;
        switch (level) {
            case SimdLevel::Avx512:
                placesAvx512(columns, x + first, y + first, places, nearest + first, placeSquares.data(), squares);
                break;
            case SimdLevel::Avx2:
                placesAvx2(columns, x + first, y + first, places, nearest + first, placeSquares.data(), squares);
                break;
            case SimdLevel::Portable:
                placesPortable(columns, x + first, y + first, places, nearest + first, placeSquares.data(), squares);
                break;
        }
    }
    for (; first < count; ++first) nearest[first] = nearestInColumns(columns, {x[first], y[first]}, level, squares);
}

std::size_t firstTouchedInColumns(const PelletColumns& columns, Vector2 p1, Vector2 p2, SimdLevel level) {
    assert(level <= supportedSimdLevel());
    return level >= SimdLevel::Avx2 ? touchedAvx2(columns, p1, p2) : touchedPortable(columns, p1, p2);
}
