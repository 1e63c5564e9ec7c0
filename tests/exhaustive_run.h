#pragma once
// The frame the exhaustive checks share: every vector path this processor
// runs, the work on two threads, and the closing line.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "base/simd_level.h"

// Runs check(levels) on two threads at once (each takes blocks of the range
// until none is left), with every level the processor runs; then prints
// "<range>, paths: ...; N mismatches; S s" and returns the exit status, 1
// when there were mismatches.
inline int runExhaustive(const char* range, void (*check)(const std::vector<SimdLevel>&),
                         const std::atomic<uint64_t>& mismatches) {
    std::vector<SimdLevel> levels = {SimdLevel::Portable};
    if (supportedSimdLevel() >= SimdLevel::Avx2) levels.push_back(SimdLevel::Avx2);
    if (supportedSimdLevel() >= SimdLevel::Avx512) levels.push_back(SimdLevel::Avx512);

    const auto start = std::chrono::steady_clock::now();
    std::thread second(check, std::cref(levels));
    check(levels);
    second.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%s, paths:", range);
    for (SimdLevel level : levels) std::printf(" %s", simdLevelName(level));
    std::printf("; %llu mismatches; %.0f s\n", static_cast<unsigned long long>(mismatches.load()), seconds);
    return mismatches.load() == 0 ? 0 : 1;
}
