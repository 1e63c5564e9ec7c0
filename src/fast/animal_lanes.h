#pragma once
#include <cstdint>
#include <vector>

#include "base/cos_sin.h"
#include "fast/forward_block.h"
#include "sim/animal.h"
#include "sim/sensing.h"

// Which weights a lane holds: those of the network whose weight storage sits
// at `weights`, as they stood at its `version` (Network::weightsVersion).
struct LaneStamp {
    const float* weights = nullptr;
    uint32_t version = 0;

    bool operator==(const LaneStamp& other) const { return weights == other.weights && version == other.version; }
    bool operator!=(const LaneStamp& other) const { return !(*this == other); }
};

// The networks of the living animals side by side, one animal per lane, for
// feedForwardBlock. The lanes are a copy of the weights, and syncLanes and
// refreshLaneWeights keep the copy true: they run at the start of every fast
// step and lay the weights out again wherever an animal's network is not the
// one its lane holds (a new network after breeding, or weights written since:
// breeding, an import).
// Dead animals hold no lane, so the pass does no work for them.
//
// A lane evaluated by the pass keeps its animal's inputs and outputs of the
// step (and the last layer's values) in the block, and the animal's network
// takes them only when settled (settleLane, settleLanes): writing seven values
// into each of 2000 networks every step waits on memory, and nothing but the
// step reads them between the steps of a frame. Whatever reads an animal's
// network from outside the step settles first (World's settleNetworks).
struct AnimalLanes {
    AnimalLanes() = default;
    // A copy starts empty: the lanes hold the weights of the networks they
    // were laid out from, and a copied world's networks are others. Moves
    // keep everything (the networks move with their storage).
    AnimalLanes(const AnimalLanes&) {}
    AnimalLanes& operator=(const AnimalLanes&) {
        *this = AnimalLanes();
        return *this;
    }
    AnimalLanes(AnimalLanes&&) = default;
    AnimalLanes& operator=(AnimalLanes&&) = default;

    NetworkBlock networks;
    int32_t count = 0;                  // lanes in use, 0..count-1, one living animal each
    std::vector<int32_t> animalOfLane;  // for lanes 0..count-1: the animal's place in the array
    std::vector<int32_t> laneOfAnimal;  // per animal: its lane, or -1 (dead, or not yet placed)
    std::vector<LaneStamp> stamps;      // per lane in use
    // Per lane: 1 while the block holds its animal's latest inputs, outputs
    // and last layer's values, and the network does not yet.
    std::vector<uint8_t> unsettled;
    // Scratch of senseLanes, per lane: its animal's position (then the
    // offset from there to its pellet) and nearest pellet, and the cosines and
    // sines worked out ahead for the animal's move (of its wrapped heading)
    // and meal (of its food bearing).
    std::vector<float> x;
    std::vector<float> y;
    std::vector<NearestPellet> nearest;
    // Two slots per lane: a range of lanes [begin, end) has the slots from
    // 2 * begin, its bearings first, then the headings its facing memos lack.
    std::vector<float> angles;
    std::vector<int32_t> turned;  // from slot begin: the lanes of those headings, in order
    std::vector<float> cosines;   // of `angles`, slot for slot
    std::vector<float> sines;
    std::vector<CosSinMemo> facing;
    std::vector<CosSinMemo> foodDirection;
};

// Empties every lane: the next syncLanes places and lays out every living
// animal anew. For a new population, whose networks may reuse the storage of
// the old ones.
void forgetLanes(AnimalLanes& lanes);

// Brings the lanes in step with `animals`: the dead leave their lanes (the
// last lane's animal takes the freed one), and every living animal without a
// lane gets one, whose weights refreshLaneWeights then lays out. The lanes
// are laid out for the vectors of `level`, for networks with the hidden layer
// sizes `hidden` (every animal's). A lane that leaves its animal settles
// first.
void syncLanes(AnimalLanes& lanes, std::vector<Animal>& animals, SimdLevel level, const std::vector<int32_t>& hidden);

// Gives every lane of [begin, end) whose stamp differs from its animal's
// network that network's weights (settling the lane first). After syncLanes
// and before the lanes sense; ranges that do not overlap touch nothing in
// common, so threads refresh their own lanes.
void refreshLaneWeights(AnimalLanes& lanes, std::vector<Animal>& animals, int32_t begin, int32_t end);

// Writes what `lane` holds of its animal's latest step into the animal's
// `network`, if the network does not hold it yet.
void settleLane(AnimalLanes& lanes, int32_t lane, Network& network);

// settleLane for every lane in use.
void settleLanes(AnimalLanes& lanes, std::vector<Animal>& animals);

// The stamp of the weights `network` holds now.
inline LaneStamp stampOf(const Network& network) {
    return {network.packedWeights.data(), network.weightsVersion};
}
