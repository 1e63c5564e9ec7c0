#include "sim/sensing.h"

#include <cmath>
#include <limits>

NearestPellet nearestUneatenPellet(const std::vector<Food>& food, Vector2 at) {
    NearestPellet nearest = {0, std::numeric_limits<float>::infinity()};
    for (std::size_t i = 0; i < food.size(); ++i) {
        if (food[i].eaten) continue;
        const float d = pelletDistance(at, food[i].position);
        if (d <= nearest.distance) nearest = {i, d};  // of equal distances the later pellet wins
    }
    return nearest;
}

void senseFood(Animal& animal, const std::vector<Food>& food) {
    const NearestPellet nearest = nearestUneatenPellet(food, animal.position);
    storeSensing(animal, nearest, bearingTo(animal.position, food[nearest.index].position));
}

void storeSensing(Animal& animal, NearestPellet nearest, float bearing) {
    animal.foodDistance = nearest.distance;
    animal.foodBearing = bearing;
}

void inputsOf(const Animal& animal, float inputs[inputCount]) {
    // Logistic of the distance: 0.5 at the pellet, exactly 1 from about 16.6
    // pixels on. From 17 on e^-d < 2^-24 and 1 + e^-d rounds to 1, so the
    // exponential (slow where it underflows) is left out there.
    const float d = animal.foodDistance;
    inputs[0] = d >= 17.0f ? 1.0f : 1.0f / (1.0f + std::exp(-d));

    const Vector2 direction = animal.foodDirection;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    Vector2 n = {0.0f, 0.0f};
    if (length > 0) {
        const float inverse = 1.0f / length;
        n = {direction.x * inverse, direction.y * inverse};
    }
    const Vector2 f = animal.facing;
    inputs[1] = n.x * f.x + n.y * f.y;

    // The facing turned a quarter turn toward increasing angle (clockwise on
    // screen), dotted with n: positive when the food lies to the right.
    const float quarter = 1.5707964f;
    const float c = std::cos(quarter);  // tiny, not zero
    const float s = std::sin(quarter);
    inputs[2] = (c * f.x - s * f.y) * n.x + (c * f.y + s * f.x) * n.y;
}

void writeInputs(Animal& animal) {
    float inputs[inputCount];
    inputsOf(animal, inputs);
    std::vector<Neuron>& neurons = animal.network.layers[0].neurons;
    for (int32_t k = 0; k < inputCount; ++k) neurons[static_cast<std::size_t>(k)].value = inputs[k];
}
