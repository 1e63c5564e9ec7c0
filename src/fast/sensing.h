#pragma once
#include <cstdint>
#include <vector>

#include "fast/animal_lanes.h"
#include "fast/pellet_index.h"
#include "sim/animal.h"
#include "sim/sensing.h"

// The fast forms of sensing (senseFood and writeInputs of sim/), searching a
// PelletIndex.

// What one sensing found: the pellet, and what the search proved (for the
// mouth test of the same animal's feeding).
struct SensedFood {
    std::size_t pellet;
    PelletClearance clearance;
};

// What an animal at `at` senses of the pellet a search of `index` found
// (`nearest`, which it may change), and what the search proved. Both fast
// sensings below turn a search's answer into the animal's sensing here and
// only here: a rule of sensing that applies to the pellet found (as in
// senseFood of sim/) applies here, for every form of the search at once,
// while the clearance keeps what the search proved.
SensedFood sensedOf(const PelletIndex& index, Vector2 at, NearestPellet& nearest);

// One animal's sensing, as senseFood, searching `index`, which must describe
// `food`.
SensedFood senseFood(Animal& animal, const std::vector<Food>& food, const PelletIndex& index, SearchScratch& scratch);

// True when sensing again now, from the same place, would find what a
// sensing of the index's load `load` found, `pellet`: it is still uneaten and
// the pellets were not refilled since. (Between refills pellets are only
// eaten, never moved or restored. Taking away pellets other than the nearest
// leaves the nearest the nearest, and still the last among those at its
// distance.)
inline bool sensingHolds(std::size_t pellet, uint64_t load, const PelletIndex& index) {
    return load == index.loads && !pelletEaten(index, pellet);
}

// The sensing of the animals of lanes [begin, end), all at once, against the
// pellets as they stand (the start of a step): for each, what senseFood and
// writeInputs do, with the pellet searches made for all places together
// (nearestPellets), and its inputs copied into its lane. sensed[a] receives
// animal a's sensing; other entries are left alone. Also works out the
// cosines and sines that each animal's move and meal of this step will take
// (lanes.facing, lanes.foodDirection). The bearings are taken by atan2Array
// when `vectorBearings` is true (what atan2ArrayMatchesLibrary said), else one
// by one from the C library.
//
// Ranges that do not overlap write nothing in common (each lane's scratch
// lies in its own slots), so they may run on threads of their own, each with
// its own `scratch`, while the index and the food stand still.
void senseLanes(AnimalLanes& lanes, int32_t begin, int32_t end, std::vector<Animal>& animals,
                const std::vector<Food>& food, const PelletIndex& index, SearchScratch& scratch, bool vectorBearings,
                std::vector<SensedFood>& sensed);
