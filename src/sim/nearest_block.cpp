#include "sim/nearest_block.h"

#include <cassert>
#include <limits>

#include "base/simd.h"

namespace {

// W places against every pellet, in two passes (see nearestKernel in
// pellet_columns.cpp for why the float squares find the candidates):
//   1. the float squares, kept, and the smallest m of each place;
//   2. per place, how many pellets have a square within m (1 + 2^-18), and
//      the last of them.
// A place with exactly one candidate has its answer; any other (several
// candidates, or a smallest square out of the range where the bound holds)
// takes the search of one place, which is rare.
template <int W>
ZELVANE_INLINE void nearestForPlaces(PelletColumns& columns, const float* x, const float* y, std::size_t places,
                                     NearestPellet* nearest, SimdLevel level) {
    typedef typename simd::Lanes<W>::Float Float;
    typedef typename simd::Lanes<W>::Int Int;
    const float* const xs = columns.x.data();
    const float* const ys = columns.y.data();
    float* const squares = columns.placeSquares.data();  // W per pellet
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
        simd::store(squares + i * W, s0);
        even = s0 < even ? s0 : even;
        const Float dx1 = ax - xs[i + 1];
        const Float dy1 = ay - ys[i + 1];
        const Float s1 = dx1 * dx1 + dy1 * dy1;
        simd::store(squares + (i + 1) * W, s1);
        odd = s1 < odd ? s1 : odd;
    }
    if (i < count) {
        const Float dx = ax - xs[i];
        const Float dy = ay - ys[i];
        const Float s = dx * dx + dy * dy;
        simd::store(squares + i * W, s);
        even = s < even ? s : even;
    }
    const Float smallest = odd < even ? odd : even;
    const Float limit = smallest * (1.0f + 0x1p-18f);

    Int last = {};
    Int hits = {};
    for (std::size_t j = 0; j < count; ++j) {
        const Int close = simd::load<Float>(squares + j * W) <= limit;
        last = close ? Int{} + static_cast<int32_t>(j) : last;
        hits -= close;
    }

    for (std::size_t lane = 0; lane < places; ++lane) {
        const float m = smallest[lane];
        const Vector2 at = {x[lane], y[lane]};
        if (hits[lane] == 1 && m >= 0x1p-100f && m <= 0x1p100f) {
            const std::size_t index = static_cast<std::size_t>(last[lane]);
            nearest[lane] = {index, pelletDistance(at, {xs[index], ys[index]})};
        } else {
            nearest[lane] = nearestUneatenPellet(columns, at, level);
        }
    }
}

void placesPortable(PelletColumns& columns, const float* x, const float* y, std::size_t places, NearestPellet* nearest) {
    nearestForPlaces<4>(columns, x, y, places, nearest, SimdLevel::Portable);
}

ZELVANE_TARGET_AVX2 void placesAvx2(PelletColumns& columns, const float* x, const float* y, std::size_t places,
                                    NearestPellet* nearest) {
    nearestForPlaces<8>(columns, x, y, places, nearest, SimdLevel::Avx2);
}

ZELVANE_TARGET_AVX512 void placesAvx512(PelletColumns& columns, const float* x, const float* y, std::size_t places,
                                        NearestPellet* nearest) {
    nearestForPlaces<16>(columns, x, y, places, nearest, SimdLevel::Avx512);
}

}  // namespace

void nearestUneatenPellets(PelletColumns& columns, const float* x, const float* y, std::size_t count,
                           NearestPellet* nearest, SimdLevel level) {
    assert(level <= supportedSimdLevel());
    if (columns.grid.active) {  // a few cells around each place, rather than every pellet for all at once
        for (std::size_t i = 0; i < count; ++i) nearest[i] = nearestUneatenPellet(columns, {x[i], y[i]}, level);
        return;
    }
    const std::size_t width = level == SimdLevel::Avx512 ? 16 : level == SimdLevel::Avx2 ? 8 : 4;
    columns.placeSquares.resize(columns.count * width);  // the same size every step
    std::size_t first = 0;
    // Whole vectors, and a last one at least half full; fewer places are
    // searched one at a time.
    for (; first < count && count - first >= width / 2; first += width) {
        const std::size_t places = count - first < width ? count - first : width;
        switch (level) {
            case SimdLevel::Avx512: placesAvx512(columns, x + first, y + first, places, nearest + first); break;
            case SimdLevel::Avx2: placesAvx2(columns, x + first, y + first, places, nearest + first); break;
            case SimdLevel::Portable: placesPortable(columns, x + first, y + first, places, nearest + first); break;
        }
    }
    for (; first < count; ++first) nearest[first] = nearestUneatenPellet(columns, {x[first], y[first]}, level);
}
