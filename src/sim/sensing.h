#pragma once
#include <cmath>
#include <vector>

#include "base/simd_level.h"
#include "sim/animal.h"
#include "sim/pellet_columns.h"

// One living animal's update step is, in this order: senseFood, writeInputs,
// feedForward, moveKinematic or moveMomentum, eatAndScore. Animals act one
// after another, so an earlier animal's meal (or the refill it triggers)
// changes what later animals sense and eat in the same step.

// Finds the nearest uneaten pellet (the last one among equals) and stores its
// distance and bearing.
void senseFood(Animal& animal, const std::vector<Food>& food);

// What one sensing found: the pellet, and what the search proved (for the
// mouth scan of the same animal's feeding).
struct SensedFood {
    std::size_t pellet;
    PelletClearance clearance;
};

// The same, searching `columns`, which must describe `food`.
SensedFood senseFood(Animal& animal, const std::vector<Food>& food, PelletColumns& columns, SimdLevel level);

// The bearing from `at` to `target`: atan2 of the float differences, in
// radians, between -pi and pi.
inline float bearingTo(Vector2 at, Vector2 target) { return std::atan2(target.y - at.y, target.x - at.x); }

// The second half of sensing: stores what a search from the animal's position
// found, its distance, and the bearing of its pellet (bearingTo, or the same
// bits from atan2Array).
void storeSensing(Animal& animal, NearestPellet nearest, float bearing);
// The same after a search of `columns`; returns what it found.
SensedFood storeSensing(Animal& animal, NearestPellet nearest, float bearing, const PelletColumns& columns);

// True when sensing again now, from the same place, would find what `sensed`
// found: its pellet is still uneaten and the pellets were not refilled since.
// (Between refills pellets are only eaten, never moved or restored. Taking
// away pellets other than the nearest leaves the nearest the nearest, and
// still the last among those at its distance.)
inline bool sensingHolds(const SensedFood& sensed, const PelletColumns& columns) {
    return sensed.clearance.columnsLoad == columns.loads && !pelletEaten(columns, sensed.pellet);
}

// Writes the three network inputs: the logistic of the food distance, and the
// alignment of the previous step's facing with the previous step's food
// direction, straight and turned a quarter clockwise.
void writeInputs(Animal& animal);
