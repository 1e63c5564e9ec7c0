#include "network/forward_block.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "network/tanh_kernel.h"

namespace {

// Offsets of each layer's first connection in connection order.
constexpr int32_t secondHiddenWeights = inputCount * hiddenCount;                   // 96
constexpr int32_t outputWeights = secondHiddenWeights + hiddenCount * hiddenCount;  // 1120

float* rowsOf(std::vector<LaneRow>& rows) { return rows.data()->lane; }
const float* rowsOf(const std::vector<LaneRow>& rows) { return rows.data()->lane; }

// The sums of one layer for a block of V lanes. `weights` points at the
// layer's first connection row: the weight from source k to target l is at
// (k * targetCount + l) * V. Source k of the V lanes is at
// sources + k * sourceStride; the sums go to sums[l * V ...].
//
// G targets at a time, each in its own register: G independent chains of
// additions. Each chain adds its sources in ascending order.
template <int V, int G>
ZELVANE_INLINE void sumLayer(const float* weights, int targetCount, const float* sources, int sourceStride,
                             int sourceCount, float* sums) {
    typedef typename simd::Lanes<V>::Float Float;
    for (int first = 0; first < targetCount; first += G) {
        Float acc[G];
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) acc[g] = Float{};
        for (int k = 0; k < sourceCount; ++k) {
            const Float value = simd::load<Float>(sources + k * sourceStride);
            const float* row = weights + (k * targetCount + first) * V;
#pragma GCC unroll 16
            for (int g = 0; g < G; ++g) acc[g] = acc[g] + value * simd::load<Float>(row + g * V);
        }
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) simd::store(sums + (first + g) * V, acc[g]);
    }
}

// Copies `count` rows of V lanes from a packed array into a block's rows.
template <int V>
ZELVANE_INLINE void storeRows(const float* packed, int count, float* rows) {
    typedef typename simd::Lanes<V>::Float Float;
    for (int r = 0; r < count; ++r) simd::store(rows + r * V, simd::load<Float>(packed + r * V));
}

// One block of V lanes through the whole network. Every pointer is at the
// block's first row. Level picks the tanh kernel; G is the number of chains
// of a hidden layer.
template <int V, int G, SimdLevel Level>
ZELVANE_INLINE void evaluateLanes(const float* weights, const float* inputs, float* hidden1, float* hidden2,
                                  float* outputs) {
    float sums[hiddenCount * V];
    float first[hiddenCount * V];
    float second[hiddenCount * V];
    float last[outputCount * V];
    sumLayer<V, G>(weights, hiddenCount, inputs, V, inputCount, sums);
    tanh_kernel::tanhArrayAt<Level>(sums, first, hiddenCount * V);
    sumLayer<V, G>(weights + secondHiddenWeights * V, hiddenCount, first, V, hiddenCount, sums);
    tanh_kernel::tanhArrayAt<Level>(sums, second, hiddenCount * V);
    sumLayer<V, outputCount>(weights + outputWeights * V, outputCount, second, V, hiddenCount, sums);
    tanh_kernel::tanhArrayAt<Level>(sums, last, outputCount * V);
    storeRows<V>(first, hiddenCount, hidden1);
    storeRows<V>(second, hiddenCount, hidden2);
    storeRows<V>(last, outputCount, outputs);
}

// The rows of the block that holds `lane`, in each array.
struct LaneGroup {
    const float* weights;
    const float* inputs;
    float* hidden1;
    float* hidden2;
    float* outputs;
};

LaneGroup groupAt(NetworkBlock& block, int32_t lane) {
    return {rowsOf(block.weights) + laneSlot(block, connectionCount, lane, 0),
            rowsOf(block.inputs) + laneSlot(block, inputCount, lane, 0),
            rowsOf(block.hidden1) + laneSlot(block, hiddenCount, lane, 0),
            rowsOf(block.hidden2) + laneSlot(block, hiddenCount, lane, 0),
            rowsOf(block.outputs) + laneSlot(block, outputCount, lane, 0)};
}

void evaluate4Portable(const LaneGroup& g) {
    evaluateLanes<4, 8, SimdLevel::Portable>(g.weights, g.inputs, g.hidden1, g.hidden2, g.outputs);
}

ZELVANE_TARGET_AVX2 void evaluate8Avx2(const LaneGroup& g) {
    evaluateLanes<8, 8, SimdLevel::Avx2>(g.weights, g.inputs, g.hidden1, g.hidden2, g.outputs);
}

ZELVANE_TARGET_AVX512 void evaluate8Avx512(const LaneGroup& g) {
    evaluateLanes<8, 16, SimdLevel::Avx512>(g.weights, g.inputs, g.hidden1, g.hidden2, g.outputs);
}

}  // namespace

int32_t laneWidth(SimdLevel level) {
    return level == SimdLevel::Portable ? 4 : 8;
}

void reserveLanes(NetworkBlock& block, int32_t lanes, SimdLevel level) {
    const int32_t width = laneWidth(level);
    if (width != block.width) block = NetworkBlock{0, width, {}, {}, {}, {}, {}};
    if (lanes <= block.capacity) return;
    const int32_t blocks = (lanes + blockLanes - 1) / blockLanes;
    block.capacity = blocks * blockLanes;
    // Each array holds `rows` rows of every lane: capacity * rows floats, a
    // whole number of LaneRows since the capacity is a multiple of blockLanes.
    const std::size_t count = static_cast<std::size_t>(blocks);
    block.weights.resize(count * connectionCount, LaneRow{});
    block.inputs.resize(count * inputCount, LaneRow{});
    block.hidden1.resize(count * hiddenCount, LaneRow{});
    block.hidden2.resize(count * hiddenCount, LaneRow{});
    block.outputs.resize(count * outputCount, LaneRow{});
}

void loadLaneWeights(NetworkBlock& block, int32_t lane, const Network& network) {
    assert(lane >= 0 && lane < block.capacity);
    assert(network.packedWeights.size() == static_cast<std::size_t>(connectionCount));
    float* const slot = rowsOf(block.weights) + laneSlot(block, connectionCount, lane, 0);
    const std::size_t width = static_cast<std::size_t>(block.width);
    const float* weights = network.packedWeights.data();
    for (int32_t p = 0; p < connectionCount; ++p) slot[p * width] = weights[p];
}

bool laneWeightsMatch(const NetworkBlock& block, int32_t lane, const Network& network) {
    if (lane < 0 || lane >= block.capacity || network.packedWeights.size() != static_cast<std::size_t>(connectionCount))
        return false;
    const float* const slot = rowsOf(block.weights) + laneSlot(block, connectionCount, lane, 0);
    const std::size_t width = static_cast<std::size_t>(block.width);
    for (int32_t p = 0; p < connectionCount; ++p)
        if (std::memcmp(&slot[p * width], &network.packedWeights[p], sizeof(float)) != 0) return false;
    return true;
}

void setLaneInputs(NetworkBlock& block, int32_t lane, const Network& network) {
    assert(lane >= 0 && lane < block.capacity);
    const std::vector<Neuron>& inputs = network.layers[0].neurons;
    float* const slot = rowsOf(block.inputs) + laneSlot(block, inputCount, lane, 0);
    for (int32_t k = 0; k < inputCount; ++k) slot[k * block.width] = inputs[k].value;
}

namespace {

// How many of `lanes` to evaluate in vectors of `width`: whole vectors, and a
// last one that is at least three quarters full.
int32_t coveredByVectors(int32_t lanes, int32_t width) {
    const int32_t whole = lanes / width * width;
    return lanes - whole >= width - width / 4 ? lanes : whole;
}

}  // namespace

int32_t feedForwardBlock(NetworkBlock& block, int32_t lanes, SimdLevel level) {
    assert(lanes >= 0 && lanes <= block.capacity);
    assert(level <= supportedSimdLevel() && laneWidth(level) == block.width);
    int32_t lane = 0;
    switch (level) {
        case SimdLevel::Avx512:
            for (const int32_t end = coveredByVectors(lanes, 8); lane < end; lane += 8)
                evaluate8Avx512(groupAt(block, lane));
            break;
        case SimdLevel::Avx2:
            for (const int32_t end = coveredByVectors(lanes, 8); lane < end; lane += 8) evaluate8Avx2(groupAt(block, lane));
            break;
        case SimdLevel::Portable:
            for (const int32_t end = coveredByVectors(lanes, 4); lane < end; lane += 4) evaluate4Portable(groupAt(block, lane));
            break;
    }
    return lane < lanes ? lane : lanes;
}

void readLaneResults(const NetworkBlock& block, int32_t lane, Network& network) {
    assert(lane >= 0 && lane < block.capacity);
    assert(network.layers.size() == 4 && network.outputs.size() == static_cast<std::size_t>(outputCount));
    const float* const slot = rowsOf(block.outputs) + laneSlot(block, outputCount, lane, 0);
    std::vector<Neuron>& last = network.layers[3].neurons;
    for (int32_t l = 0; l < outputCount; ++l) {
        const float value = slot[l * block.width];
        last[l].value = value;
        network.outputs[l] = value;
    }
}
