#pragma once
#include <vector>

#include "base/simd_level.h"
#include "sim/animal.h"
#include "sim/animal_lanes.h"
#include "sim/pellet_columns.h"
#include "sim/sensing.h"

// The sensing of every animal that holds a lane, all at once, against the
// pellets as they stand (the start of a step): for each, what senseFood and
// writeInputs do, with its pellet search done side by side with the others
// (nearest_block.h), and its inputs copied into its lane. sensed[a] receives
// animal a's sensing; entries of animals without a lane are left alone. Also
// works out, for all lanes at once, the cosines and sines that each animal's
// move and meal of this step will take (lanes.facing, lanes.foodDirection).
// The bearings are taken by atan2Array when `vectorBearings` is true (what
// atan2ArrayMatchesLibrary said), else one by one from the C library.
void senseLanes(AnimalLanes& lanes, std::vector<Animal>& animals, const std::vector<Food>& food,
                PelletColumns& columns, SimdLevel level, bool vectorBearings, std::vector<SensedFood>& sensed);
