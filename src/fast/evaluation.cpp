/*
 * Evaluates a range of lanes and records in unsettled whether the block or the network holds each
 * result. With 21 lanes at width 8, the block pass takes 16, then two pairs and a single network
 * take the other 5.
 */
#include "fast/evaluation.h"

#include <cassert>

#include "fast/forward_block.h"
#include "fast/forward_single.h"

void evaluateLanes(AnimalLanes& lanes, std::vector<Animal>& animals, int32_t begin, int32_t end, SimdLevel level) {
    assert(begin % blockLanes == 0 && end <= lanes.count);
    const int32_t inBlock = feedForwardBlock(lanes.networks, begin, end, level);
    for (int32_t lane = begin; lane < inBlock; ++lane) lanes.unsettled[static_cast<std::size_t>(lane)] = 1;
    // The few lanes the pass left, two at a time where it can, on their
    // networks, which take their inputs first.
    for (int32_t lane = inBlock; lane < end; ++lane) {
        copyLaneInputs(lanes.networks, lane, animals[lanes.animalOfLane[lane]].network);
        // A flag left at 1 would let settleLane replace the new results with the block's older
        // ones.
        lanes.unsettled[static_cast<std::size_t>(lane)] = 0;
    }
    int32_t left = inBlock;
    for (; left + 2 <= end; left += 2)
        feedForwardPair(animals[lanes.animalOfLane[left]].network, animals[lanes.animalOfLane[left + 1]].network,
                        level);
    if (left < end) feedForward(animals[lanes.animalOfLane[left]].network, level);
}

void evaluateNetwork(Network& network, SimdLevel level) { feedForward(network, level); }
