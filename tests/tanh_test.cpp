#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/simd_level.h"
#include "network/tanh_exact.h"
#include "test_support.h"

namespace {

uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Every value of `inputs` through every vector path, against tanhl bit for
// bit. Returns the number of mismatches and reports the first few.
int countMismatches(const std::vector<float>& inputs) {
    std::vector<float> expected(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) expected[i] = tanhExactReference(inputs[i]);
    std::vector<float> got(inputs.size());
    int mismatches = 0;
    for (SimdLevel level : supportedLevels()) {
        tanhExactArray(level, inputs.data(), got.data(), inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (bitsOf(got[i]) == bitsOf(expected[i])) continue;
            if (++mismatches <= 5)
                ADD_FAILURE() << simdLevelName(level) << ": tanh(" << std::hexfloat << inputs[i] << ") gave "
                              << got[i] << ", tanhl rounds to " << expected[i];
        }
    }
    return mismatches;
}

}  // namespace

// The exhaustive check over all 2^32 floats is tanh_exhaustive (CTest label
// "exhaustive"); this is its dense sample, in every vector path.
TEST(TanhExact, SpecialValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> inputs = {
        0.0f, -0.0f,                                              // the sign of zero is kept
        floatOf(1), floatOf(0x80000001), floatOf(0x007fffff),     // subnormals: tanh(x) rounds to x
        std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
        0x1p-12f, 0x1p-11f, 1e-4f, 0.1f, 0.5f, 1.0f, -1.0f,
        9.0f, 9.01f, 9.02f, 9.1f, 10.0f, 20.0f, -9.01f,           // around saturation at 1
        std::numeric_limits<float>::max(), inf, -inf,
        std::numeric_limits<float>::quiet_NaN(), floatOf(0xffc00001), floatOf(0x7f800001)};  // NaNs, one signalling
    EXPECT_EQ(countMismatches(inputs), 0);
}

TEST(TanhExact, DenseSampleOfAllFloats) {
    // A prime stride through all bit patterns (both signs, NaNs and
    // infinities included), then every float in stretches where the result
    // changes fastest or comes closest to rounding ties: tiny, around 0.5
    // and 1, and the last floats below saturation.
    std::vector<float> inputs;
    for (uint64_t bits = 0; bits < (1ull << 32); bits += 2039) inputs.push_back(floatOf(static_cast<uint32_t>(bits)));
    const float starts[] = {0x1p-13f, 0.49f, 0.99f, 9.0f};
    for (float start : starts) {
        for (uint32_t b = bitsOf(start), n = 0; n < 100000; ++b, ++n) {
            inputs.push_back(floatOf(b));
            inputs.push_back(-floatOf(b));
        }
    }
    EXPECT_EQ(countMismatches(inputs), 0);
}

TEST(TanhExact, ArraysOfAnyLengthAndTheScalarForm) {
    // Lengths that end mid-vector exercise the tail of every path.
    std::vector<float> inputs;
    for (int i = 0; i < 37; ++i) inputs.push_back(static_cast<float>(i - 18) * 0.37f);
    for (std::size_t count = 0; count <= inputs.size(); ++count) {
        for (SimdLevel level : supportedLevels()) {
            std::vector<float> out(count + 1, 42.0f);
            tanhExactArray(level, inputs.data(), out.data(), count);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(bitsOf(out[i]), bitsOf(tanhExactReference(inputs[i]))) << simdLevelName(level) << " " << count;
            EXPECT_EQ(out[count], 42.0f) << "writes nothing past the end";
        }
    }
    for (float x : inputs) EXPECT_EQ(bitsOf(tanhExact(x)), bitsOf(tanhExactReference(x)));
}
