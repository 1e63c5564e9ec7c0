#include "sim/population.h"

#include <utility>

#include "base/rng.h"

namespace {

// x drawn before y; a coordinate can be exactly 1200.
Vector2 randomWorldPosition(Rng& rng) {
    const float x = static_cast<float>(rng.randomValue(0, worldWidth));
    const float y = static_cast<float>(rng.randomValue(0, worldHeight));
    return {x, y};
}

Vector2 randomDrift(Rng& rng) {
    const float x = static_cast<float>(rng.randomValue(-10, 10));
    const float y = static_cast<float>(rng.randomValue(-10, 10));
    return {x, y};
}

}  // namespace

void createPopulation(std::vector<Animal>& animals, Rng& rng) {
    animals.reserve(animals.size() + populationSize);
    for (int i = 0; i < populationSize; ++i) {
        Animal animal;
        animal.network = randomNetwork(rng);
        animal.position = randomWorldPosition(rng);
        animals.push_back(std::move(animal));
    }
}

void spawnFood(std::vector<Food>& food, Rng& rng) {
    for (int i = 0; i < foodCount; ++i) {
        Food pellet;
        pellet.position = randomWorldPosition(rng);
        pellet.velocity = randomDrift(rng);
        pellet.innerColor = randomOpaqueColor(rng);
        pellet.outerColor = randomOpaqueColor(rng);
        food.push_back(pellet);
    }
}

void respawnFood(std::vector<Food>& food, Rng& rng) {
    for (Food& pellet : food) {
        pellet.eaten = false;
        pellet.position = randomWorldPosition(rng);
        pellet.velocity = randomDrift(rng);
    }
}
