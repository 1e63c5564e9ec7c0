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
    // offsets from each animal to its pellet, and the bearings go where the
    // cosines and sines below will read them.
    float* const bearings = lanes.angles.data() + count;
    for (std::size_t lane = 0; lane < count; ++lane) {
        const Vector2 at = {lanes.x[lane], lanes.y[lane]};
        const Vector2 target = food[lanes.nearest[lane].index].position;
        lanes.x[lane] = target.x - at.x;
        lanes.y[lane] = target.y - at.y;
    }
    if (vectorBearings) {
        atan2Array(level, lanes.y.data(), lanes.x.data(), bearings, count);
    } else {
        for (std::size_t lane = 0; lane < count; ++lane) bearings[lane] = std::atan2(lanes.y[lane], lanes.x[lane]);
    }
    for (std::size_t lane = 0; lane < count; ++lane) {
        const int32_t a = lanes.animalOfLane[lane];
        Animal& animal = animals[a];
        sensed[a] = storeSensing(animal, lanes.nearest[lane], bearings[lane], columns);
        writeInputs(animal);
        setLaneInputs(lanes.networks, static_cast<int32_t>(lane), animal.network);
        lanes.angles[lane] = wrapHeading(animal.heading);  // what the move wraps it to
    }

    // The cosines and sines the moves and meals of this step will ask for.
    float* const angles = lanes.angles.data();
    cosSinArray(level, angles, lanes.cosines.data(), lanes.sines.data(), 2 * count);
    for (std::size_t lane = 0; lane < count; ++lane) {
        lanes.facing[lane] = {true, floatBits(angles[lane]), {lanes.cosines[lane], lanes.sines[lane]}};
        const std::size_t bearing = count + lane;
        lanes.foodDirection[lane] = {true, floatBits(angles[bearing]), {lanes.cosines[bearing], lanes.sines[bearing]}};
    }
}
