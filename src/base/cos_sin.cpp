#include "base/cos_sin.h"

#include "base/simd.h"

namespace {

// Method, for |x| <= 400 (an animal's heading wraps at 360, bearings lie in
// [-pi, pi]): x = q pi/2 + r with q = round(x 2/pi), |q| <= 255 and
// |r| <= pi/4, where pi/2 is split in three parts (33, 33 and 53 bits, as in
// fdlibm): q p1 and q p2 are exact, x - q p1 is exact, and the rest adds two
// roundings relative to r and an error below 2^-90 from the split. Then sin r
// and cos r by their series to r^15 and r^14 (remainders below 2^-49
// relative), evaluated by Horner's scheme in r^2 (a few roundings), and the
// quadrant q mod 4 picks and signs them. All in double: each result is within
// 2^-46 of the exact value, and the C library's double cos and sin within one
// unit in the last place (2^-52). So when [t (1 - 2^-40), t (1 + 2^-40)]
// around the computed t rounds to one float, the library's value rounds to it
// too; otherwise (rarely), and for zeros, NaN and |x| > 400, the lane takes
// the library.
template <int N>
ZELVANE_INLINE void cosSinLanes(const float* angles, float* cosines, float* sines) {
    typedef typename simd::Lanes<N>::Float Float;
    typedef typename simd::Lanes<N>::Int Int;
    typedef typename simd::Lanes<N>::Double Double;
    typedef typename simd::Lanes<N>::Int64 Int64;
    constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
    constexpr double p1 = 0x1.921fb54400000p+0;
    constexpr double p2 = 0x1.0b4611a600000p-34;
    constexpr double p3 = 0x1.3198a2e037073p-69;
    constexpr double shifter = 0x1.8p52;
    constexpr double tolerance = 0x1p-40;
    const int32_t limitBits = 0x43c80000;  // 400.0f

    const Float x = simd::load<Float>(angles);
    const Int absBits = (Int)x & 0x7fffffff;
    // Also infinities and NaN; and zeros, whose sine would lose the sign of -0
    // in the sum below.
    const Int outside = (absBits > limitBits) | (absBits == 0);
    const Double d = __builtin_convertvector(outside ? Float{} : x, Double);

    const Double shifterV = Double{} + shifter;
    const Double shifted = d * twoOverPi + shifterV;
    const Double q = shifted - shifterV;
    const Int64 quadrant = ((Int64)shifted - (Int64)shifterV) & 3;
    const Double r = ((d - q * p1) - q * p2) - q * p3;
    const Double r2 = r * r;

    // sin r = r + r^3 (s3 + r^2 (s5 + ... + r^2 s15)), s_k = (-1)^((k-1)/2) / k!
    const Double sinTail =
        ((((((r2 * -0x1.ae7f3e733b81fp-41 + 0x1.6124613a86d09p-33) * r2 + -0x1.ae64567f544e4p-26) * r2 +
            0x1.71de3a556c734p-19) * r2 + -0x1.a01a01a01a01ap-13) * r2 + 0x1.1111111111111p-7) * r2 +
         -0x1.5555555555555p-3);
    const Double sinR = r + (r * r2) * sinTail;
    // cos r = 1 + r^2 (c2 + r^2 (c4 + ... + r^2 c14)), c_k = (-1)^(k/2) / k!
    const Double cosTail =
        ((((((r2 * -0x1.93974a8c07c9dp-37 + 0x1.1eed8eff8d898p-29) * r2 + -0x1.27e4fb7789f5cp-22) * r2 +
            0x1.a01a01a01a01ap-16) * r2 + -0x1.6c16c16c16c17p-10) * r2 + 0x1.5555555555555p-5) * r2 +
         -0x1.0000000000000p-1);
    const Double cosR = 1.0 + r2 * cosTail;

    // Quadrant 0: (cos r, sin r); 1: (-sin r, cos r); 2: (-cos r, -sin r); 3: (sin r, -cos r).
    const Int64 swap = (quadrant & 1) != 0;
    const Double c = swap ? sinR : cosR;
    const Double s = swap ? cosR : sinR;
    const Int64 cosNegative = ((quadrant + 1) & 2) != 0;
    const Int64 sinNegative = (quadrant & 2) != 0;
    const Double cosValue = cosNegative ? -c : c;
    const Double sinValue = sinNegative ? -s : s;

    const Float cosLow = __builtin_convertvector(cosValue * (1.0 - tolerance), Float);
    const Float cosHigh = __builtin_convertvector(cosValue * (1.0 + tolerance), Float);
    const Float sinLow = __builtin_convertvector(sinValue * (1.0 - tolerance), Float);
    const Float sinHigh = __builtin_convertvector(sinValue * (1.0 + tolerance), Float);
    simd::store(cosines, cosHigh);
    simd::store(sines, sinHigh);
    const Int unsettled = outside | (cosLow != cosHigh) | (sinLow != sinHigh);
    const unsigned lanes = simd::laneBits(unsettled);
    if (lanes == 0) return;
    for (int lane = 0; lane < N; ++lane) {
        if ((lanes >> lane & 1) == 0) continue;
        const Vector2 exact = cosSinOf(angles[lane]);
        cosines[lane] = exact.x;
        sines[lane] = exact.y;
    }
}

template <int N>
ZELVANE_INLINE void cosSinKernel(const float* angles, float* cosines, float* sines, std::size_t count) {
    std::size_t i = 0;
    for (; i + N <= count; i += N) cosSinLanes<N>(angles + i, cosines + i, sines + i);
    if (i == count) return;
    float rest[N];
    float restCos[N];
    float restSin[N];
    for (float& angle : rest) angle = 1.0f;  // an angle the vector form settles (0 it leaves to the library)
    std::memcpy(rest, angles + i, (count - i) * sizeof(float));
    cosSinLanes<N>(rest, restCos, restSin);
    std::memcpy(cosines + i, restCos, (count - i) * sizeof(float));
    std::memcpy(sines + i, restSin, (count - i) * sizeof(float));
}

void cosSinPortable(const float* angles, float* cosines, float* sines, std::size_t count) {
    cosSinKernel<4>(angles, cosines, sines, count);
}

ZELVANE_TARGET_AVX2 void cosSinAvx2(const float* angles, float* cosines, float* sines, std::size_t count) {
    cosSinKernel<4>(angles, cosines, sines, count);
}

ZELVANE_TARGET_AVX512 void cosSinAvx512(const float* angles, float* cosines, float* sines, std::size_t count) {
    cosSinKernel<8>(angles, cosines, sines, count);
}

}  // namespace

void cosSinArray(SimdLevel level, const float* angles, float* cosines, float* sines, std::size_t count) {
    switch (usableSimdLevel(level)) {
        case SimdLevel::Avx512: cosSinAvx512(angles, cosines, sines, count); break;
        case SimdLevel::Avx2: cosSinAvx2(angles, cosines, sines, count); break;
        case SimdLevel::Portable: cosSinPortable(angles, cosines, sines, count); break;
    }
}
