#pragma once
#include <cstdint>
#include <vector>

#include "platform/frame_input.h"
#include "sim/animal.h"
#include "sim/food_lanes.h"

// One living animal's update step is, in this order:
//   senseFood, writeInputs, network.feedForward, moveKinematic or
//   moveMomentum, eatAndScore.
// Animals act one after another, so an earlier animal's meal (or the refill it
// triggers) changes what later animals sense and eat in the same step.

enum class SteeringMode { Kinematic, Momentum };

// Finds the nearest uneaten pellet (the last one among equals) and stores its
// distance and bearing.
void senseFood(Animal& animal, const std::vector<Food>& food);

// The same, searching `lanes`, which must describe `food` (the world step's
// fast path).
void senseFood(Animal& animal, const std::vector<Food>& food, FoodLanes& lanes);

// Writes the three network inputs: the logistic of the food distance, and the
// alignment of the previous step's facing with the previous step's food
// direction, straight and turned a quarter clockwise.
void writeInputs(Animal& animal);

// Speed along the heading; forward and back change it, right and left turn.
// W, Down, A and D held suspend the speed decay for every animal.
void moveKinematic(Animal& animal, const FrameInput& input);

// A velocity pushed by thrust along the facing, slowed by drag, capped at 500.
void moveMomentum(Animal& animal);

// Drains energy, rewards heading toward and being near food, eats at most one
// touched pellet (refilling all pellets when the last is gone) and ends the
// animal's life when its energy is spent.
void eatAndScore(Animal& animal, std::vector<Food>& food, int32_t& animalsAlive);

// The same, searching `lanes`, which must describe `food` and are kept in
// step with the meal and the refill. The latest search of `lanes` must be
// this animal's own senseFood of this step (or none since they were loaded):
// the mouth scan is skipped when that search found no pellet within reach.
void eatAndScore(Animal& animal, std::vector<Food>& food, FoodLanes& lanes, int32_t& animalsAlive);

// Wraps a heading into [0, 360): the heading is taken as radians by cos and
// sin, but wrapped at 360.
float wrapHeading(float heading);
