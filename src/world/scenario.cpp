/*
 * Builds a starting world: the overload without rules passes the default ones to the other, which
 * stores settings before populating.
 */
#include "world/scenario.h"

#include <cassert>

#include "base/atan2_array.h"

World makeWorld(uint64_t seed, SteeringMode mode, SimdLevel simd) {
    return makeWorld(defaultRules(), seed, mode, simd);
}

World makeWorld(const Rules& rules, uint64_t seed, SteeringMode mode, SimdLevel simd) {
    assert(rulesProblem(rules).empty());
    World world;
    world.run.rules = rules;
    world.run.rng = Rng(seed);
    world.run.seed = seed;
    world.run.controls.steeringMode = mode;
    world.simd = usableSimdLevel(simd);
    world.vectorBearings = atan2ArrayMatchesLibrary();
    // Must follow the assignments above: food, then animals, are made with the stored rules and
    // the seeded generator.
    populateWorld(world);
    return world;
}
