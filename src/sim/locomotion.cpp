#include "sim/locomotion.h"

#include <cmath>

namespace {

constexpr float turnRate = 4.0f;          // heading units per second
constexpr float speedLimit = 250.0f;      // tested before accelerating
constexpr float speedDecay = 30.0f;       // per second, while no steering key is held
constexpr float thrustForce = 750.0f;     // Momentum, forward; back is -750
constexpr float drag = 500.0f;            // Momentum, per second
constexpr float restThreshold = 0.1f;     // Momentum: slower than this stops
constexpr float velocityCap = 500.0f;     // Momentum

bool active(float output) { return output > 0; }

// cos and sin of the heading in double precision, stored as floats.
Vector2 facingOf(float heading, CosSinMemo* memo) {
    return memo != nullptr ? cosSinOf(heading, *memo) : cosSinOf(heading);
}

}  // namespace

float wrapHeading(float heading) {
    // Already in [0, 360) (also -0): fmod would return it unchanged.
    if (heading >= 0.0f && heading < 360.0f) return heading;
    float wrapped = static_cast<float>(std::fmod(static_cast<double>(heading), 360.0));
    if (wrapped < 0) wrapped = static_cast<float>(static_cast<double>(wrapped) + 360.0);
    return wrapped;
}

void moveKinematic(Animal& animal, bool keepSpeed, CosSinMemo* facing) {
    const float dt = stepSeconds;
    animal.heading = wrapHeading(animal.heading);

    if (animal.speed > 0 && !keepSpeed)
        animal.speed = animal.speed - speedDecay * dt;  // may overshoot below 0 for this step's move
    else if (animal.speed < 0)
        animal.speed = 0;

    // The move uses the speed and heading that the previous step's outputs left.
    animal.facing = facingOf(animal.heading, facing);
    const float c = animal.facing.x;
    const float s = animal.facing.y;
    const double speed = animal.speed;
    animal.position.x = static_cast<float>(animal.position.x + static_cast<double>(dt) * (c * speed));
    animal.position.y = static_cast<float>(animal.position.y + static_cast<double>(dt) * (s * speed));

    const std::vector<float>& out = animal.network.outputs;
    if (active(out[0]) && animal.speed < speedLimit) animal.speed = animal.speed + dt * animal.acceleration;
    if (active(out[1]) && animal.speed > 0) animal.speed = animal.speed - dt * animal.acceleration;
    if (active(out[3])) animal.heading = animal.heading - turnRate * dt;
    if (active(out[2])) animal.heading = animal.heading + turnRate * dt;
}

void moveMomentum(Animal& animal, CosSinMemo* memo) {
    const float dt = stepSeconds;
    animal.heading = wrapHeading(animal.heading);
    const Vector2 facing = facingOf(animal.heading, memo);
    animal.facing = facing;

    // `speed` belongs to the Kinematic model; here it only gates the thrust.
    const std::vector<float>& out = animal.network.outputs;
    float thrust = 0.0f;
    if (active(out[0]) && animal.speed < speedLimit) thrust = thrustForce;
    if (active(out[1]) && animal.speed > 0) thrust = -thrustForce;

    if (active(out[3])) animal.heading = animal.heading - turnRate * dt;
    if (active(out[2])) animal.heading = animal.heading + turnRate * dt;

    Vector2 v = animal.velocity;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length < restThreshold) {
        v = {0.0f, 0.0f};
    } else {
        // Drag shortens the velocity along its own direction, never past zero.
        const float slowdown = drag * dt;
        const float m = slowdown <= length ? slowdown : length;
        v = {v.x - m * (v.x / length), v.y - m * (v.y / length)};
    }

    const float push = dt * thrust;
    v = {v.x + push * facing.x, v.y + push * facing.y};

    const float capped = std::sqrt(v.x * v.x + v.y * v.y);
    if (capped > velocityCap) v = {(v.x / capped) * velocityCap, (v.y / capped) * velocityCap};

    animal.velocity = v;
    animal.position = {animal.position.x + dt * v.x, animal.position.y + dt * v.y};
}
