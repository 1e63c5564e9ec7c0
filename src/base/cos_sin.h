#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/geometry.h"
#include "base/simd_level.h"

// The cosine and sine of an angle as the simulation takes them: of the float
// widened to double, in double precision, rounded to float.
inline Vector2 cosSinOf(float angle) {
    return {static_cast<float>(std::cos(static_cast<double>(angle))),
            static_cast<float>(std::sin(static_cast<double>(angle)))};
}

// cosSinOf for angles[0..count) into cosines and sines, many at once on the
// vector path of `level` (at most the supported one), with the same bits.
// The vector form is exact in the way the tanh is (see cos_sin.cpp): it
// settles a lane when its double result, within its error bound, rounds to
// one float, and leaves the few others (and angles beyond +-400) to the C
// library.
void cosSinArray(SimdLevel level, const float* angles, float* cosines, float* sines, std::size_t count);

// cosSinOf of one angle, remembered, for an angle that often repeats (an
// animal's heading while it does not turn) or that was worked out ahead with
// the others of a step. Looked up by the angle's bits, so a stale memo costs
// only the recomputation.
struct CosSinMemo {
    bool valid = false;
    uint32_t angleBits = 0;
    Vector2 value = {0, 0};
};

inline uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// cosSinOf(angle), from the memo when it holds this angle, else computed and
// kept in it.
inline Vector2 cosSinOf(float angle, CosSinMemo& memo) {
    const uint32_t bits = floatBits(angle);
    if (!memo.valid || memo.angleBits != bits) memo = {true, bits, cosSinOf(angle)};
    return memo.value;
}
