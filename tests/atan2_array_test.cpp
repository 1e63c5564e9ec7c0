// The vector atan2 against the C library's, bit for bit. The exhaustive
// check of every y against x = -1 (every quotient the method reduces) is
// atan2_exhaustive (CTest label "exhaustive"); this is its sample, in every
// vector path, with the pairs the library settles by special cases and the
// edges of the method's reductions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "base/atan2_array.h"
#include "test_support.h"

namespace {

float floatOf(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

void expectLikeTheLibrary(const std::vector<std::pair<float, float>>& pairs) {
    std::vector<float> y, x;
    for (const auto& [yi, xi] : pairs) {
        y.push_back(yi);
        x.push_back(xi);
    }
    std::vector<float> out(pairs.size());
    atEveryLevel([&](SimdLevel level) {
        // Also every count up to a few vectors, for the partial last vector.
        for (std::size_t count : {pairs.size(), std::size_t{1}, std::size_t{7}, std::size_t{13}}) {
            if (count > pairs.size()) continue;
            atan2Array(level, y.data(), x.data(), out.data(), count);
            int mismatches = 0;
            for (std::size_t i = 0; i < count && mismatches < 5; ++i) {
                const float expected = std::atan2(y[i], x[i]);
                if (sameBits(out[i], expected) || (std::isnan(out[i]) && std::isnan(expected))) continue;
                ++mismatches;
                ADD_FAILURE() << std::hexfloat << "atan2(" << y[i] << ", " << x[i] << ") gave " << out[i]
                              << " instead of " << expected;
            }
        }
    });
}

}  // namespace

TEST(Atan2Array, SpecialPairsAndTheEdgesOfEachReduction) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::pair<float, float>> pairs = {
        {0.0f, 5.0f},  {-0.0f, 5.0f}, {0.0f, -5.0f}, {-0.0f, -5.0f}, {0.0f, 0.0f}, {-0.0f, -0.0f},
        {3.0f, 0.0f},  {-3.0f, -0.0f}, {inf, 2.0f}, {-inf, 2.0f}, {2.0f, inf}, {2.0f, -inf}, {-2.0f, -inf},
        {inf, inf},    {-inf, -inf},  {nan, 1.5f},  {1.5f, nan}, {0.75f, 1.0f}, {-0.75f, 1.0f},
        {floatOf(1), 3.0f}, {floatOf(0x80000001), -3.0f}, {5.0f, floatOf(1)},
        {0x1p61f, 1.0f}, {0x1p60f, 1.0f}, {0x1p-61f, -1.0f}, {0x1p-60f, -1.0f}, {0x1p-61f, 1.0f},
        {1e30f, 1e-30f}, {-1e-30f, -1e30f}, {3e38f, 2e-38f}, {2e-38f, 3e38f},
    };
    // Quotients t = |y| at the bits where the method changes its reduction
    // (x = -1 divides exactly), a float on each side, for both signs of y.
    for (uint32_t edge : {0x31000000u, 0x3ee00000u, 0x3f300000u, 0x3f980000u, 0x401c0000u, 0x4c000000u}) {
        for (uint32_t bits : {edge - 1, edge, edge + 1}) {
            pairs.push_back({floatOf(bits), -1.0f});
            pairs.push_back({-floatOf(bits), -1.0f});
            pairs.push_back({floatOf(bits), 2.0f});
        }
    }
    expectLikeTheLibrary(pairs);
}

TEST(Atan2Array, RandomBitsAndWorldSizedOffsets) {
    std::mt19937 random(20261216);
    std::uniform_real_distribution<float> offset(-1500.0f, 1500.0f);
    std::vector<std::pair<float, float>> pairs;
    for (int i = 0; i < 200000; ++i) pairs.push_back({floatOf(random()), floatOf(random())});
    for (int i = 0; i < 200000; ++i) pairs.push_back({offset(random), offset(random)});
    for (int i = 0; i < 20000; ++i) pairs.push_back({std::round(offset(random)), std::round(offset(random))});
    expectLikeTheLibrary(pairs);
}

TEST(Atan2Array, ThisLibraryIsTheOneTheVectorFormRepeats) {
    // The fast step takes its bearings from atan2Array only where this says
    // yes: on our machines it must, or the fast step loses the speed.
    EXPECT_TRUE(atan2ArrayMatchesLibrary());
}
