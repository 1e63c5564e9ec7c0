#pragma once
#include <cstdint>

#include "world/world.h"

// The world a run starts from: seeded with `seed`, populated, stepping in
// `mode` on the best vector path of this processor (or `simd` when that is
// lower). The window program, the trainer, the tests and the benchmark all
// start here.
World makeWorld(uint64_t seed, SteeringMode mode = SteeringMode::Kinematic, SimdLevel simd = SimdLevel::Avx512);
