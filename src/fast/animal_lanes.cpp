/*
 * Keeps the living animals packed into lanes 0 to count - 1, with animalOfLane and laneOfAnimal as
 * inverse tables. syncLanes settles membership first, then refreshLaneWeights reloads each lane
 * whose stamp no longer fits its network. Results stay in the block while a lane's unsettled flag
 * is 1, so a lane is settled before it changes hands.
 */
#include "fast/animal_lanes.h"

#include <cassert>

// Unsettled results are dropped here, not written back.
void forgetLanes(AnimalLanes& lanes) {
    lanes.count = 0;
    lanes.laneOfAnimal.assign(lanes.laneOfAnimal.size(), -1);
    lanes.unsettled.assign(lanes.unsettled.size(), 0);
}

// Clearing the flag makes a second call do nothing, so values the network receives later are not
// overwritten from the block.
void settleLane(AnimalLanes& lanes, int32_t lane, Network& network) {
    uint8_t& unsettled = lanes.unsettled[static_cast<std::size_t>(lane)];
    if (unsettled == 0) return;
    copyLaneInputs(lanes.networks, lane, network);
    readLaneResults(lanes.networks, lane, network);
    unsettled = 0;
}

void settleLanes(AnimalLanes& lanes, std::vector<Animal>& animals) {
    for (int32_t lane = 0; lane < lanes.count; ++lane)
        settleLane(lanes, lane, animals[static_cast<std::size_t>(lanes.animalOfLane[lane])].network);
}

void syncLanes(AnimalLanes& lanes, std::vector<Animal>& animals, SimdLevel level, const std::vector<int32_t>& hidden) {
    const int32_t animalCount = static_cast<int32_t>(animals.size());
    // A block laid out for another pass or shape starts empty: every lane is placed anew.
    if (lanes.laneOfAnimal.size() != animals.size() || !laidOutFor(lanes.networks, level, hidden)) {
        // Must come before reserveLanes, which replaces a block of another shape and its results
        // with it. With a different animal count the old indices may no longer fit the array, so
        // nothing is settled.
        if (lanes.laneOfAnimal.size() == animals.size()) settleLanes(lanes, animals);
        lanes.laneOfAnimal.assign(animals.size(), -1);
        lanes.unsettled.assign(lanes.unsettled.size(), 0);
        lanes.count = 0;
    }
    // Sizes settle in the first step; later steps allocate nothing.
    reserveLanes(lanes.networks, animalCount, level, hidden);
    lanes.animalOfLane.resize(static_cast<std::size_t>(animalCount));
    lanes.stamps.resize(static_cast<std::size_t>(animalCount));
    lanes.unsettled.resize(static_cast<std::size_t>(animalCount));
    const std::size_t capacity = static_cast<std::size_t>(lanes.networks.capacity);
    lanes.x.resize(capacity);
    lanes.y.resize(capacity);
    lanes.nearest.resize(capacity);
    lanes.angles.resize(2 * capacity);
    lanes.turned.resize(capacity);
    lanes.cosines.resize(2 * capacity);
    lanes.sines.resize(2 * capacity);
    lanes.facing.resize(capacity);
    lanes.foodDirection.resize(capacity);

    // After a swap the lane number stays put, because the animal moved in may be dead too. With 5
    // lanes and lane 1 dead, lane 4's animal moves to lane 1, count becomes 4, and lane 1 is
    // tested again.
    for (int32_t lane = 0; lane < lanes.count;) {
        const int32_t animal = lanes.animalOfLane[lane];
        if (animals[animal].alive) {
            ++lane;
            continue;
        }
        settleLane(lanes, lane, animals[animal].network);
        lanes.laneOfAnimal[animal] = -1;
        const int32_t last = --lanes.count;
        if (lane == last) break;
        const int32_t moved = lanes.animalOfLane[last];
        // Only the tables move, not the block's rows, so the moved animal's results must reach its
        // network first.
        settleLane(lanes, last, animals[moved].network);
        lanes.animalOfLane[lane] = moved;
        lanes.laneOfAnimal[moved] = lane;
        lanes.stamps[lane] = LaneStamp{};  // laid out below from the animal's network
    }

    for (int32_t animal = 0; animal < animalCount; ++animal) {
        if (!animals[animal].alive || lanes.laneOfAnimal[animal] >= 0) continue;
        const int32_t lane = lanes.count++;
        lanes.animalOfLane[lane] = animal;
        lanes.laneOfAnimal[animal] = lane;
        lanes.stamps[lane] = LaneStamp{};
    }

}

// Comparing a pointer and a version spares copying every connection when nothing changed.
void refreshLaneWeights(AnimalLanes& lanes, std::vector<Animal>& animals, int32_t begin, int32_t end) {
    assert(0 <= begin && begin <= end && end <= lanes.count);
    for (int32_t lane = begin; lane < end; ++lane) {
        Network& network = animals[static_cast<std::size_t>(lanes.animalOfLane[lane])].network;
        const LaneStamp stamp = stampOf(network);
        if (stamp != lanes.stamps[lane]) {
            settleLane(lanes, lane, network);
            loadLaneWeights(lanes.networks, lane, network);
            lanes.stamps[lane] = stamp;
        }
        assert(laneWeightsMatch(lanes.networks, lane, network));
    }
}
