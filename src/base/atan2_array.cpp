#include "base/atan2_array.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "base/simd.h"

namespace {

// The constants of the library's method, as it writes them.
constexpr float atanHigh[] = {4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f, 1.5707962513e+00f};
constexpr float atanLow[] = {5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f, 7.5497894159e-08f};
constexpr float aT[] = {3.3333334327e-01f,  -2.0000000298e-01f, 1.4285714924e-01f, -1.1111110449e-01f,
                        9.0908870101e-02f,  -7.6918758452e-02f, 6.6610731184e-02f, -5.8335702866e-02f,
                        4.9768779427e-02f,  -3.6531571299e-02f, 1.6285819933e-02f};
constexpr float pi = 3.1415927410e+00f;
constexpr float piLow = -8.7422776573e-08f;

// N pairs; returns the lanes left to the library (their `out` is not set).
//
// The method: for y and x of normal size, t = |y / x| (one float division),
// then atan(t) by one of five reductions chosen on the bits of t:
//   t < 0.4375          atan t = t - t (s1 + s2)          (t itself below 2^-29)
//   t < 0.6875          u = (2t - 1) / (2 + t),  atan(0.5) + atan u
//   t < 1.1875          u = (t - 1) / (t + 1),   atan(1) + atan u
//   t < 2.4375          u = (t - 1.5) / (1 + 1.5t), atan(1.5) + atan u
//   t < 2^25            u = -1 / t,              pi/2 + atan u
//   beyond              pi/2
// each "c + atan u" taken as hi - ((u (s1 + s2) - lo) - u), with s1 and s2 the
// odd and even halves of an 11-term polynomial in u^2 by Horner's scheme;
// then the quadrant from the signs of y and x. Each form below is written so
// that its roundings are exactly those of the library's expression: 1 t, 0 t
// and 0 + t are exact, so one (a t - b) / (c + d t) serves all four
// reductions.
template <int N>
ZELVANE_INLINE unsigned atan2Lanes(const float* ys, const float* xs, float* out) {
    typedef typename simd::Lanes<N>::Float Float;
    typedef typename simd::Lanes<N>::Int Int;
    const Float y = simd::load<Float>(ys);
    const Float x = simd::load<Float>(xs);
    const Int hy = (Int)y;
    const Int hx = (Int)x;
    const Int iy = hy & 0x7fffffff;
    const Int ix = hx & 0x7fffffff;
    const Int k = (iy - ix) >> 23;  // the difference of the exponents, as the library takes it
    const Int special = (iy == 0) | (ix == 0) | (iy >= 0x7f800000) | (ix >= 0x7f800000) | (hx == 0x3f800000) |
                        (k > 60) | (k < -60);

    const Float quotient = y / x;
    const Float t = (Float)((Int)quotient & 0x7fffffff);
    const Int it = (Int)t;

    // From the largest reduction down, each narrower one replacing it.
    const Float zero = {};
    Float a = zero, b = zero + 1.0f, c = zero, d = zero + 1.0f;
    Float high = zero + atanHigh[3], low = zero + atanLow[3];
    const Int below2_4375 = it < 0x401c0000;
    a = below2_4375 ? zero + 1.0f : a;
    b = below2_4375 ? zero + 1.5f : b;
    c = below2_4375 ? zero + 1.0f : c;
    d = below2_4375 ? zero + 1.5f : d;
    high = below2_4375 ? zero + atanHigh[2] : high;
    low = below2_4375 ? zero + atanLow[2] : low;
    const Int below1_1875 = it < 0x3f980000;
    b = below1_1875 ? zero + 1.0f : b;
    d = below1_1875 ? zero + 1.0f : d;
    high = below1_1875 ? zero + atanHigh[1] : high;
    low = below1_1875 ? zero + atanLow[1] : low;
    const Int below0_6875 = it < 0x3f300000;
    a = below0_6875 ? zero + 2.0f : a;
    c = below0_6875 ? zero + 2.0f : c;
    high = below0_6875 ? zero + atanHigh[0] : high;
    low = below0_6875 ? zero + atanLow[0] : low;
    const Int below0_4375 = it < 0x3ee00000;
    const Float reduced = (a * t - b) / (c + d * t);
    const Float u = below0_4375 ? t : reduced;

    const Float z = u * u;
    const Float w = z * z;
    const Float s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    const Float s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    const Float near = u - u * (s1 + s2);
    const Float shifted = high - ((u * (s1 + s2) - low) - u);
    Float angle = below0_4375 ? near : shifted;
    angle = it < 0x31000000 ? t : angle;
    angle = it >= 0x4c000000 ? zero + (atanHigh[3] + atanLow[3]) : angle;

    // The quadrant: y < 0 flips the sign; x < 0 gives pi - angle, or angle - pi
    // below the axis, each with the low part of pi taken first.
    const Int yNegative = hy < 0;
    const Int xNegative = hx < 0;
    const Float reflected = pi - (angle - piLow);
    const Float downward = (angle - piLow) - pi;
    const Float mirrored = (Float)((Int)angle ^ (yNegative & INT32_MIN));
    const Float result = xNegative ? (yNegative ? downward : reflected) : mirrored;
    simd::store(out, result);
    return simd::laneBits(special);
}

// The lanes `special` leaves to the library.
ZELVANE_INLINE void atan2FromLibrary(unsigned special, const float* y, const float* x, float* out) {
    for (; special != 0; special &= special - 1) {
        const unsigned lane = static_cast<unsigned>(__builtin_ctz(special));
        out[lane] = std::atan2(y[lane], x[lane]);
    }
}

template <int N>
ZELVANE_INLINE void atan2Kernel(const float* y, const float* x, float* out, std::size_t count) {
    std::size_t i = 0;
    for (; i + N <= count; i += N) atan2FromLibrary(atan2Lanes<N>(y + i, x + i, out + i), y + i, x + i, out + i);
    if (i == count) return;
    const std::size_t rest = count - i;
    float yRest[N];
    float xRest[N];
    float outRest[N];
    for (int lane = 0; lane < N; ++lane) {  // a pair the vector form takes
        yRest[lane] = 1.0f;
        xRest[lane] = 2.0f;
    }
    std::memcpy(yRest, y + i, rest * sizeof(float));
    std::memcpy(xRest, x + i, rest * sizeof(float));
    atan2FromLibrary(atan2Lanes<N>(yRest, xRest, outRest) & ((1u << rest) - 1), yRest, xRest, outRest);
    std::memcpy(out + i, outRest, rest * sizeof(float));
}

void atan2Portable(const float* y, const float* x, float* out, std::size_t count) {
    atan2Kernel<4>(y, x, out, count);
}

ZELVANE_TARGET_AVX2 void atan2Avx2(const float* y, const float* x, float* out, std::size_t count) {
    atan2Kernel<8>(y, x, out, count);
}

// 8 lanes here too: GCC 12 takes the equalities of 16-lane vectors apart lane
// by lane, which costs more than the second vector.
ZELVANE_TARGET_AVX512 void atan2Avx512(const float* y, const float* x, float* out, std::size_t count) {
    atan2Kernel<8>(y, x, out, count);
}

}  // namespace

void atan2Array(SimdLevel level, const float* y, const float* x, float* out, std::size_t count) {
    switch (usableSimdLevel(level)) {
        case SimdLevel::Avx512: atan2Avx512(y, x, out, count); break;
        case SimdLevel::Avx2: atan2Avx2(y, x, out, count); break;
        case SimdLevel::Portable: atan2Portable(y, x, out, count); break;
    }
}

bool atan2ArrayMatchesLibrary() {
    // Offsets of the size of the world's, where the classic method's result
    // is a float away from the correctly rounded one (by a wide margin from
    // the midpoint), in all four quadrants; then a few the vector form leaves
    // to the library.
    static constexpr float pairs[][2] = {
        {0x1.20d2cp+6f, 0x1.be5008p+9f},    {-0x1.87b4a4p+8f, -0x1.bc1fp+3f},  {-0x1.c78198p+7f, 0x1.76ee14p+9f},
        {0x1.d2e6e8p+9f, 0x1.f199b8p+9f},   {-0x1.42930cp+8f, 0x1.e9941p+8f},  {0x1.6d952cp+9f, -0x1.11f4p+6f},
        {-0x1.0c240cp+10f, -0x1.33bf8p+9f}, {0x1.0e06bp+10f, -0x1.3199fap+9f}, {0x1.e083bp+8f, 0x1.a7fa3p+8f},
        {-0x1.a5c90cp+9f, -0x1.d5baecp+8f}, {-0x1.a0a9d2p+9f, 0x1.e1bd28p+8f}, {0x1.db5ep+5f, 0x1.2bb64p+8f},
        {-0x1.f9d774p+9f, -0x1.615dccp+8f}, {0x1.23fb8p+10f, 0x1.d5c12p+9f},   {-0x1.2ade16p+10f, 0x1.eedbfp+9f},
        {-0x1.1939e8p+8f, 0x1.2e6eecp+9f},  {0.0f, -3.0f},                     {-5.0f, 0.0f},
        {2.0f, 1.0f},
    };
    constexpr std::size_t count = sizeof pairs / sizeof pairs[0];
    float y[count], x[count], out[count];
    for (std::size_t i = 0; i < count; ++i) {
        y[i] = pairs[i][0];
        x[i] = pairs[i][1];
    }
    for (SimdLevel level : {SimdLevel::Portable, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (level > supportedSimdLevel()) break;
        atan2Array(level, y, x, out, count);
        for (std::size_t i = 0; i < count; ++i) {
            const float library = std::atan2(y[i], x[i]);
            if (std::memcmp(&library, &out[i], sizeof library) != 0) return false;
        }
    }
    return true;
}
