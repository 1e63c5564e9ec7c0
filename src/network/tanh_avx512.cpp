// GCC 12 takes the deliberately undefined vectors inside its AVX-512
// intrinsics for uninitialised reads (its bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "network/tanh_avx512.h"

#include <cstdint>
#include <cstring>

#include "base/simd.h"
#include "network/tanh_exact.h"

// The method of the portable kernel (tanh_kernel.h): tanh(a) = m / (m + 2)
// with m = e^(2a) - 1, a = min(|x|, 10), all in double precision, and a lane
// settled when every value within 2^-40 of the computed t, relatively, rounds
// to the float t rounds to; the other lanes (rare, and NaN) take
// tanhExactReference. Written with AVX-512 instructions, which allow a finer
// reduction: with a table of 2^(j/16), looked up by one permutation of two
// registers,
//   2a = (16 k + j) ln2 / 16 + 2h,  |h| <= ln2 / 64,  e^(2a) = 2^k 2^(j/16) e^(2h),
// where n = 16 k + j = round(32 a / ln2) <= 462, and expm1(2h) needs its
// series only to h^6 (remainder below 2^-45 relative). h = a - n ln2/32 is one
// fused step: ln2/32 is within 2^-59 of its double, so h is off by at most
// (n + 1) 2^-59 absolutely, which moves m = e^(2a) - 1 by less than 2^-49
// relatively (for small n, m is small too, but no smaller than n ln2 / 16).
// Then m = s expm1(2h) + (s - 1) with s = 2^k 2^(j/16): s - 1 is exact for
// s < 2, and m >= 2^(1/32) - 1 whenever n > 0, so the errors of the table
// entry (2^-53), of the series and of the roundings grow at most 48-fold, to
// below 2^-44.5 in m and in t: well inside the tolerance. Fused multiply-adds
// only make single roundings of what would otherwise take two.
//
// The settling test reads the bits of t. A float keeps the top 24 of the 53
// bits of a normal double, so t rounds to the same float as everything within
// 2^-40 of it (at most 2^13 units in the last place of t) unless the 29 bits
// dropped lie within 2^13 of their midpoint 2^28; lanes within 2^14 of it
// count as unsettled. That holds while the float is normal: below 2^-12,
// where tanh(x) already rounds to x (x - tanh(x) < |x|^3 / 3 is less than half
// the float spacing there), x is the answer as it stands.

namespace {

#define ZELVANE_AVX512_INLINE ZELVANE_TARGET_AVX512 inline __attribute__((always_inline))

// t for the 8 lanes of `a` (0 <= a <= 10).
ZELVANE_AVX512_INLINE __m512d tanh8(__m512d a) {
    // n = round(32 a / ln2), in the low bits of the shifted sum.
    const __m512d shifter = _mm512_set1_pd(0x1.8p52);
    const __m512d shifted = _mm512_fmadd_pd(a, _mm512_set1_pd(0x1.71547652b82fep+5), shifter);
    const __m512d n = _mm512_sub_pd(shifted, shifter);
    const __m512d h = _mm512_fnmadd_pd(n, _mm512_set1_pd(0x1.62e42fefa39efp-6), a);

    // s = 2^k 2^(j/16), from the doubles nearest 2^(j/16). The shifted sum's
    // bits are those of 1.5 2^52 plus n, so shifting them left by 48 leaves
    // n 2^48 = k 2^52 + j 2^48: k lands in the exponent field. Each entry
    // has j 2^48 taken off beforehand, so that adding gives 2^(j/16) with k
    // added to its exponent. The permutation reads j from the low 4 bits.
    const __m512i nBits = _mm512_castpd_si512(shifted);
    const __m512i low = _mm512_setr_epi64(
        0x3ff0000000000000 - (0ll << 48), 0x3ff0b5586cf9890f - (1ll << 48), 0x3ff172b83c7d517b - (2ll << 48),
        0x3ff2387a6e756238 - (3ll << 48), 0x3ff306fe0a31b715 - (4ll << 48), 0x3ff3dea64c123422 - (5ll << 48),
        0x3ff4bfdad5362a27 - (6ll << 48), 0x3ff5ab07dd485429 - (7ll << 48));
    const __m512i high = _mm512_setr_epi64(
        0x3ff6a09e667f3bcd - (8ll << 48), 0x3ff7a11473eb0187 - (9ll << 48), 0x3ff8ace5422aa0db - (10ll << 48),
        0x3ff9c49182a3f090 - (11ll << 48), 0x3ffae89f995ad3ad - (12ll << 48), 0x3ffc199bdd85529c - (13ll << 48),
        0x3ffd5818dcfba487 - (14ll << 48), 0x3ffea4afa2a490da - (15ll << 48));
    const __m512i entry = _mm512_permutex2var_epi64(low, nBits, high);
    const __m512d s = _mm512_castsi512_pd(_mm512_add_epi64(entry, _mm512_slli_epi64(nBits, 48)));

    // expm1(2h) = h (2 + 2h + 4/3 h^2 + 2/3 h^3 + 4/15 h^4 + 4/45 h^5), by
    // Estrin's scheme: the same terms as Horner's in a shorter chain, which
    // keeps more lanes in flight.
    const __m512d h2 = _mm512_mul_pd(h, h);
    const __m512d p01 = _mm512_fmadd_pd(h, _mm512_set1_pd(2.0), _mm512_set1_pd(2.0));
    const __m512d p23 = _mm512_fmadd_pd(h, _mm512_set1_pd(0x1.5555555555555p-1), _mm512_set1_pd(0x1.5555555555555p+0));
    const __m512d p45 = _mm512_fmadd_pd(h, _mm512_set1_pd(0x1.6c16c16c16c17p-4), _mm512_set1_pd(0x1.1111111111111p-2));
    const __m512d q = _mm512_fmadd_pd(_mm512_fmadd_pd(p45, h2, p23), h2, p01);
    const __m512d expm1 = _mm512_mul_pd(q, h);
    const __m512d m = _mm512_fmadd_pd(s, expm1, _mm512_sub_pd(s, _mm512_set1_pd(1.0)));
    return _mm512_div_pd(m, _mm512_add_pd(m, _mm512_set1_pd(2.0)));
}

// 16 lanes from `in` to `out`; returns the unsettled ones.
ZELVANE_AVX512_INLINE __mmask16 tanh16(const float* in, float* out) {
    const __m512i bits = _mm512_loadu_si512(in);
    const __m512i absBits = _mm512_and_si512(bits, _mm512_set1_epi32(0x7fffffff));
    const __m512i signBit = _mm512_xor_si512(bits, absBits);
    const __mmask16 isNaN = _mm512_cmpgt_epi32_mask(absBits, _mm512_set1_epi32(0x7f800000));
    const __mmask16 isTiny = _mm512_cmplt_epi32_mask(absBits, _mm512_set1_epi32(0x39800000));  // 2^-12
    // a = min(|x|, 10), on the bits (which order like the values); sends
    // infinity, and NaN (marked above), to 10.
    const __m512 clamped = _mm512_castsi512_ps(_mm512_min_epi32(absBits, _mm512_set1_epi32(0x41200000)));

    const __m512d low = tanh8(_mm512_cvtps_pd(_mm512_castps512_ps256(clamped)));
    const __m512d high = tanh8(_mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(clamped), 1))));
    const __m512 magnitude = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(low)), _mm512_cvtpd_ps(high), 1);
    // The sign goes back last, so tanh(-x) = -tanh(x) and -0 stays -0.
    __m512i result = _mm512_or_si512(_mm512_castps_si512(magnitude), signBit);
    result = _mm512_mask_mov_epi32(result, isTiny, bits);
    _mm512_storeu_si512(out, result);

    // The low 32 bits of the 16 doubles, in lane order, and the lanes where
    // (dropped bits - (2^28 - 2^14)) mod 2^29 is below 2^15, that is bits 15
    // to 28 of the offset all zero: within 2^14 of the midpoint. Only the low
    // 29 bits of t take part, so the 32-bit sum does.
    const __m512i lowWords = _mm512_permutex2var_epi32(
        _mm512_castpd_si512(low), _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30),
        _mm512_castpd_si512(high));
    const __m512i offset = _mm512_add_epi32(lowWords, _mm512_set1_epi32((1 << 14) - (1 << 28)));
    const __mmask16 unsettled = _mm512_testn_epi32_mask(offset, _mm512_set1_epi32((1 << 29) - (1 << 15)));
    return static_cast<__mmask16>((unsettled & ~isTiny) | isNaN);
}

}  // namespace

ZELVANE_TARGET_AVX512 void tanhArrayAvx512(const float* in, float* out, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __mmask16 unsettled = tanh16(in + i, out + i);
        if (__builtin_expect(unsettled != 0, 0)) settleTanhLanes(in + i, out + i, unsettled);
    }
    const std::size_t restCount = count - i;
    if (restCount == 0) return;
    float rest[16] = {};
    float restOut[16];
    std::memcpy(rest, in + i, restCount * sizeof(float));
    const unsigned unsettled = tanh16(rest, restOut) & ((1u << restCount) - 1);
    if (unsettled != 0) settleTanhLanes(rest, restOut, unsettled);
    std::memcpy(out + i, restOut, restCount * sizeof(float));
}
