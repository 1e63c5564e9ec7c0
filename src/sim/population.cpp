/*
 * Fills and refills a world's animals and pellets from the rules, with all randomness taken from
 * the caller's generator. The two creating functions append, so a caller that wants a fresh world
 * empties its vectors first. The order of draws is part of the result: moving, adding or dropping
 * one shifts the values drawn after it.
 */
#include "sim/population.h"

#include <utility>

#include "base/rng.h"

namespace {

// x drawn before y; a coordinate can be exactly the width or height.
Vector2 randomWorldPosition(Rng& rng, const Rules& rules) {
    const float x = static_cast<float>(rng.randomValue(0, rules.world.width));
    const float y = static_cast<float>(rng.randomValue(0, rules.world.height));
    return {x, y};
}

Vector2 randomDrift(Rng& rng, const Rules& rules) {
    // Each component has its own draw, so a pelletDrift of 3 allows a velocity of (3, 3), about
    // 4.2 long.
    const int32_t drift = rules.world.pelletDrift;
    const float x = static_cast<float>(rng.randomValue(-drift, drift));
    const float y = static_cast<float>(rng.randomValue(-drift, drift));
    return {x, y};
}

}  // namespace

void createPopulation(std::vector<Animal>& animals, Rng& rng, const Rules& rules) {
    const std::vector<int32_t> layerSizes = networkLayerSizes(rules);
    // Worked out once, since the shape depends only on the rules.
    animals.reserve(animals.size() + static_cast<std::size_t>(rules.population.size));
    for (int32_t i = 0; i < rules.population.size; ++i) {
        Animal animal;
        animal.network = randomNetwork(rng, layerSizes);
        animal.position = randomWorldPosition(rng, rules);
        animal.energy = rules.energy.start;
        animal.acceleration = rules.locomotion.acceleration;
        animals.push_back(std::move(animal));
    }
}

void spawnFood(std::vector<Food>& food, Rng& rng, const Rules& rules) {
    food.reserve(food.size() + static_cast<std::size_t>(rules.world.pellets));
    for (int32_t i = 0; i < rules.world.pellets; ++i) {
        Food pellet;
        pellet.nutrition = rules.world.pelletNutrition;
        pellet.radius = rules.world.pelletRadius;
        pellet.position = randomWorldPosition(rng, rules);
        pellet.velocity = randomDrift(rng, rules);
        pellet.innerColor = randomOpaqueColor(rng);
        pellet.outerColor = randomOpaqueColor(rng);
        food.push_back(pellet);
    }
}

void respawnFood(std::vector<Food>& food, Rng& rng, const Rules& rules) {
    // Works in place, so the pellet count and each pellet's index stay the same.
    for (Food& pellet : food) {
        pellet.eaten = false;
        pellet.position = randomWorldPosition(rng, rules);
        pellet.velocity = randomDrift(rng, rules);
    }
}
