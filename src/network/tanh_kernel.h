#pragma once
// The vector kernel of tanhExact, forced inline so that each caller's
// AVX-512, AVX2 and portable wrappers compile it at their own width. Only tanh_exact.cpp and
// feed_forward.cpp include it.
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
// With a table of 2^(j/16) (AVX-512, which looks up 16 doubles in one
// instruction) the reduction is finer: 2a = (16 k + j) ln2 / 16 + r with
// |r| <= ln2 / 32, so e^(2a) = 2^k 2^(j/16) e^r and expm1(r) needs its series
// only to r^6 (remainder below 2^-45 relative). Here m = s expm1(r) + (s - 1)
// with s = 2^k 2^(j/16): s - 1 is exact for s < 2, and m >= 2^(1/32) - 1 for
// j + k > 0, so the errors of the table entry (2^-53), the series and the
// roundings grow at most 48-fold, to below 2^-44.8 in m and in t: still well
// inside the same tolerance.
//
// |x| >= 10 gives 1: 1 - tanh(10) is about 4e-9, far below half the float
// spacing under 1 (2^-25), so tanh(10) already rounds to 1 and so does
// everything beyond it; the kernel clamps a to 10 and lets that fall out.
// The sign is put back last, so tanh(-x) = -tanh(x) and -0 stays -0.

#include "base/simd.h"
#include "network/tanh_exact.h"

namespace tanh_kernel {

// N = 8 lanes give each step two independent 256-bit halves (or four 128-bit
// quarters), which keeps the processor busy through the long dependent chain
// below.
using simd::Lanes;

// How e^(2a) - 1 is found: by its series after reducing 2a by multiples of
// ln2 (any level), or after reducing it by multiples of ln2 / 16, with a
// table (only where 16 doubles are looked up in one instruction: AVX-512).
enum class Reduction { Series, Table };

// m = e^(2a) - 1 for 0 <= a <= 10.
template <int N, Reduction R>
ZELVANE_INLINE typename Lanes<N>::Double expm1Twice(typename Lanes<N>::Double a) {
    typedef typename Lanes<N>::Double Double;
    typedef typename Lanes<N>::Int64 Int64;
    constexpr double ln2Hi = 0x1.62e42feep-1;        // low 21 bits zero
    constexpr double ln2Lo = 0x1.a39ef35793c76p-33;  // ln2 - ln2Hi
    constexpr double shifter = 0x1.8p52;             // adding it rounds to an integer
    const Double shifterV = Double{} + shifter;

    if constexpr (R == Reduction::Series) {
        constexpr double invLn2 = 0x1.71547652b82fep0;
        const Double u = a + a;
        // k = round(u / ln2), read from the low bits of the shifted sum.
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
        return scale * expm1r + (scale - 1.0);
    } else {
        static_assert(N == 8, "the table fills two vectors of 8 doubles");
        // 2a = n ln2 / 16 + 2 h with n = round(32 a / ln2) = 16 k + j, and
        // h = a - n ln2 / 32 computed like r above (n has at most 9 bits).
        constexpr double thirtyTwoOverLn2 = 0x1.71547652b82fep+5;
        const Double shifted = a * thirtyTwoOverLn2 + shifterV;
        const Double n = shifted - shifterV;
        const Int64 nInt = (Int64)shifted - (Int64)shifterV;
        const Double h = (a - n * (ln2Hi / 32)) - n * (ln2Lo / 32);

        // 2^(j/16), the doubles nearest; the shuffle reads j from the low 4 bits of n.
        const Double low = {0x1.0000000000000p+0, 0x1.0b5586cf9890fp+0, 0x1.172b83c7d517bp+0, 0x1.2387a6e756238p+0,
                            0x1.306fe0a31b715p+0, 0x1.3dea64c123422p+0, 0x1.4bfdad5362a27p+0, 0x1.5ab07dd485429p+0};
        const Double high = {0x1.6a09e667f3bcdp+0, 0x1.7a11473eb0187p+0, 0x1.8ace5422aa0dbp+0, 0x1.9c49182a3f090p+0,
                             0x1.ae89f995ad3adp+0, 0x1.c199bdd85529cp+0, 0x1.d5818dcfba487p+0, 0x1.ea4afa2a490dap+0};
        const Double fraction = __builtin_shuffle(low, high, nInt);
        const Double s = (Double)(((nInt >> 4) + 1023) << 52) * fraction;  // 2^k 2^(j/16)

        // expm1(2 h) = h (2 + 2 h + 4/3 h^2 + 2/3 h^3 + 4/15 h^4 + 4/45 h^5),
        // by Horner's scheme: the fewest operations, and a short chain.
        const Double q = ((((h * 0x1.6c16c16c16c17p-4 + 0x1.1111111111111p-2) * h + 0x1.5555555555555p-1) * h +
                           0x1.5555555555555p+0) * h + 2.0) * h + 2.0;
        return s * (q * h) + (s - 1.0);
    }
}

// N lanes from `in` to `out`; returns a non-zero lane where the result is
// not settled and the reference must give it.
template <int N, Reduction R = Reduction::Series>
ZELVANE_INLINE typename Lanes<N>::Int tanhLanes(const float* in, float* out) {
    typedef typename Lanes<N>::Float Float;
    typedef typename Lanes<N>::Int Int;
    typedef typename Lanes<N>::Double Double;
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

    const Double m = expm1Twice<N, R>(a);
    const Double t = m / (m + 2.0);

    const Float low = __builtin_convertvector(t * (1.0 - tolerance), Float);
    const Float high = __builtin_convertvector(t * (1.0 + tolerance), Float);
    simd::store(out, (Int)high | signBit);
    return (low != high) | isNaN;
}

// The reference for the unsettled lanes of the N values from `in`, whose
// kernel results are in `out`.
template <int N, Reduction R>
ZELVANE_INLINE void settleLanes(const float* in, float* out, std::size_t count) {
    float again[N];
    const unsigned unsettled = simd::laneBits(tanhLanes<N, R>(in, again));
    for (std::size_t lane = 0; lane < count; ++lane)
        if ((unsettled >> lane & 1) != 0) out[lane] = tanhExactReference(in[lane]);
}

// tanhExact of in[0..count) into out[0..count), any count; two distinct
// arrays, since an unsettled lane is found again from its input.
template <int N, Reduction R = Reduction::Series>
ZELVANE_INLINE void tanhArray(const float* in, float* out, std::size_t count) {
    std::size_t i = 0;
    typename Lanes<N>::Int uncertain = {};
    for (; i + N <= count; i += N) uncertain |= tanhLanes<N, R>(in + i, out + i);
    float rest[N] = {};
    float restOut[N];
    const std::size_t restCount = count - i;
    if (restCount > 0) {
        std::memcpy(rest, in + i, restCount * sizeof(float));
        uncertain |= tanhLanes<N, R>(rest, restOut);
        std::memcpy(out + i, restOut, restCount * sizeof(float));
    }
    if (simd::laneBits(uncertain) == 0) return;
    // About one value in 2^15: find the unsettled lanes, N values at a time.
    for (i = 0; i + N <= count; i += N) settleLanes<N, R>(in + i, out + i, N);
    if (restCount > 0) settleLanes<N, R>(rest, out + i, restCount);
}

}  // namespace tanh_kernel
