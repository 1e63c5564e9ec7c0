#include "world/scenario.h"

World makeWorld(uint64_t seed, SteeringMode mode, SimdLevel simd) {
    World world;
    world.rng = Rng(seed);
    world.seed = seed;
    world.controls.steeringMode = mode;
    world.simd = usableSimdLevel(simd);
    populateWorld(world);
    return world;
}
