#pragma once
#include <cstdint>
#include <vector>

#include "sim/animal.h"

struct Rng;

// Sorts the population by fitness, descending (not stable; animals are moved,
// never copied), keeps the two fittest unchanged as elites, breeds every other
// animal's network from them, and restarts every animal alive, fed, at a
// random place and heading.
void breedNextGeneration(std::vector<Animal>& population, Rng& rng);

// The same, keeping the copies of the two parent networks in `parents`, whose
// storage a long run reuses from one generation to the next.
void breedNextGeneration(std::vector<Animal>& population, std::vector<Network>& parents, Rng& rng);

// Rewrites every weight of `child` from the two parents (and mutates some,
// moving the colour with each mutation). parents[0] is the fitter one. Per
// connection, in order: one draw a; a <= 50 takes the fitter parent's weight,
// a < 80 the other's, else three colour draws and a new random weight.
void breedFrom(Network& child, const std::vector<Network>& parents, Rng& rng);

// Shifts a colour channel by d percent of 255 in single precision, truncates
// toward zero and keeps the low 8 bits, so results outside 0..255 wrap:
// 0 with d = -1 gives 254, 255 with d = 10 gives 24.
uint8_t mutateChannel(uint8_t channel, int d);
