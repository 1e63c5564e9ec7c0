#pragma once
#include <vector>

#include "base/simd.h"
#include "sim/animal.h"
#include "sim/pellet_columns.h"

// One living animal's update step is, in this order: senseFood, writeInputs,
// feedForward, moveKinematic or moveMomentum, eatAndScore. Animals act one
// after another, so an earlier animal's meal (or the refill it triggers)
// changes what later animals sense and eat in the same step.

// Finds the nearest uneaten pellet (the last one among equals) and stores its
// distance and bearing.
void senseFood(Animal& animal, const std::vector<Food>& food);

// The same, searching `columns`, which must describe `food`. Returns what the
// search proved, for the mouth scan of this animal's feeding.
PelletClearance senseFood(Animal& animal, const std::vector<Food>& food, PelletColumns& columns, SimdLevel level);

// Writes the three network inputs: the logistic of the food distance, and the
// alignment of the previous step's facing with the previous step's food
// direction, straight and turned a quarter clockwise.
void writeInputs(Animal& animal);
