#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/decimal.h"

namespace {

struct FloatCase {
    float value;
    const char* text;
};

// The texts the experiment file has always written for these values.
TEST(DecimalText, FloatsAsTheExperimentFileWritesThem) {
    const float inf = std::numeric_limits<float>::infinity();
    const FloatCase cases[] = {
            {1200.0f, "1200.0"},        {0.0f, "0.0"},
            {-0.0f, "-0.0"},            {0.1f, "0.1"},
            {-2.5f, "-2.5"},            {0.0083333338f, "0.008333334"},
            {1e-3f, "0.001"},           {0.0001f, "0.0001"},
            {1e-5f, "1e-05"},           {123456792.0f, "123456792.0"},  // whole: every digit
            {1e15f, "1e+15"},           {1.5e20f, "1.5e+20"},
            {3.4028235e38f, "3.4028235e+38"}, {1.17549435e-38f, "1.1754944e-38"},
            {1e-45f, "1e-45"},          {123.456f, "123.456"},
            {inf, "inf"},               {-inf, "-inf"},
            {std::numeric_limits<float>::quiet_NaN(), "nan"}, {-std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const FloatCase& c : cases) EXPECT_EQ(decimalText(c.value), c.text) << c.value;
}

TEST(DecimalText, DoublesWithTheirOwnShortestDigits) {
    EXPECT_EQ(decimalText(0.1), "0.1");
    EXPECT_EQ(decimalText(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(decimalText(1e300), "1e+300");
    EXPECT_EQ(decimalText(-4e15), "-4e+15");
    EXPECT_EQ(decimalText(12345678901234.0), "12345678901234.0");
    // A power of two has a closer neighbour below than above: the shortest
    // digits that read back may lie above the value.
    EXPECT_EQ(decimalText(std::ldexp(1.0, -24)), "5.960464477539063e-08");
}

// Every text reads back to the value it was written from, and TOML reads it
// as a float: it holds a point or an exponent.
TEST(DecimalText, ReadsBackToTheSameValue) {
    std::mt19937 bits(7);
    for (int i = 0; i < 200000; ++i) {
        const uint32_t pattern = bits();
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = decimalText(value);
        ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
        const float back = std::strtof(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
        const double wide = static_cast<double>(value) * 1.000000001;
        ASSERT_EQ(std::strtod(decimalText(wide).c_str(), nullptr), wide) << decimalText(wide);
    }
}

}  // namespace
