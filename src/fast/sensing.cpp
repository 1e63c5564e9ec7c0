#include "fast/sensing.h"

#include <cassert>
#include <cmath>

#include "base/atan2_array.h"
#include "sim/locomotion.h"

SensedFood sensedOf(const PelletIndex& index, Vector2 at, NearestPellet& nearest) {
    return {nearest.index, clearanceOf(index, at, nearest)};
}

SensedFood senseFood(Animal& animal, const std::vector<Food>& food, const PelletIndex& index, SearchScratch& scratch) {
    assert(pelletIndexMatches(index, food));
    NearestPellet nearest = nearestPellet(index, animal.position, scratch);
    const SensedFood sensed = sensedOf(index, animal.position, nearest);
    storeSensing(animal, nearest, bearingTo(animal.position, food[nearest.index].position));
    return sensed;
}

void senseLanes(AnimalLanes& lanes, int32_t begin, int32_t end, std::vector<Animal>& animals,
                const std::vector<Food>& food, const PelletIndex& index, SearchScratch& scratch, bool vectorBearings,
                std::vector<SensedFood>& sensed) {
    assert(pelletIndexMatches(index, food));
    assert(sensed.size() == animals.size());
    assert(0 <= begin && begin <= end && end <= lanes.count);
    const SimdLevel level = index.level;
    const std::size_t first = static_cast<std::size_t>(begin);
    const std::size_t count = static_cast<std::size_t>(end - begin);
    float* const x = lanes.x.data() + first;
    float* const y = lanes.y.data() + first;
    NearestPellet* const nearest = lanes.nearest.data() + first;
    for (std::size_t k = 0; k < count; ++k) {
        const Vector2 at = animals[lanes.animalOfLane[first + k]].position;
        x[k] = at.x;
        y[k] = at.y;
    }
    nearestPellets(index, x, y, count, nearest, scratch);
    // The bearings of the pellets found, all at once: x and y now take the
    // offsets from each animal to its pellet. The range's slots of `angles`
    // start at 2 * begin: the bearings first, where the cosines and sines
    // below read them, then the headings.
    float* const angles = lanes.angles.data() + 2 * first;
    for (std::size_t k = 0; k < count; ++k) {
        const Vector2 at = {x[k], y[k]};
        sensed[lanes.animalOfLane[first + k]] = sensedOf(index, at, nearest[k]);
        // The index's copy of the place: the threads read nothing of `food`,
        // which the caller writes after them (the drift). An eaten pellet
        // (found only when none is uneaten) has no place there.
        const std::size_t i = nearest[k].index;
        const Vector2 target = pelletEaten(index, i) ? food[i].position : Vector2{index.columns.x[i], index.columns.y[i]};
        x[k] = target.x - at.x;
        y[k] = target.y - at.y;
    }
    if (vectorBearings) {
        atan2Array(level, y, x, angles, count);
    } else {
        for (std::size_t k = 0; k < count; ++k) angles[k] = std::atan2(y[k], x[k]);
    }
    // After the bearings, the headings (as the move wraps them) that the
    // lanes' facing memos do not hold already: most animals do not turn in
    // most steps.
    int32_t* const turnedLanes = lanes.turned.data() + first;
    std::size_t turned = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int32_t lane = begin + static_cast<int32_t>(k);
        const int32_t a = lanes.animalOfLane[lane];
        Animal& animal = animals[a];
        storeSensing(animal, nearest[k], angles[k]);
        float inputs[inputCount];
        inputsOf(animal, inputs);
        setLaneInputs(lanes.networks, lane, inputs);
        const float heading = wrapHeading(animal.heading);
        const CosSinMemo& facing = lanes.facing[lane];
        if (!facing.valid || facing.angleBits != floatBits(heading)) {
            angles[count + turned] = heading;
            turnedLanes[turned++] = lane;
        }
    }

    // The cosines and sines the moves and meals of this step will ask for.
    float* const cosines = lanes.cosines.data() + 2 * first;
    float* const sines = lanes.sines.data() + 2 * first;
    cosSinArray(level, angles, cosines, sines, count + turned);
    for (std::size_t k = 0; k < count; ++k)
        lanes.foodDirection[first + k] = {true, floatBits(angles[k]), {cosines[k], sines[k]}};
    for (std::size_t i = count; i < count + turned; ++i)
        lanes.facing[turnedLanes[i - count]] = {true, floatBits(angles[i]), {cosines[i], sines[i]}};
}
