#include "sim/locomotion.h"

#include <cmath>

namespace {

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

void moveKinematic(Animal& animal, bool keepSpeed, const Rules& rules, CosSinMemo* facing, const float* outputs) {
    const float dt = rules.stepSeconds();
    const float turnRate = rules.locomotion.turnRate;      // heading units per second
    const float speedLimit = rules.locomotion.speedLimit;  // tested before accelerating
    const float speedDecay = rules.locomotion.slowDown;    // per second, while no steering key is held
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

    const float* const out = outputs != nullptr ? outputs : animal.network.outputs.data();
    if (active(out[0]) && animal.speed < speedLimit) animal.speed = animal.speed + dt * animal.acceleration;
    if (active(out[1]) && animal.speed > 0) animal.speed = animal.speed - dt * animal.acceleration;
    if (active(out[3])) animal.heading = animal.heading - turnRate * dt;
    if (active(out[2])) animal.heading = animal.heading + turnRate * dt;
}

void moveMomentum(Animal& animal, const Rules& rules, CosSinMemo* memo, const float* outputs) {
    const float dt = rules.stepSeconds();
    const float turnRate = rules.locomotion.turnRate;
    const float speedLimit = rules.locomotion.speedLimit;
    const float thrustForce = rules.locomotion.thrust;        // forward; back is its negative
    const float drag = rules.locomotion.drag;                 // per second
    const float restThreshold = rules.locomotion.restThreshold;  // slower than this stops
    const float velocityCap = rules.locomotion.velocityCap;
    animal.heading = wrapHeading(animal.heading);
    const Vector2 facing = facingOf(animal.heading, memo);
    animal.facing = facing;

    // `speed` belongs to the Kinematic model; here it only gates the thrust.
    const float* const out = outputs != nullptr ? outputs : animal.network.outputs.data();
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
