#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/animal.h"

struct Rng;
class WorkerTeam;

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

// What breeding keeps from one generation to the next, to reuse its storage.
struct BreedingScratch {
    std::vector<Network> parents;  // copies of the two parent networks
    std::vector<float> drawn;      // the shared-out breeding's drawn weights: two blocks of children
};

// Children per block of the shared-out breeding: the caller draws one block
// while the other threads copy the previous one into the networks.
constexpr std::size_t breedingBlock = 32;

// The same again, the weights' copying shared out over `team` (when it has
// more than one thread; else the one above). Every draw still comes on the
// caller in the same order, so the same bits come out at every thread count.
void breedNextGeneration(std::vector<Animal>& population, BreedingScratch& scratch, Rng& rng, const Rules& rules,
                         WorkerTeam* team);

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
