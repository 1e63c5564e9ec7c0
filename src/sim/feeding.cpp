/*
 * Plays out the feeding end of an animal's step: energy drain and steering reward, then at most
 * one meal, then the death check. The mouth segment and alignment worked out while scoring are
 * handed on to the pellet search and the meal's reward. The animal's food distance, food bearing
 * and facing must be up to date beforehand, as the scores are built from them.
 */
#include "sim/feeding.h"

#include "base/cos_sin.h"
#include "sim/population.h"

std::size_t firstTouchedPellet(const std::vector<Food>& food, Vector2 mouthStart, Vector2 mouthEnd) {
    for (std::size_t i = 0; i < food.size(); ++i)
        if (!food[i].eaten && checkCollisionCircleLine(food[i].position, food[i].radius, mouthStart, mouthEnd))
            return i;
    return food.size();
}

bool anyUneaten(const std::vector<Food>& food) {
    for (const Food& pellet : food)
        if (!pellet.eaten) return true;
    return false;
}

Mouth scoreTurn(Animal& animal, Vector2 foodDirection, const Rules& rules) {
    const float dt = rules.stepSeconds();
    const float nearnessScale = rules.fitness.nearnessScale;  // pixels at which the nearness reward reaches 0
    const float mouthLength = rules.fitness.mouthLength;      // along the facing
    animal.energy = animal.energy - dt * rules.energy.drain;

    const float c = foodDirection.x;
    const float s = foodDirection.y;
    animal.foodDirection = {c, s};  // the next step's sensing reads this

    // Cosine between the direction of travel and the direction to the food.
    const float alignment = c * animal.facing.x + s * animal.facing.y;
    // Facing a pellet half of nearnessScale away earns dt * 1.5; facing directly away from one at
    // twice the scale costs dt * 2.
    animal.fitness = animal.fitness + dt * (alignment + (1 - animal.foodDistance / nearnessScale));

    const Vector2 mouthStart = animal.position;
    const Vector2 mouthEnd = {animal.position.x + mouthLength * animal.facing.x,
                              animal.position.y + mouthLength * animal.facing.y};
    return {mouthStart, mouthEnd, alignment};
}

void eatPellet(Animal& animal, Food& pellet, float alignment, const Rules& rules) {
    const float mealReward = rules.fitness.mealReward;  // plus this much times the alignment
    animal.energy = animal.energy + pellet.nutrition;
    // The alignment runs from -1 to 1, so a meal is worth between nothing and twice mealReward.
    animal.fitness = (animal.fitness + mealReward) + mealReward * alignment;
    pellet.eaten = true;
}

void endTurn(Animal& animal, int32_t& animalsAlive) {
    // Checked after the meal, so a pellet can save an animal whose drain took it to zero or below.
    // Testing alive keeps a dead animal from being counted off twice.
    if (animal.energy <= 0 && animal.alive) {
        animal.alive = false;
        --animalsAlive;
    }
}

void eatAndScore(Animal& animal, std::vector<Food>& food, int32_t& animalsAlive, Rng& rng, const Rules& rules) {
    const Mouth mouth = scoreTurn(animal, cosSinOf(animal.foodBearing), rules);
    // At most one meal per step: the earliest touched uneaten pellet.
    const std::size_t meal = firstTouchedPellet(food, mouth.start, mouth.end);
    if (meal < food.size()) {
        eatPellet(animal, food[meal], mouth.alignment, rules);
        if (!anyUneaten(food)) respawnFood(food, rng, rules);
    }
    endTurn(animal, animalsAlive);
}
