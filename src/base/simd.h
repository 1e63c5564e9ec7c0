#pragma once
// For the kernels' .cpp files only: everything else includes
// base/simd_level.h.
//
// The vector width of the hot loops (forward pass, tanh, food scans), chosen
// at run time so that one binary runs on any x86-64 processor: 512-bit
// AVX-512 or 256-bit AVX2 where the processor has them (each with the fused
// multiply-adds that the tanh kernels use; the network sums never fuse),
// otherwise the 128-bit SSE2 every x86-64 has. All give the same bits; only
// the speed differs. At the AVX-512 level the forward pass still runs blocks
// of 8 lanes (fast/forward_block.h explains why), and the mouth scan its AVX2 form.
//
// The kernels are written once with GCC vector types and forced inline into
// one wrapper per width; the wrapper compiled with target("avx2,fma") gets AVX2
// instructions, and so on.

#include <cstdint>
#include <cstring>

#include "base/simd_level.h"
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#define ZELVANE_TARGET_AVX2 __attribute__((target("avx2,fma")))
#define ZELVANE_TARGET_AVX512 __attribute__((target("avx2,fma,avx512f,avx512dq,avx512vl,avx512bw")))
#else
#define ZELVANE_TARGET_AVX2
#define ZELVANE_TARGET_AVX512
#endif
#define ZELVANE_INLINE inline __attribute__((always_inline))

// 256-bit vectors are passed only to and from always-inlined helpers, so no
// vector ever crosses a call between code built for different widths; the
// ABI note GCC gives for them does not apply (in any file including this).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace simd {

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef int32_t Int8 __attribute__((vector_size(32)));
typedef double Double4 __attribute__((vector_size(32)));
typedef int64_t Int64x4 __attribute__((vector_size(32)));

// N lanes of floats, of their bits, of doubles and of 64-bit integers, for
// kernels written once for every width.
template <int N>
struct Lanes {
    typedef float Float __attribute__((vector_size(4 * N)));
    typedef int32_t Int __attribute__((vector_size(4 * N)));
    typedef double Double __attribute__((vector_size(8 * N)));
    typedef int64_t Int64 __attribute__((vector_size(8 * N)));
};

// Unaligned loads and stores.
template <typename V, typename T>
ZELVANE_INLINE V load(const T* from) {
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <typename V, typename T>
ZELVANE_INLINE void store(T* to, V v) {
    std::memcpy(to, &v, sizeof v);
}


// One bit per lane, set where the lane (a comparison result) is true: lane i
// is bit i. Built from 128-bit halves, which every x86-64 has.
ZELVANE_INLINE unsigned laneBits(Int4 mask) {
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<unsigned>(_mm_movemask_ps((__m128)mask));
#else
    unsigned bits = 0;
    for (int lane = 0; lane < 4; ++lane) bits |= (mask[lane] != 0 ? 1u : 0u) << lane;
    return bits;
#endif
}

ZELVANE_INLINE unsigned laneBits(Int8 mask) {
    const Int4 low = __builtin_shufflevector(mask, mask, 0, 1, 2, 3);
    const Int4 high = __builtin_shufflevector(mask, mask, 4, 5, 6, 7);
    return laneBits(low) | laneBits(high) << 4;
}

typedef int32_t Int16 __attribute__((vector_size(64)));

// Narrowed to one byte per lane first: under AVX-512 that is one instruction.
ZELVANE_INLINE unsigned laneBits(Int16 mask) {
    typedef char Char16 __attribute__((vector_size(16)));
    const Char16 bytes = __builtin_convertvector(mask, Char16);
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<unsigned>(_mm_movemask_epi8((__m128i)bytes));
#else
    unsigned bits = 0;
    for (int lane = 0; lane < 16; ++lane) bits |= (bytes[lane] != 0 ? 1u : 0u) << lane;
    return bits;
#endif
}

typedef int64_t Int64x2 __attribute__((vector_size(16)));
typedef int64_t Int64x8 __attribute__((vector_size(64)));

ZELVANE_INLINE unsigned laneBits(Int64x2 mask) {
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<unsigned>(_mm_movemask_pd((__m128d)mask));
#else
    return (mask[0] != 0 ? 1u : 0u) | (mask[1] != 0 ? 2u : 0u);
#endif
}

ZELVANE_INLINE unsigned laneBits(Int64x4 mask) {
    return laneBits(Int64x2(__builtin_shufflevector(mask, mask, 0, 1))) |
           laneBits(Int64x2(__builtin_shufflevector(mask, mask, 2, 3))) << 2;
}

ZELVANE_INLINE unsigned laneBits(Int64x8 mask) {
    return laneBits(Int64x4(__builtin_shufflevector(mask, mask, 0, 1, 2, 3))) |
           laneBits(Int64x4(__builtin_shufflevector(mask, mask, 4, 5, 6, 7))) << 4;
}

typedef float Float16 __attribute__((vector_size(64)));

// The smallest lane, by halving: `a < b ? a : b` at each step, so a NaN lane
// loses to any number met in the same step.
ZELVANE_INLINE float smallestLane(Float4 v) {
    const Float4 pairs = __builtin_shufflevector(v, v, 2, 3, 0, 1);
    v = v < pairs ? v : pairs;
    const Float4 next = __builtin_shufflevector(v, v, 1, 0, 3, 2);
    v = v < next ? v : next;
    return v[0];
}

ZELVANE_INLINE float smallestLane(Float8 v) {
    const Float4 low = __builtin_shufflevector(v, v, 0, 1, 2, 3);
    const Float4 high = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    return smallestLane(low < high ? low : high);
}

ZELVANE_INLINE float smallestLane(Float16 v) {
    const Float8 low = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
    const Float8 high = __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
    return smallestLane(low < high ? low : high);
}

}  // namespace simd
