#include "sim/sensing_block.h"

#include <cassert>
#include <cmath>

#include "base/atan2_array.h"
#include "sim/locomotion.h"
#include "sim/nearest_block.h"

void senseLanes(AnimalLanes& lanes, std::vector<Animal>& animals, const std::vector<Food>& food,
                PelletColumns& columns, SimdLevel level, bool vectorBearings, std::vector<SensedFood>& sensed) {
    assert(pelletColumnsMatch(columns, food));
    assert(sensed.size() == animals.size());
    const std::size_t count = static_cast<std::size_t>(lanes.count);
    for (std::size_t lane = 0; lane < count; ++lane) {
        const Vector2 at = animals[lanes.animalOfLane[lane]].position;
        lanes.x[lane] = at.x;
        lanes.y[lane] = at.y;
    }
    nearestUneatenPellets(columns, lanes.x.data(), lanes.y.data(), count, lanes.nearest.data(), level);
    // The bearings of the pellets found, all at once: x and y now take the
    // offsets from each animal to its pellet. The bearings fill the front of
    // `angles`, where the cosines and sines below read them.
    float* const angles = lanes.angles.data();
    for (std::size_t lane = 0; lane < count; ++lane) {
        const Vector2 at = {lanes.x[lane], lanes.y[lane]};
        const Vector2 target = food[lanes.nearest[lane].index].position;
        lanes.x[lane] = target.x - at.x;
        lanes.y[lane] = target.y - at.y;
    }
    if (vectorBearings) {
        atan2Array(level, lanes.y.data(), lanes.x.data(), angles, count);
    } else {
        for (std::size_t lane = 0; lane < count; ++lane) angles[lane] = std::atan2(lanes.y[lane], lanes.x[lane]);
    }
    // After the bearings, the headings (as the move wraps them) that the
    // lanes' facing memos do not hold already: most animals do not turn in
    // most steps.
    std::size_t turned = 0;
    for (std::size_t lane = 0; lane < count; ++lane) {
        const int32_t a = lanes.animalOfLane[lane];
        Animal& animal = animals[a];
        sensed[a] = storeSensing(animal, lanes.nearest[lane], angles[lane], columns);
        writeInputs(animal);
        setLaneInputs(lanes.networks, static_cast<int32_t>(lane), animal.network);
        const float heading = wrapHeading(animal.heading);
        const CosSinMemo& facing = lanes.facing[lane];
        if (!facing.valid || facing.angleBits != floatBits(heading)) {
            angles[count + turned] = heading;
            lanes.turned[turned++] = static_cast<int32_t>(lane);
        }
    }

    // The cosines and sines the moves and meals of this step will ask for.
    float* const cosines = lanes.cosines.data();
    float* const sines = lanes.sines.data();
    cosSinArray(level, angles, cosines, sines, count + turned);
    for (std::size_t lane = 0; lane < count; ++lane)
        lanes.foodDirection[lane] = {true, floatBits(angles[lane]), {cosines[lane], sines[lane]}};
    for (std::size_t i = count; i < count + turned; ++i)
        lanes.facing[lanes.turned[i - count]] = {true, floatBits(angles[i]), {cosines[i], sines[i]}};
}
