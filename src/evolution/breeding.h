#pragma once
#include <vector>

#include "sim/animal.h"

// Sorts the population by fitness, descending (not stable; animals are moved,
// never copied), keeps the two fittest unchanged as elites, breeds every other
// animal's network from them, and restarts every animal alive, fed, at a
// random place and heading.
void breedNextGeneration(std::vector<Animal>& population);
