#pragma once
#include <cstdint>

#include "world/world.h"

// The world a run starts from: under `rules` (valid ones: see rulesProblem),
// seeded with `seed`, populated, stepping in `mode` on the best vector path
// of this processor (or `simd` when that is lower). The window program, the
// trainer, the tests and the benchmark all start here.
World makeWorld(const Rules& rules, uint64_t seed, SteeringMode mode = SteeringMode::Kinematic,
                SimdLevel simd = SimdLevel::Avx512);

// The same under the default rules.
World makeWorld(uint64_t seed, SteeringMode mode = SteeringMode::Kinematic, SimdLevel simd = SimdLevel::Avx512);
