#pragma once
#include <vector>

#include "sim/animal.h"

struct Rng;

// Appends the rules' population of animals, each with a random network of
// the rules' shape (all of its draws first), then a random position.
void createPopulation(std::vector<Animal>& animals, Rng& rng, const Rules& rules);

// Appends the rules' pellets: position, drift, inner and outer colour, 10
// draws each.
void spawnFood(std::vector<Food>& food, Rng& rng, const Rules& rules);

// New position and drift for every pellet, all uneaten; nutrition, radius and
// colours stay.
void respawnFood(std::vector<Food>& food, Rng& rng, const Rules& rules);
