#pragma once
#include <cstdint>

#include "sim/animal.h"

// The two ways animals move, one for all animals at once.
enum class SteeringMode { Kinematic, Momentum };

// The facing of one heading, remembered: most steps most animals do not
// turn, and then their next move needs no cosine and sine. Belongs to one
// animal's moves; a wrong memo costs only the recomputation (it is looked up
// by the heading's bits).
struct FacingMemo {
    bool valid = false;
    uint32_t headingBits = 0;  // the wrapped heading `facing` was computed from
    Vector2 facing = {0, 0};
};

// Speed along the heading; forward and back change it, right and left turn.
// `keepSpeed` (a steering key held: W, Down, A or D) suspends the speed decay.
// `memo`, when given, keeps the facing of the animal's latest heading.
void moveKinematic(Animal& animal, bool keepSpeed, FacingMemo* memo = nullptr);

// A velocity pushed by thrust along the facing, slowed by drag, capped at 500.
void moveMomentum(Animal& animal, FacingMemo* memo = nullptr);

// Wraps a heading into [0, 360): the heading is taken as radians by cos and
// sin, but wrapped at 360.
float wrapHeading(float heading);
