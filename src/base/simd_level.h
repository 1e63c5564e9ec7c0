#pragma once
// The vector paths of the hot loops, as the rest of the program names and
// chooses them. Only the kernels' own files include simd.h, with the
// intrinsics and the vector types.

enum class SimdLevel { Portable, Avx2, Avx512 };  // in rising order

// The best level this processor runs. Asked once, when a world is made (the
// level is then a setting of that world, passed to the hot loops); nothing
// here is cached.
inline SimdLevel supportedSimdLevel() {
#if defined(__x86_64__) || defined(__i386__)
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return SimdLevel::Portable;
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")
               ? SimdLevel::Avx512
               : SimdLevel::Avx2;
#else
    return SimdLevel::Portable;
#endif
}

// `level`, or the supported one when that is lower: asking for more than the
// processor has gives what it has.
inline SimdLevel usableSimdLevel(SimdLevel level) {
    const SimdLevel supported = supportedSimdLevel();
    return level < supported ? level : supported;
}

inline const char* simdLevelName(SimdLevel level) {
    return level == SimdLevel::Avx512 ? "AVX-512" : level == SimdLevel::Avx2 ? "AVX2" : "SSE2";
}

