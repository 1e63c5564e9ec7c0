#pragma once
#include <cstddef>
#include <vector>

#include "platform/geometry.h"
#include "sim/animal.h"

// What the sensing and mouth scans read of the pellets, one array per field,
// so that the scans run as vector loops. The world step loads it from the
// food array at the start of every update step and keeps it in step with
// the only writes the step makes to the food before the drift: a meal
// (markEaten) and the refill it may trigger (load again). Between steps the
// food array alone is the truth, so nothing else has to know about this.
//
// An eaten pellet's x is NaN: every comparison with it is false, so the
// scans pass over it with no flag of their own.
struct FoodLanes {
    std::vector<float> x;       // position.x, or NaN when eaten; padded with NaN to a multiple of 8
    std::vector<float> y;       // position.y; padding 0
    std::vector<float> radius;  // padding 0
    std::size_t count = 0;      // pellets, without the padding
    float maxRadius = 0.0f;     // of all pellets
    std::vector<double> squares;  // scratch of the nearest-pellet search

    // What the latest nearest-pellet search saw: from `sensedFrom`, no uneaten
    // pellet was nearer than `sensedDistance`. Valid until a pellet is eaten
    // or the lanes are loaded again. An animal feeds right after it sensed
    // and moved, so its mouth scan can tell from this alone, most of the
    // time, that no pellet is within reach.
    bool sensedValid = false;
    Vector2 sensedFrom = {0, 0};
    float sensedDistance = 0.0f;
};

void loadFoodLanes(FoodLanes& lanes, const std::vector<Food>& food);

// The pellet `index` was eaten.
void markEaten(FoodLanes& lanes, std::size_t index);

// True when `lanes` describes `food` exactly (debug checks).
bool foodLanesMatch(const FoodLanes& lanes, const std::vector<Food>& food);

// The result of the nearest-pellet search: the nearest uneaten pellet (the
// last in array order among equal distances) and its distance as a float; with
// no uneaten pellet, pellet 0 at +infinity.
struct NearestPellet {
    std::size_t index;
    float distance;
};

// Both searches, on the plain food array and on the lanes; they give the
// same answer.
NearestPellet nearestUneatenPellet(const std::vector<Food>& food, Vector2 at);
NearestPellet nearestUneatenPellet(FoodLanes& lanes, Vector2 at);  // uses lanes.squares

// The first uneaten pellet in array order that the segment mouthStart-mouthEnd
// touches (checkCollisionCircleLine), or the pellet count when there is none.
std::size_t firstTouchedPellet(const std::vector<Food>& food, Vector2 mouthStart, Vector2 mouthEnd);
std::size_t firstTouchedPellet(const FoodLanes& lanes, Vector2 mouthStart, Vector2 mouthEnd);
