#pragma once
#include <cstdint>
#include <vector>

#include "base/cos_sin.h"
#include "base/simd_level.h"
#include "sim/animal.h"
#include "sim/pellet_columns.h"

struct Rng;

// Drains energy, rewards heading toward and being near food, eats at most one
// touched pellet (refilling all pellets from `rng` when the last is gone) and
// ends the animal's life when its energy is spent.
void eatAndScore(Animal& animal, std::vector<Food>& food, int32_t& animalsAlive, Rng& rng, const Rules& rules);

// The same, searching `columns`, which must describe `food` and are kept in
// step with the meal and the refill. `clearance` is what this animal's own
// senseFood of this step proved (the mouth scan is skipped when no pellet can
// be within reach). `foodDirection` may already hold the cosine and sine of
// the animal's foodBearing; it is checked by the angle.
void eatAndScore(Animal& animal, std::vector<Food>& food, PelletColumns& columns, const PelletClearance& clearance,
                 int32_t& animalsAlive, Rng& rng, const Rules& rules, SimdLevel level,
                 CosSinMemo* foodDirection = nullptr);
