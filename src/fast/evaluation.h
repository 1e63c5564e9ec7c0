#pragma once
#include <cstdint>
#include <vector>

#include "base/simd_level.h"
#include "fast/animal_lanes.h"
#include "sim/animal.h"

// The fast step's network evaluation, behind one contract: every network it
// evaluates gets exactly what feedForwardReference (network/feed_forward.h)
// gives it. Inside, the networks of whole vectors of lanes go through the
// side-by-side pass (forward_block.h), the few a last, mostly empty vector
// would carry are evaluated two at a time, and the last one alone
// (forward_single.h).

// Evaluates the networks of the animals in lanes [begin, end) from the inputs
// set in their lanes (senseLanes): afterwards each of those lanes holds its
// animal's inputs, outputs and last layer's values (its hidden values stay in
// the lanes: laneHiddenValue), which the network takes when the lane settles
// (settleLane), or the network holds them already (the few lanes evaluated on
// their own). laneOutputsOf gives the outputs either way. `begin` is a multiple of blockLanes; ranges
// evaluated at once on threads of their own end on one too, but the last.
void evaluateLanes(AnimalLanes& lanes, std::vector<Animal>& animals, int32_t begin, int32_t end, SimdLevel level);

// The outputs of the latest evaluation of the animal in `lane`, whose network
// is `network`: in the lane until it settles, then in the network.
inline const float* laneOutputsOf(const AnimalLanes& lanes, int32_t lane, const Network& network,
                                  float outputs[outputCount]) {
    if (lanes.unsettled[static_cast<std::size_t>(lane)] == 0) return network.outputs.data();
    laneOutputs(lanes.networks, lane, outputs);
    return outputs;
}

// One network on its own, from the inputs in its layer 0 (an animal that
// sensed again): every neuron and output.
void evaluateNetwork(Network& network, SimdLevel level);
