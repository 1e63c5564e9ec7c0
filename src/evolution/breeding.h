#pragma once
#include <cstdint>
#include <vector>

#include "sim/animal.h"

struct Rng;

// Sorts the population by fitness, descending (not stable; animals are moved,
// never copied), keeps the rules' survivors (the fittest, two by default)
// unchanged as elites, breeds every other animal's network from the two
// fittest, and restarts every animal alive, fed, at a random place and
// heading.
void breedNextGeneration(std::vector<Animal>& population, Rng& rng, const Rules& rules);

// The same, keeping the copies of the two parent networks in `parents`, whose
// storage a long run reuses from one generation to the next.
void breedNextGeneration(std::vector<Animal>& population, std::vector<Network>& parents, Rng& rng,
                         const Rules& rules);

// Rewrites every weight of `child` from the two parents (and mutates some,
// moving the colour with each mutation). parents[0] is the fitter one. Per
// connection, in order: one draw a of 0..100; below mutationFrom (80) it
// inherits, the fitter parent's weight when a <= firstParentUpTo (50), else
// the other's; otherwise three colour draws of -colourChange..colourChange
// and a new random weight.
void breedFrom(Network& child, const std::vector<Network>& parents, Rng& rng, const Rules::Breeding& rules);

// Shifts a colour channel by d percent of 255 in single precision, truncates
// toward zero and keeps the low 8 bits, so results outside 0..255 wrap:
// 0 with d = -1 gives 254, 255 with d = 10 gives 24.
uint8_t mutateChannel(uint8_t channel, int d);
