#include "sim/feeding.h"

#include <cassert>
#include <cmath>

#include "base/geometry.h"
#include "sim/population.h"

namespace {

bool anyUneaten(const std::vector<Food>& food) {
    for (const Food& pellet : food)
        if (!pellet.eaten) return true;
    return false;
}

// The pellet search of a meal: on the columns when they are given, else on
// the food array.
struct MouthScan {
    PelletColumns* columns;
    const PelletClearance* clearance;
    SimdLevel level;
    CosSinMemo* foodDirection;  // may be null
};

// The whole of feeding.
void feed(Animal& animal, std::vector<Food>& food, const MouthScan& scan, int32_t& animalsAlive, Rng& rng,
          const Rules& rules) {
    const float dt = rules.stepSeconds();
    const float nearnessScale = rules.fitness.nearnessScale;  // pixels at which the nearness reward reaches 0
    const float mouthLength = rules.fitness.mouthLength;      // along the facing
    const float mealReward = rules.fitness.mealReward;        // plus this much times the alignment
    animal.energy = animal.energy - dt * rules.energy.drain;

    const Vector2 direction = scan.foodDirection != nullptr ? cosSinOf(animal.foodBearing, *scan.foodDirection)
                                                            : cosSinOf(animal.foodBearing);
    const float c = direction.x;
    const float s = direction.y;
    animal.foodDirection = {c, s};  // the next step's sensing reads this

    // Cosine between the direction of travel and the direction to the food.
    const float alignment = c * animal.facing.x + s * animal.facing.y;
    animal.fitness = animal.fitness + dt * (alignment + (1 - animal.foodDistance / nearnessScale));

    const Vector2 mouthStart = animal.position;
    const Vector2 mouthEnd = {animal.position.x + mouthLength * animal.facing.x,
                              animal.position.y + mouthLength * animal.facing.y};
    // At most one meal per step: the earliest touched uneaten pellet.
    const std::size_t meal =
        scan.columns != nullptr ? firstTouchedPellet(*scan.columns, mouthStart, mouthEnd, scan.clearance, scan.level)
                                : firstTouchedPellet(food, mouthStart, mouthEnd);
    if (meal < food.size()) {
        Food& pellet = food[meal];
        animal.energy = animal.energy + pellet.nutrition;
        animal.fitness = (animal.fitness + mealReward) + mealReward * alignment;
        pellet.eaten = true;
        if (scan.columns != nullptr) markEaten(*scan.columns, meal);
        if (!anyUneaten(food)) {
            respawnFood(food, rng, rules);
            if (scan.columns != nullptr) loadPelletColumns(*scan.columns, food);
        }
    }

    // The meal comes first, so a meal in the last moment saves the animal.
    if (animal.energy <= 0 && animal.alive) {
        animal.alive = false;
        --animalsAlive;
    }
}

}  // namespace

void eatAndScore(Animal& animal, std::vector<Food>& food, int32_t& animalsAlive, Rng& rng, const Rules& rules) {
    feed(animal, food, {nullptr, nullptr, SimdLevel::Portable, nullptr}, animalsAlive, rng, rules);
}

void eatAndScore(Animal& animal, std::vector<Food>& food, PelletColumns& columns, const PelletClearance& clearance,
                 int32_t& animalsAlive, Rng& rng, const Rules& rules, SimdLevel level, CosSinMemo* foodDirection) {
    assert(pelletColumnsMatch(columns, food));
    feed(animal, food, {&columns, &clearance, level, foodDirection}, animalsAlive, rng, rules);
}
