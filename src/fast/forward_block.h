#pragma once
#include <cstdint>
#include <vector>

#include "base/simd_level.h"
#include "network/network.h"

// Many networks of one shape evaluated side by side, one network per vector
// lane: every vector operation of the pass works for up to 8
// networks at once, and the 32 sums of a layer are 32 independent chains of
// additions, so the pass runs at the rate of the arithmetic instead of
// waiting on one chain.
//
// Lanes come in blocks as wide as the vectors of the pass (8 floats with
// AVX-512 and AVX2, 4 with SSE2), so that every load of the pass reads whole
// rows. The pass streams 5 kB of weights per network from the second-level
// cache, which bounds it more than the arithmetic does: 16-float rows would
// not make a full vector faster, and would make a last vector with few lanes
// in use stream as much as a full one. Within a block the values are laid out
// lane-minor: row r holds that value for the block's lanes. The weights of
// block b are rows b * connections to (b + 1) * connections - 1, layer by
// layer, in the order the pass reads them: for each group of targets summed
// at once, source after source, the group's targets side by side
// (`weightRows`). So the pass streams every block's weights front to back.
//
// The default 3-32-32-4 shape has a pass of its own with every size fixed
// when compiled; any other shape takes the general pass, which adds the same
// products in the same order.
// Each lane's sums add their sources in ascending order, one product and one
// sum at a time, with no fused multiply-add, exactly as feedForwardReference
// walks the incoming references: every value is the same bits.

constexpr int32_t blockLanes = 16;  // capacities are multiples of it, in LaneRows of this many floats

// The block width of `level`.
int32_t laneWidth(SimdLevel level);

struct alignas(64) LaneRow {
    float lane[blockLanes];
};

struct NetworkBlock {
    int32_t capacity = 0;          // lanes; a multiple of blockLanes
    int32_t width = 0;             // lanes per block: laneWidth of the level it is laid out for
    std::vector<int32_t> sizes;    // the layer sizes of the networks it holds, inputs first
    int32_t connections = 0;       // weight rows per block: connectionCountOf(sizes)
    int32_t hiddenRows = 0;        // rows per block of `hidden`: the hidden layers' sizes added up
    int32_t chains = 0;            // targets summed at once by the pass of the level laid out for
    std::vector<int32_t> weightRows;  // per connection, in connection order: its row within a block
    // Whole LaneRows of storage, read as rows of `width` floats.
    std::vector<LaneRow> weights;  // `connections` rows per block; written only by loadLaneWeights
    std::vector<LaneRow> inputs;   // inputCount rows per block; written by setLaneInputs
    // The results of the latest pass: each lane's hidden layers one after
    // another (layer 1 in rows 0.., then layer 2, ...), and its outputs.
    std::vector<LaneRow> hidden;   // hiddenRows rows per block
    std::vector<LaneRow> outputs;  // outputCount rows per block
};

// The place of row `row` of `lane` in one of the block's arrays, which holds
// `rows` rows per block, counted in floats.
inline std::size_t laneSlot(const NetworkBlock& block, int32_t rows, int32_t lane, int32_t row) {
    return (static_cast<std::size_t>(lane / block.width) * rows + row) * block.width + lane % block.width;
}

// True when the block is laid out for the pass of `level` on networks with
// the hidden layer sizes `hidden`.
bool laidOutFor(const NetworkBlock& block, SimdLevel level, const std::vector<int32_t>& hidden);

// Makes room for at least `lanes` lanes of networks with the hidden layer
// sizes `hidden`, laid out for `level`, keeping what the lanes below the old
// capacity hold; new lanes hold zeros. A block laid out for another level's
// pass or another shape is emptied first: every lane must be loaded again.
void reserveLanes(NetworkBlock& block, int32_t lanes, SimdLevel level, const std::vector<int32_t>& hidden);

// Lays the weights of `network` (built in the block's shape) into `lane`.
void loadLaneWeights(NetworkBlock& block, int32_t lane, const Network& network);

// True when `lane` holds exactly the weights of `network` (debug checks).
bool laneWeightsMatch(const NetworkBlock& block, int32_t lane, const Network& network);

// Sets the three inputs of `lane`.
void setLaneInputs(NetworkBlock& block, int32_t lane, const float inputs[inputCount]);

// Copies the inputs of `lane` into layer 0 of `network`.
void copyLaneInputs(const NetworkBlock& block, int32_t lane, Network& network);

// The four outputs of `lane`'s latest evaluation.
void laneOutputs(const NetworkBlock& block, int32_t lane, float outputs[outputCount]);

// Evaluates lanes begin to evaluated - 1 from their inputs, on the vector
// path of `level` (at most the supported one, and the level the block is
// laid out for), and returns `evaluated`. `begin` is a multiple of the block
// width. A vector costs the same however few of its lanes are in use, and a
// few networks cost less in pairs or alone (feedForwardPair, feedForward)
// than a mostly empty vector: the pass takes whole vectors, and a last one
// only when it is at least three quarters full; the lanes it leaves, up to
// `end`, are the caller's to evaluate. Lanes beyond `end` in the last vector
// are evaluated on whatever they hold; their results mean nothing (so ranges
// evaluated at once on threads of their own end on a multiple of the width,
// but the last). evaluateLanes (evaluation.h) is how the step calls it.
int32_t feedForwardBlock(NetworkBlock& block, int32_t begin, int32_t end, SimdLevel level);

// Writes the results of `lane`'s latest evaluation into `network`: the values
// of its last layer and its outputs. The hidden values stay in the block
// (hidden, laneHiddenValue): nothing in the step reads a network's hidden
// values but its own evaluation, and writing 64 values into each animal's
// neurons every step would cost more than a tenth of the step.
void readLaneResults(const NetworkBlock& block, int32_t lane, Network& network);

// The value of neuron `index` of hidden layer `layer` (1 for the first) of
// `lane` from the latest pass.
float laneHiddenValue(const NetworkBlock& block, int32_t lane, int32_t layer, int32_t index);
