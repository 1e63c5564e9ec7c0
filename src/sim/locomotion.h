#pragma once
#include "base/cos_sin.h"
#include "sim/animal.h"

// The two ways animals move, one for all animals at once.
enum class SteeringMode { Kinematic, Momentum };

// Speed along the heading; forward and back change it, right and left turn.
// `keepSpeed` (a steering key held: W, Down, A or D) suspends the speed decay.
// `facing`, when given, may already hold the cosine and sine of the wrapped
// heading (worked out with the other animals'); it is checked by the angle.
// The move steers by the network's outputs, or by `outputs` when given (the
// same four values, held beside the network by the fast step).
void moveKinematic(Animal& animal, bool keepSpeed, const Rules& rules, CosSinMemo* facing = nullptr,
                   const float* outputs = nullptr);

// A velocity pushed by thrust along the facing, slowed by drag, capped.
void moveMomentum(Animal& animal, const Rules& rules, CosSinMemo* facing = nullptr, const float* outputs = nullptr);

// Wraps a heading into [0, 360): the heading is taken as radians by cos and
// sin, but wrapped at 360.
float wrapHeading(float heading);
