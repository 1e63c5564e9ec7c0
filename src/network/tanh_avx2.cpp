// GCC 12 takes the deliberately undefined vectors inside its intrinsics for
// uninitialised reads (its bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "network/tanh_avx2.h"

#include <cstdint>
#include <cstring>

#include "base/simd.h"
#include "network/tanh_exact.h"

// The method of the portable kernel (tanh_kernel.h): tanh(a) = m / (m + 2)
// with m = e^(2a) - 1, a = min(|x|, 10), in double precision, with
//   2a = k ln2 + 2h,  |2h| <= ln2 / 2,  m = 2^k expm1(2h) + (2^k - 1),
// and expm1(2h) from a polynomial of degree 10 (within 2^-49 relative).
// Written with AVX2 and fused multiply-adds, which allow:
//   - h = a - k ln2/2 in one fused step: k has at most 5 bits and ln2/2 is
//     within 2^-55 of its double, so h is off by at most 2^-50 absolutely,
//     which moves e^(2a) by 2^-48.9 relatively, and m by at most 2.5 times
//     that for k >= 1 (m >= 2 e^(-ln2/2) - 1 > 0.41); k = 0 gives h = a
//     exactly;
//   - 2^k from the bits: k sits in the low bits of the shifted sum;
//   - the settling test on the bits of t, as the AVX-512 kernel does it
//     (tanh_avx512.cpp), with x itself the answer below 2^-12.
// The polynomial, the roundings and h stay well below 2^-44 in t, inside the
// tolerance of 2^-40 that the test allows for.

namespace {

#define ZELVANE_AVX2_INLINE ZELVANE_TARGET_AVX2 inline __attribute__((always_inline))

// t for the 4 lanes of `a` (0 <= a <= 10).
ZELVANE_AVX2_INLINE __m256d tanh4(__m256d a) {
    // k = round(2a / ln2), in the low bits of the shifted sum.
    const __m256d shifter = _mm256_set1_pd(0x1.8p52);
    const __m256d shifted = _mm256_fmadd_pd(a, _mm256_set1_pd(0x1.71547652b82fep+1), shifter);
    const __m256d k = _mm256_sub_pd(shifted, shifter);
    const __m256d h = _mm256_fnmadd_pd(k, _mm256_set1_pd(0x1.62e42fefa39efp-2), a);
    // 2^k: k into the exponent field of 1.
    const __m256d scale = _mm256_castsi256_pd(
        _mm256_add_epi64(_mm256_slli_epi64(_mm256_castpd_si256(shifted), 52), _mm256_set1_epi64x(0x3ff0000000000000)));

    // expm1(2h) = h (c0 + c1 h + ... + c9 h^9), with the coefficients of the
    // polynomial that interpolates expm1(2h) / h at the 10 Chebyshev nodes of
    // |h| <= ln2 / 4 (and a ten-thousandth beyond): within 2^-49 of it relatively
    // across the whole range, coefficients rounded to doubles included. By
    // Estrin's scheme: the terms of Horner's in a much shorter chain of
    // dependent operations, which keeps more lanes in flight.
    const __m256d h2 = _mm256_mul_pd(h, h);
    const __m256d h4 = _mm256_mul_pd(h2, h2);
    const __m256d h8 = _mm256_mul_pd(h4, h4);
    const __m256d p01 = _mm256_fmadd_pd(h, _mm256_set1_pd(0x1.0000000000001p+1), _mm256_set1_pd(0x1.0000000000006p+1));
    const __m256d p23 = _mm256_fmadd_pd(h, _mm256_set1_pd(0x1.5555555553d63p-1), _mm256_set1_pd(0x1.5555555550d79p+0));
    const __m256d p45 = _mm256_fmadd_pd(h, _mm256_set1_pd(0x1.6c16c1788bd90p-4), _mm256_set1_pd(0x1.11111123c1f47p-2));
    const __m256d p67 = _mm256_fmadd_pd(h, _mm256_set1_pd(0x1.a019b90d2ae7ap-8), _mm256_set1_pd(0x1.a01994bd214e7p-6));
    const __m256d p89 =
        _mm256_fmadd_pd(h, _mm256_set1_pd(0x1.289185613a3d6p-12), _mm256_set1_pd(0x1.72e1150d0c9b6p-10));
    const __m256d p03 = _mm256_fmadd_pd(p23, h2, p01);
    const __m256d p47 = _mm256_fmadd_pd(p67, h2, p45);
    const __m256d q = _mm256_fmadd_pd(p89, h8, _mm256_fmadd_pd(p47, h4, p03));
    const __m256d expm1 = _mm256_mul_pd(q, h);
    const __m256d m = _mm256_fmadd_pd(scale, expm1, _mm256_sub_pd(scale, _mm256_set1_pd(1.0)));
    return _mm256_div_pd(m, _mm256_add_pd(m, _mm256_set1_pd(2.0)));
}

// Non-zero in a 32-bit lane where the float of the t whose low 32 bits that
// lane holds is not settled by t: the 29 bits a float drops lie within 2^14 of
// their midpoint 2^28, that is (dropped bits - (2^28 - 2^14)) mod 2^29 is below
// 2^15. Only the low 29 bits of t take part, so the 32-bit sum does.
ZELVANE_AVX2_INLINE __m256i unsettledBits(__m256i lowWords) {
    const __m256i offset = _mm256_add_epi32(lowWords, _mm256_set1_epi32((1 << 14) - (1 << 28)));
    const __m256i high = _mm256_and_si256(offset, _mm256_set1_epi32((1 << 29) - (1 << 15)));
    return _mm256_cmpeq_epi32(high, _mm256_setzero_si256());
}

// The low 32 bits of the 4 + 4 doubles, in lanes 0, 1, 4, 5 (low half) and
// 2, 3, 6, 7 (high half).
ZELVANE_AVX2_INLINE __m256i lowWordsOf(__m256d low, __m256d high) {
    const __m256 words = _mm256_shuffle_ps(_mm256_castpd_ps(low), _mm256_castpd_ps(high), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm256_castps_si256(words);
}

struct Halves {
    __m256d low;   // lanes 0 to 3
    __m256d high;  // lanes 4 to 7
};

// t for the 8 lanes of `absBits` (|x| as bits), clamped to [0, 10] first: on
// the bits, which order like the values, so infinity and NaN go to 10.
ZELVANE_AVX2_INLINE Halves tanhHalves(__m256i absBits) {
    const __m256 clamped = _mm256_castsi256_ps(_mm256_min_epi32(absBits, _mm256_set1_epi32(0x41200000)));
    return {tanh4(_mm256_cvtps_pd(_mm256_castps256_ps128(clamped))),
            tanh4(_mm256_cvtps_pd(_mm256_extractf128_ps(clamped, 1)))};
}

// 8 lanes from `in` to `out`; returns a vector that is non-zero where a lane
// may be unsettled: wherever it is not zero, unsettledLanes tells which.
// (Lanes below 2^-12 take x whatever the kernel says, but may be reported
// too; the reference gives x for them as well.)
ZELVANE_AVX2_INLINE __m256i tanh8(const float* in, float* out) {
    const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i absBits = _mm256_and_si256(bits, _mm256_set1_epi32(0x7fffffff));
    const __m256i signBit = _mm256_xor_si256(bits, absBits);
    const __m256i isNaN = _mm256_cmpgt_epi32(absBits, _mm256_set1_epi32(0x7f800000));
    const __m256i isTiny = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x39800000), absBits);  // below 2^-12
    const Halves t = tanhHalves(absBits);
    const __m256 magnitude = _mm256_set_m128(_mm256_cvtpd_ps(t.high), _mm256_cvtpd_ps(t.low));
    // The sign goes back last, so tanh(-x) = -tanh(x) and -0 stays -0.
    const __m256i result = _mm256_or_si256(_mm256_castps_si256(magnitude), signBit);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(result, bits, isTiny));
    return _mm256_or_si256(unsettledBits(lowWordsOf(t.low, t.high)), isNaN);
}

// The lanes of the 8 values from `in` that tanh8 reports unsettled, as bits.
ZELVANE_AVX2_INLINE unsigned unsettledLanes(const float* in) {
    const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i absBits = _mm256_and_si256(bits, _mm256_set1_epi32(0x7fffffff));
    const Halves t = tanhHalves(absBits);
    // Back in lane order: 0, 1, 4, 5, 2, 3, 6, 7 holds lanes 0 to 7 of the
    // low half, then of the high half.
    const __m256i unsettled = _mm256_permutevar8x32_epi32(unsettledBits(lowWordsOf(t.low, t.high)),
                                                          _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const __m256i isNaN = _mm256_cmpgt_epi32(absBits, _mm256_set1_epi32(0x7f800000));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(unsettled, isNaN))));
}

}  // namespace

ZELVANE_TARGET_AVX2 void tanhArrayAvx2(const float* in, float* out, std::size_t count) {
    // Whole vectors of 8, with one test at the end: about one value in 2^14
    // is unsettled, so most arrays need no second look.
    const std::size_t whole = count / 8 * 8;
    __m256i unsettled = _mm256_setzero_si256();
    for (std::size_t i = 0; i < whole; i += 8) unsettled = _mm256_or_si256(unsettled, tanh8(in + i, out + i));
    if (__builtin_expect(!_mm256_testz_si256(unsettled, unsettled), 0))
        for (std::size_t i = 0; i < whole; i += 8) settleTanhLanes(in + i, out + i, unsettledLanes(in + i));

    const std::size_t restCount = count - whole;
    if (restCount == 0) return;
    float rest[8] = {};
    float restOut[8];
    std::memcpy(rest, in + whole, restCount * sizeof(float));
    if (!_mm256_testz_si256(tanh8(rest, restOut), _mm256_set1_epi32(-1)))
        settleTanhLanes(rest, restOut, unsettledLanes(rest) & ((1u << restCount) - 1));
    std::memcpy(out + whole, restOut, restCount * sizeof(float));
}
