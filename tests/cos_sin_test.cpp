// The vector cosine and sine against the C library's, bit for bit. The
// exhaustive check over every float of |x| <= 400 is cos_sin_exhaustive
// (CTest label "exhaustive"); this is its sample, in every vector path.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/cos_sin.h"
#include "test_support.h"

namespace {

float floatOf(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

void expectLikeTheLibrary(const std::vector<float>& angles) {
    std::vector<float> cosines(angles.size()), sines(angles.size());
    atEveryLevel([&](SimdLevel level) {
        cosSinArray(level, angles.data(), cosines.data(), sines.data(), angles.size());
        int mismatches = 0;
        for (std::size_t i = 0; i < angles.size() && mismatches < 5; ++i) {
            const Vector2 expected = cosSinOf(angles[i]);
            if (sameBits(cosines[i], expected.x) && sameBits(sines[i], expected.y)) continue;
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << "angle " << angles[i] << ": " << cosines[i] << ", " << sines[i]
                          << " instead of " << expected.x << ", " << expected.y;
        }
    });
}

}  // namespace

TEST(CosSin, SpecialAngles) {
    const float inf = std::numeric_limits<float>::infinity();
    const float pi = 3.14159265f;
    expectLikeTheLibrary({0.0f, -0.0f, floatOf(1), floatOf(0x80000001), 1e-30f, 0x1p-12f, 0.5f,
                          pi / 2, pi, -pi, 3.14159274f, -3.14159274f, 2 * pi, 100.0f * pi / 2,  // near quadrant edges
                          359.99f, 360.0f, 399.99997f, 400.0f, -400.0f,                         // the edge of the fast range
                          400.00003f, -512.0f, 1e6f, 3e38f, inf, -inf,                           // beyond it
                          std::numeric_limits<float>::quiet_NaN(), floatOf(0x7f800001)});
}

TEST(CosSin, EveryThousandthFloatUpTo400) {
    std::vector<float> angles;
    for (uint32_t bits = 0; bits <= 0x43c80000u; bits += 997) {
        angles.push_back(floatOf(bits));
        angles.push_back(-floatOf(bits));
    }
    expectLikeTheLibrary(angles);
}

TEST(CosSin, MemoHoldsOneAngle) {
    CosSinMemo memo;
    const Vector2 first = cosSinOf(1.25f, memo);
    EXPECT_TRUE(sameBits(first.x, cosSinOf(1.25f).x) && sameBits(first.y, cosSinOf(1.25f).y));
    // A memo holding another angle, or wrong values for it, is only looked
    // up by the angle: the value asked for is the angle's own.
    memo.value = {7.0f, 7.0f};
    const Vector2 other = cosSinOf(2.5f, memo);
    EXPECT_TRUE(sameBits(other.x, cosSinOf(2.5f).x) && sameBits(other.y, cosSinOf(2.5f).y));
    // -0 and +0 are two angles (their sines differ in sign).
    cosSinOf(0.0f, memo);
    EXPECT_TRUE(sameBits(cosSinOf(-0.0f, memo).y, -0.0f));
}
