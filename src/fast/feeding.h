#pragma once
#include <cstdint>
#include <vector>

#include "base/cos_sin.h"
#include "fast/pellet_index.h"
#include "sim/animal.h"
#include "sim/feeding.h"

struct Rng;

// The fast form of eatAndScore (sim/feeding.h) after its scoreTurn: the
// meal, with the refill it may bring, and the end of the turn, the mouth test
// searching `index`, which must describe `food` and is kept in step with the
// meal and the refill. `mouth` is what scoreTurn gave for this animal's turn,
// and `clearance` what this animal's own sensing of this step proved (the
// mouth test is skipped when no pellet can be within reach).
void eatAndEndTurn(Animal& animal, const Mouth& mouth, std::vector<Food>& food, PelletIndex& index,
                   const PelletClearance& clearance, int32_t& animalsAlive, Rng& rng, const Rules& rules);

// The part of eatAndEndTurn that comes after the mouth test: `meal` is the
// first uneaten pellet in array order that the mouth touches (firstTouchedPellet,
// the pellet count for none), `alignment` the mouth's.
void eatMealAndEndTurn(Animal& animal, std::size_t meal, float alignment, std::vector<Food>& food, PelletIndex& index,
                       int32_t& animalsAlive, Rng& rng, const Rules& rules);
