#pragma once
#include <cstdint>

// The one random generator every draw of a run shares (xoshiro128**, seeded
// with splitmix64). A run is a pure function of its seed and its input, so
// the order of calls is part of the program's behaviour.

void seedRandom(uint64_t seed);

// Next raw 32-bit output of the generator.
uint32_t nextRandom();

// A uniformly drawn integer of the closed range [min, max]; the bounds may
// come in either order.
int randomValue(int min, int max);
