#include "network/tanh_avx512.h"

#include <cstring>

#include "base/simd.h"
#include "network/tanh_exact.h"

// The method of the portable kernel (tanh_kernel.h): tanh(a) = m / (m + 2)
// with m = e^(2a) - 1, a = min(|x|, 10), all in double precision, and a lane
// settled when [t (1 - 2^-40), t (1 + 2^-40)] around the computed t rounds to
// one float; the other lanes (rare, and NaN) take tanhExactReference. Written
// with AVX-512 instructions, which allow a finer reduction: with a table of
// 2^(j/16), looked up by one permutation of two registers,
//   2a = (16 k + j) ln2 / 16 + 2h,  |h| <= ln2 / 64,  e^(2a) = 2^k 2^(j/16) e^(2h),
// where n = 16 k + j = round(32 a / ln2) has at most 9 bits, so n ln2hi / 32
// and a - n ln2hi / 32 are exact (as r is in the portable kernel), and
// expm1(2h) needs its series only to h^6 (remainder below 2^-45 relative).
// Then m = s expm1(2h) + (s - 1) with s = 2^k 2^(j/16): s - 1 is exact for
// s < 2, and m >= 2^(1/32) - 1 whenever n > 0, so the errors of the table
// entry (2^-53), of the series and of the roundings grow at most 48-fold, to
// below 2^-44.8 in m and in t: well inside the tolerance.

namespace {

#define ZELVANE_AVX512_INLINE ZELVANE_TARGET_AVX512 inline __attribute__((always_inline))

// 8 lanes; returns the unsettled ones.
ZELVANE_AVX512_INLINE __mmask8 tanh8(const float* in, float* out) {
    const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i absBits = _mm256_and_si256(bits, _mm256_set1_epi32(0x7fffffff));
    const __m256i signBit = _mm256_and_si256(bits, _mm256_set1_epi32(static_cast<int>(0x80000000u)));
    const __mmask8 isNaN = _mm256_cmpgt_epi32_mask(absBits, _mm256_set1_epi32(0x7f800000));
    // a = min(|x|, 10), on the bits (which order like the values); sends
    // infinity, and NaN (marked above), to 10.
    const __m256i clamped = _mm256_min_epi32(absBits, _mm256_set1_epi32(0x41200000));
    const __m512d a = _mm512_cvtps_pd(_mm256_castsi256_ps(clamped));

    // n = round(32 a / ln2), read from the low bits of the shifted sum.
    const __m512d shifter = _mm512_set1_pd(0x1.8p52);
    const __m512d shifted = _mm512_add_pd(_mm512_mul_pd(a, _mm512_set1_pd(0x1.71547652b82fep+5)), shifter);
    const __m512d n = _mm512_sub_pd(shifted, shifter);
    const __m512i nInt = _mm512_sub_epi64(_mm512_castpd_si512(shifted), _mm512_castpd_si512(shifter));
    constexpr double ln2Hi = 0x1.62e42feep-1;        // low 21 bits zero
    constexpr double ln2Lo = 0x1.a39ef35793c76p-33;  // ln2 - ln2Hi
    const __m512d h = _mm512_sub_pd(_mm512_sub_pd(a, _mm512_mul_pd(n, _mm512_set1_pd(ln2Hi / 32))),
                                    _mm512_mul_pd(n, _mm512_set1_pd(ln2Lo / 32)));

    // s = 2^k 2^(j/16), the table's doubles nearest 2^(j/16); the permutation
    // reads j from the low 4 bits of n.
    const __m512d low = _mm512_setr_pd(0x1.0000000000000p+0, 0x1.0b5586cf9890fp+0, 0x1.172b83c7d517bp+0,
                                       0x1.2387a6e756238p+0, 0x1.306fe0a31b715p+0, 0x1.3dea64c123422p+0,
                                       0x1.4bfdad5362a27p+0, 0x1.5ab07dd485429p+0);
    const __m512d high = _mm512_setr_pd(0x1.6a09e667f3bcdp+0, 0x1.7a11473eb0187p+0, 0x1.8ace5422aa0dbp+0,
                                        0x1.9c49182a3f090p+0, 0x1.ae89f995ad3adp+0, 0x1.c199bdd85529cp+0,
                                        0x1.d5818dcfba487p+0, 0x1.ea4afa2a490dap+0);
    const __m512d fraction = _mm512_permutex2var_pd(low, nInt, high);
    const __m512d s = _mm512_scalef_pd(fraction, _mm512_cvtepi64_pd(_mm512_srai_epi64(nInt, 4)));

    // expm1(2h) = h (2 + 2h + 4/3 h^2 + 2/3 h^3 + 4/15 h^4 + 4/45 h^5), by
    // Estrin's scheme: the same terms as Horner's in a shorter chain, which
    // keeps more lanes in flight.
    const __m512d h2 = _mm512_mul_pd(h, h);
    const __m512d p01 = _mm512_add_pd(_mm512_mul_pd(h, _mm512_set1_pd(2.0)), _mm512_set1_pd(2.0));
    const __m512d p23 = _mm512_add_pd(_mm512_mul_pd(h, _mm512_set1_pd(0x1.5555555555555p-1)), _mm512_set1_pd(0x1.5555555555555p+0));
    const __m512d p45 = _mm512_add_pd(_mm512_mul_pd(h, _mm512_set1_pd(0x1.6c16c16c16c17p-4)), _mm512_set1_pd(0x1.1111111111111p-2));
    const __m512d q = _mm512_add_pd(_mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(p45, h2), p23), h2), p01);
    const __m512d expm1 = _mm512_mul_pd(q, h);
    const __m512d m = _mm512_add_pd(_mm512_mul_pd(s, expm1), _mm512_sub_pd(s, _mm512_set1_pd(1.0)));
    const __m512d t = _mm512_div_pd(m, _mm512_add_pd(m, _mm512_set1_pd(2.0)));

    constexpr double tolerance = 0x1p-40;
    const __m256 below = _mm512_cvtpd_ps(_mm512_mul_pd(t, _mm512_set1_pd(1.0 - tolerance)));
    const __m256 above = _mm512_cvtpd_ps(_mm512_mul_pd(t, _mm512_set1_pd(1.0 + tolerance)));
    // The sign goes back last, so tanh(-x) = -tanh(x) and -0 stays -0.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(_mm256_castps_si256(above), signBit));
    return static_cast<__mmask8>(_mm256_cmp_ps_mask(below, above, _CMP_NEQ_UQ) | isNaN);
}

// The reference for the unsettled lanes of the `count` values from `in`.
ZELVANE_AVX512_INLINE void settle(const float* in, float* out, std::size_t count) {
    float again[8];
    const unsigned unsettled = tanh8(in, again);
    for (std::size_t lane = 0; lane < count; ++lane)
        if ((unsettled >> lane & 1) != 0) out[lane] = tanhExactReference(in[lane]);
}

}  // namespace

ZELVANE_TARGET_AVX512 void tanhArrayAvx512(const float* in, float* out, std::size_t count) {
    std::size_t i = 0;
    __mmask8 uncertain = 0;
    for (; i + 8 <= count; i += 8) uncertain |= tanh8(in + i, out + i);
    float rest[8] = {};
    float restOut[8];
    const std::size_t restCount = count - i;
    if (restCount > 0) {
        std::memcpy(rest, in + i, restCount * sizeof(float));
        uncertain |= tanh8(rest, restOut);
        std::memcpy(out + i, restOut, restCount * sizeof(float));
    }
    if (uncertain == 0) return;
    // About one value in 2^15: find the unsettled lanes, 8 values at a time.
    for (i = 0; i + 8 <= count; i += 8) settle(in + i, out + i, 8);
    if (restCount > 0) settle(rest, out + i, restCount);
}
