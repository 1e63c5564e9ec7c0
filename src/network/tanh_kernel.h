#pragma once
// The vector kernel of tanhExact for the portable path (SSE2, no fused
// multiply-add), forced inline into its callers. Only tanh_exact.cpp and the
// fast forward passes (fast/forward_single.cpp, fast/forward_block.cpp)
// include it; AVX2 and AVX-512 have
// kernels of their own (tanh_avx2.h, tanh_avx512.h) that follow the same
// method.
//
// Method: for a = |x|, tanh(a) = m / (m + 2) with m = e^(2a) - 1. Write
// 2a = k ln2 + r with integer k and |r| <= ln2 / 2; then
// m = 2^k expm1(r) + (2^k - 1), and expm1(r) comes from its Taylor series to
// r^12 (remainder below 2^-51 relative). Everything is in double precision:
//   - r: u - k ln2hi is exact (k has at most 5 bits, ln2hi 32, and the two
//     terms lie within a factor of 2 of each other), the ln2lo term adds one
//     rounding: about 2^-52 relative in e^r;
//   - expm1(r): truncation and evaluation roundings, a few 2^-53 relative, with
//     no cancellation for small r (k = 0 gives m = expm1(r) exactly);
//   - m for k >= 1: m >= 2 e^(-ln2/2) - 1 > 0.41 while |2^k expm1(r)| +
//     (2^k - 1) < 4 m, so the error grows at most fourfold;
//   - m / (m + 2): two more roundings.
// Together well below 2^-46 relative. The true value therefore lies in
// [t (1 - 2^-40), t (1 + 2^-40)] around the computed t; when both ends round
// to the same float, so does the true value (rounding is monotonic) and that
// float is the answer. Otherwise (about one lane in 2^15, and every NaN) the
// lane is marked and the caller takes tanhExactReference for it.
//
// |x| >= 10 gives 1: 1 - tanh(10) is about 4e-9, far below half the float
// spacing under 1 (2^-25), so tanh(10) already rounds to 1 and so does
// everything beyond it; the kernel clamps a to 10 and lets that fall out.
// The sign is put back last, so tanh(-x) = -tanh(x) and -0 stays -0.

#include "base/simd.h"
#include "network/tanh_avx2.h"
#include "network/tanh_avx512.h"
#include "network/tanh_exact.h"

namespace tanh_kernel {

// N = 4 lanes give each step two independent 128-bit halves, which keeps the
// processor busy through the long dependent chain below.
using simd::Lanes;

// N lanes from `in` to `out`; returns a non-zero lane where the result is
// not settled and the reference must give it.
template <int N>
ZELVANE_INLINE typename Lanes<N>::Int tanhLanes(const float* in, float* out) {
    typedef typename Lanes<N>::Float Float;
    typedef typename Lanes<N>::Int Int;
    typedef typename Lanes<N>::Double Double;
    typedef typename Lanes<N>::Int64 Int64;

    constexpr double invLn2 = 0x1.71547652b82fep0;
    constexpr double ln2Hi = 0x1.62e42feep-1;        // low 21 bits zero
    constexpr double ln2Lo = 0x1.a39ef35793c76p-33;  // ln2 - ln2Hi
    constexpr double shifter = 0x1.8p52;             // adding it rounds to an integer
    constexpr double tolerance = 0x1p-40;

    const Int bits = simd::load<Int>(in);
    const Int signBit = bits & static_cast<int32_t>(0x80000000u);
    const Int absBits = bits & 0x7fffffff;
    const Int isNaN = absBits > 0x7f800000;

    // a = min(|x|, 10), on the bits (which order like the values); sends
    // infinity, and NaN (marked above), to 10.
    const int32_t tenBits = 0x41200000;
    const Int clamped = absBits < tenBits ? absBits : tenBits;
    const Double a = __builtin_convertvector((Float)clamped, Double);
    const Double u = a + a;

    // k = round(u / ln2), read from the low bits of the shifted sum.
    const Double shifterV = Double{} + shifter;
    const Double shifted = u * invLn2 + shifterV;
    const Double k = shifted - shifterV;
    const Int64 kInt = (Int64)shifted - (Int64)shifterV;
    const Double scale = (Double)((kInt + 1023) << 52);  // 2^k
    const Double r = (u - k * ln2Hi) - k * ln2Lo;

    // expm1(r) = r (c0 + c1 r + ... + c11 r^11), c_i = 1 / (i + 1)!, by
    // Estrin's scheme: the same terms as Horner's, in a much shorter chain of
    // dependent operations.
    const Double r2 = r * r;
    const Double r4 = r2 * r2;
    const Double r8 = r4 * r4;
    const Double p01 = r * (1.0 / 2.0) + 1.0;
    const Double p23 = r * (1.0 / 24.0) + 1.0 / 6.0;
    const Double p45 = r * (1.0 / 720.0) + 1.0 / 120.0;
    const Double p67 = r * (1.0 / 40320.0) + 1.0 / 5040.0;
    const Double p89 = r * (1.0 / 3628800.0) + 1.0 / 362880.0;
    const Double p1011 = r * (1.0 / 479001600.0) + 1.0 / 39916800.0;
    const Double p03 = p23 * r2 + p01;
    const Double p47 = p67 * r2 + p45;
    const Double p811 = p1011 * r2 + p89;
    const Double q = (p47 * r4 + p03) + p811 * r8;
    const Double expm1r = q * r;

    const Double m = scale * expm1r + (scale - 1.0);
    const Double t = m / (m + 2.0);

    const Float low = __builtin_convertvector(t * (1.0 - tolerance), Float);
    const Float high = __builtin_convertvector(t * (1.0 + tolerance), Float);
    simd::store(out, (Int)high | signBit);
    return (low != high) | isNaN;
}

// The reference for the unsettled lanes of the N values from `in`, whose
// kernel results are in `out`.
template <int N>
ZELVANE_INLINE void settleLanes(const float* in, float* out, std::size_t count) {
    float again[N];
    const unsigned unsettled = simd::laneBits(tanhLanes<N>(in, again));
    settleTanhLanes(in, out, unsettled & ((1u << count) - 1));
}

// tanhExact of in[0..count) into out[0..count), any count; two distinct
// arrays, since an unsettled lane is found again from its input.
template <int N>
ZELVANE_INLINE void tanhArray(const float* in, float* out, std::size_t count) {
    std::size_t i = 0;
    typename Lanes<N>::Int uncertain = {};
    for (; i + N <= count; i += N) uncertain |= tanhLanes<N>(in + i, out + i);
    float rest[N] = {};
    float restOut[N];
    const std::size_t restCount = count - i;
    if (restCount > 0) {
        std::memcpy(rest, in + i, restCount * sizeof(float));
        uncertain |= tanhLanes<N>(rest, restOut);
        std::memcpy(out + i, restOut, restCount * sizeof(float));
    }
    if (simd::laneBits(uncertain) == 0) return;
    // About one value in 2^15: find the unsettled lanes, N values at a time.
    for (i = 0; i + N <= count; i += N) settleLanes<N>(in + i, out + i, N);
    if (restCount > 0) settleLanes<N>(rest, out + i, restCount);
}

// The tanh of an array on the path of `Level`: the kernel above at 4 lanes
// for the portable path, or a call to the AVX2 or AVX-512 kernel (each built
// for its own target only).
template <SimdLevel Level>
ZELVANE_INLINE void tanhArrayAt(const float* in, float* out, std::size_t count) {
    if constexpr (Level == SimdLevel::Avx512)
        tanhArrayAvx512(in, out, count);
    else if constexpr (Level == SimdLevel::Avx2)
        tanhArrayAvx2(in, out, count);
    else
        tanhArray<4>(in, out, count);
}

}  // namespace tanh_kernel
