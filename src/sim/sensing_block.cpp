#include "sim/sensing_block.h"

#include <cassert>

#include "sim/locomotion.h"
#include "sim/nearest_block.h"

void senseLanes(AnimalLanes& lanes, std::vector<Animal>& animals, const std::vector<Food>& food,
                PelletColumns& columns, SimdLevel level, std::vector<SensedFood>& sensed) {
    assert(pelletColumnsMatch(columns, food));
    assert(sensed.size() == animals.size());
    const std::size_t count = static_cast<std::size_t>(lanes.count);
    for (std::size_t lane = 0; lane < count; ++lane) {
        const Vector2 at = animals[lanes.animalOfLane[lane]].position;
        lanes.x[lane] = at.x;
        lanes.y[lane] = at.y;
    }
    nearestUneatenPellets(columns, lanes.x.data(), lanes.y.data(), count, lanes.nearest.data(), level);
    for (std::size_t lane = 0; lane < count; ++lane) {
        const int32_t a = lanes.animalOfLane[lane];
        Animal& animal = animals[a];
        sensed[a] = storeSensing(animal, food, lanes.nearest[lane], columns);
        writeInputs(animal);
        setLaneInputs(lanes.networks, static_cast<int32_t>(lane), animal.network);
        lanes.angles[lane] = wrapHeading(animal.heading);  // what the move wraps it to
        lanes.angles[count + lane] = animal.foodBearing;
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
