#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "base/rules.h"
#include "sim/animal.h"

struct Rng;

// The mouth test: the first uneaten pellet in array order that the segment
// mouthStart-mouthEnd touches (checkCollisionCircleLine), or the pellet count
// when there is none.
std::size_t firstTouchedPellet(const std::vector<Food>& food, Vector2 mouthStart, Vector2 mouthEnd);

// Drains energy, rewards heading toward and being near food, eats at most one
// touched pellet (refilling all pellets from `rng` when the last is gone) and
// ends the animal's life when its energy is spent. In that order, which the
// parts below give one by one to the step's fast form.
void eatAndScore(Animal& animal, std::vector<Food>& food, int32_t& animalsAlive, Rng& rng, const Rules& rules);

// Where a turn's mouth lies, and how well the animal heads toward its food.
struct Mouth {
    Vector2 start;
    Vector2 end;
    float alignment;  // cosine between the direction of travel and the direction to the food
};

// The first part of feeding: the energy drain and the step's reward.
// `foodDirection` is the cosine and sine of the animal's foodBearing
// (cosSinOf); it is kept for the next step's sensing.
Mouth scoreTurn(Animal& animal, Vector2 foodDirection, const Rules& rules);

// The meal: the animal eats `pellet`, which its mouth touched.
void eatPellet(Animal& animal, Food& pellet, float alignment, const Rules& rules);

// True when some pellet is uneaten; once none is, the pellets are refilled.
bool anyUneaten(const std::vector<Food>& food);

// The end of a turn: an animal whose energy is spent dies (after the meal, so
// a meal in the last moment saves it).
void endTurn(Animal& animal, int32_t& animalsAlive);
