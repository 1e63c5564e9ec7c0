#pragma once
#include <vector>

#include "sim/animal.h"

struct Rng;

// Appends 50 animals, each with a random network (all of its draws first),
// then a random position.
void createPopulation(std::vector<Animal>& animals, Rng& rng);

// Appends 100 pellets: position, drift, inner and outer colour, 10 draws each.
void spawnFood(std::vector<Food>& food, Rng& rng);

// New position and drift for every pellet, all uneaten; nutrition, radius and
// colours stay.
void respawnFood(std::vector<Food>& food, Rng& rng);
