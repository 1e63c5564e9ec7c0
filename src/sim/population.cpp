#include <utility>

#include "platform/random.h"
#include "sim/animal.h"

namespace {

// x drawn before y; a coordinate can be exactly 1200.
Vector2 randomWorldPosition() {
    const float x = static_cast<float>(randomValue(0, worldWidth));
    const float y = static_cast<float>(randomValue(0, worldHeight));
    return {x, y};
}

Vector2 randomDrift() {
    const float x = static_cast<float>(randomValue(-10, 10));
    const float y = static_cast<float>(randomValue(-10, 10));
    return {x, y};
}

}  // namespace

void createPopulation(std::vector<Animal>& animals) {
    // The population keeps its storage for the whole run: the best animal is
    // held by its place in this array.
    if (animals.capacity() < animals.size() + populationSize) animals.reserve(animals.size() + populationSize);
    for (int i = 0; i < populationSize; ++i) {
        Animal animal;
        animal.network = randomNetwork();
        animal.position = randomWorldPosition();
        animals.push_back(std::move(animal));
    }
}

void spawnFood(std::vector<Food>& food) {
    for (int i = 0; i < foodCount; ++i) {
        Food pellet;
        pellet.position = randomWorldPosition();
        pellet.velocity = randomDrift();
        pellet.innerColor = randomOpaqueColor();
        pellet.outerColor = randomOpaqueColor();
        food.push_back(pellet);
    }
}

void respawnFood(std::vector<Food>& food) {
    for (Food& pellet : food) {
        pellet.eaten = false;
        pellet.position = randomWorldPosition();
        pellet.velocity = randomDrift();
    }
}
