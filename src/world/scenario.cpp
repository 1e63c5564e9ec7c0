#include "world/scenario.h"

#include "base/atan2_array.h"

World makeWorld(uint64_t seed, SteeringMode mode, SimdLevel simd) {
    World world;
    world.rng = Rng(seed);
    world.seed = seed;
    world.controls.steeringMode = mode;
    world.simd = usableSimdLevel(simd);
    world.vectorBearings = atan2ArrayMatchesLibrary();
    populateWorld(world);
    return world;
}
