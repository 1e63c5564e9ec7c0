#include <cmath>
#include <limits>

#include "sim/behaviour.h"

void senseFood(Animal& animal, const std::vector<Food>& food) {
    float best = std::numeric_limits<float>::infinity();
    const Food* candidate = &food.front();
    const Vector2 at = animal.position;
    for (const Food& pellet : food) {
        if (pellet.eaten) continue;
        const float dx = at.x - pellet.position.x;
        const float dy = at.y - pellet.position.y;
        // Squares and root in double precision (a float squared is exact in
        // a double), the distance kept as a float.
        const float d = static_cast<float>(std::sqrt(std::pow(static_cast<double>(dy), 2) +
                                                     std::pow(static_cast<double>(dx), 2)));
        if (d <= best) {  // among equal distances the later pellet wins
            best = d;
            candidate = &pellet;
        }
    }
    animal.foodDistance = best;
    animal.foodBearing = std::atan2(candidate->position.y - at.y, candidate->position.x - at.x);
}

void writeInputs(Animal& animal) {
    std::vector<Neuron>& inputs = animal.network.layers[0].neurons;

    // Logistic of the distance: 0.5 at the pellet, exactly 1 from about 16.6 pixels on.
    inputs[0].value = 1.0f / (1.0f + std::exp(-animal.foodDistance));

    const Vector2 direction = animal.foodDirection;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    Vector2 n = {0.0f, 0.0f};
    if (length > 0) {
        const float inverse = 1.0f / length;
        n = {direction.x * inverse, direction.y * inverse};
    }
    const Vector2 f = animal.facing;
    inputs[1].value = n.x * f.x + n.y * f.y;

    // The facing turned a quarter turn toward increasing angle (clockwise on
    // screen), dotted with n: positive when the food lies to the right.
    const float quarter = 1.5707964f;
    const float c = std::cos(quarter);  // tiny, not zero
    const float s = std::sin(quarter);
    inputs[2].value = (c * f.x - s * f.y) * n.x + (c * f.y + s * f.x) * n.y;
}
