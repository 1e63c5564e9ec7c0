#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/geometry.h"
#include "sim/animal.h"

// One living animal's update step is, in this order: senseFood, writeInputs,
// feedForwardReference, moveKinematic or moveMomentum, eatAndScore. Animals
// act one after another, so an earlier animal's meal (or the refill it
// triggers) changes what later animals sense and eat in the same step.

// The distance rule of sensing: float differences, squares and root in double
// precision, the result kept as a float. (pow(d, 2) of a float d is exact in
// double, so it equals d * d.) pelletSquare is the sum of the squares, before
// the root.
inline double pelletSquare(Vector2 at, Vector2 pellet) {
    const float dx = at.x - pellet.x;
    const float dy = at.y - pellet.y;
    return std::pow(static_cast<double>(dy), 2) + std::pow(static_cast<double>(dx), 2);
}
inline float pelletDistance(Vector2 at, Vector2 pellet) { return static_cast<float>(std::sqrt(pelletSquare(at, pellet))); }

// What the nearest-pellet rule finds: the nearest uneaten pellet (the last in
// array order among equal distances) and its distance as a float; with no
// uneaten pellet, pellet 0 at +infinity.
struct NearestPellet {
    std::size_t index;
    float distance;
};

// The nearest-pellet rule: every uneaten pellet in array order, the nearest
// by pelletDistance kept, and of equal distances the later one.
NearestPellet nearestUneatenPellet(const std::vector<Food>& food, Vector2 at);

// Finds the nearest uneaten pellet from the animal and stores its distance
// and bearing.
void senseFood(Animal& animal, const std::vector<Food>& food);

// The bearing from `at` to `target`: atan2 of the float differences, in
// radians, between -pi and pi.
inline float bearingTo(Vector2 at, Vector2 target) { return std::atan2(target.y - at.y, target.x - at.x); }

// The second half of sensing: stores what a search from the animal's position
// found, its distance, and the bearing of its pellet (bearingTo, or the same
// bits from atan2Array).
void storeSensing(Animal& animal, NearestPellet nearest, float bearing);

// The three network inputs: the logistic of the food distance, and the
// alignment of the previous step's facing with the previous step's food
// direction, straight and turned a quarter clockwise. writeInputs writes them
// into the network's layer 0; inputsOf gives them.
void writeInputs(Animal& animal);
void inputsOf(const Animal& animal, float inputs[inputCount]);
