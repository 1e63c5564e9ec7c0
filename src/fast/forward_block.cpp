#include "fast/forward_block.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "base/simd.h"
#include "network/tanh_kernel.h"

namespace {

// The default shape, whose pass has every size fixed when compiled.
constexpr int32_t hiddenCount = fixedHiddenCount;
// Offsets of each layer's first connection in connection order.
constexpr int32_t secondHiddenWeights = inputCount * hiddenCount;                   // 96
constexpr int32_t outputWeights = secondHiddenWeights + hiddenCount * hiddenCount;  // 1120

// The largest layer the general pass takes (as the experiment's rules allow).
constexpr int32_t largestLayer = 256;

float* rowsOf(std::vector<LaneRow>& rows) { return rows.data()->lane; }
const float* rowsOf(const std::vector<LaneRow>& rows) { return rows.data()->lane; }

// The sums of one layer for a block of V lanes. `weights` points at the
// layer's first weight row, the rows in the order the sums read them
// (layerRow). Source k of the V lanes is at sources + k * sourceStride; the
// sums go to sums[l * V ...].
//
// G targets at a time, each in its own register: G independent chains of
// additions, then the targets left over one by one. Each chain adds its
// sources in ascending order, whatever the grouping.
template <int V, int G>
ZELVANE_INLINE void sumLayer(const float* weights, int targetCount, const float* sources, int sourceStride,
                                int sourceCount, float* sums) {
    typedef typename simd::Lanes<V>::Float Float;
    const int grouped = targetCount / G * G;
    for (int first = 0; first < grouped; first += G) {
        Float acc[G];
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) acc[g] = Float{};
        const float* row = weights + first * sourceCount * V;
        for (int k = 0; k < sourceCount; ++k, row += G * V) {
            const Float value = simd::load<Float>(sources + k * sourceStride);
#pragma GCC unroll 16
            for (int g = 0; g < G; ++g) acc[g] = acc[g] + value * simd::load<Float>(row + g * V);
        }
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) simd::store(sums + (first + g) * V, acc[g]);
    }
    for (int target = grouped; target < targetCount; ++target) {
        Float acc = Float{};
        const float* row = weights + target * sourceCount * V;
        for (int k = 0; k < sourceCount; ++k)
            acc = acc + simd::load<Float>(sources + k * sourceStride) * simd::load<Float>(row + k * V);
        simd::store(sums + target * V, acc);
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

// One block of V lanes through a network of any shape (`sizes`, inputs
// first): the general pass, layer by layer.
template <int V, int G, SimdLevel Level>
ZELVANE_INLINE void evaluateAnyLanes(const std::vector<int32_t>& sizes, const float* weights, const float* inputs,
                                     float* hidden, float* outputs) {
    float sums[largestLayer * V];
    float values[2][largestLayer * V];
    const float* sources = inputs;
    int sourceCount = sizes[0];
    std::size_t weightRow = 0;
    const std::size_t layers = sizes.size();
    for (std::size_t i = 1; i < layers; ++i) {
        const int targetCount = sizes[i];
        float* const targets = values[i % 2];
        sumLayer<V, G>(weights + weightRow * V, targetCount, sources, V, sourceCount, sums);
        tanh_kernel::tanhArrayAt<Level>(sums, targets, static_cast<std::size_t>(targetCount) * V);
        if (i + 1 < layers) {
            storeRows<V>(targets, targetCount, hidden);
            hidden += targetCount * V;
        } else {
            storeRows<V>(targets, targetCount, outputs);
        }
        weightRow += static_cast<std::size_t>(sourceCount) * targetCount;
        sources = targets;
        sourceCount = targetCount;
    }
}

// The rows of the block that holds `lane`, in each array.
struct LaneGroup {
    const float* weights;
    const float* inputs;
    float* hidden;
    float* outputs;
};

LaneGroup groupAt(NetworkBlock& block, int32_t lane) {
    return {rowsOf(block.weights) + laneSlot(block, block.connections, lane, 0),
            rowsOf(block.inputs) + laneSlot(block, inputCount, lane, 0),
            rowsOf(block.hidden) + laneSlot(block, block.hiddenRows, lane, 0),
            rowsOf(block.outputs) + laneSlot(block, outputCount, lane, 0)};
}

void evaluate4Portable(const LaneGroup& g) {
    evaluateLanes<4, 8, SimdLevel::Portable>(g.weights, g.inputs, g.hidden, g.hidden + hiddenCount * 4, g.outputs);
}

ZELVANE_TARGET_AVX2 void evaluate8Avx2(const LaneGroup& g) {
    evaluateLanes<8, 8, SimdLevel::Avx2>(g.weights, g.inputs, g.hidden, g.hidden + hiddenCount * 8, g.outputs);
}

ZELVANE_TARGET_AVX512 void evaluate8Avx512(const LaneGroup& g) {
    evaluateLanes<8, 16, SimdLevel::Avx512>(g.weights, g.inputs, g.hidden, g.hidden + hiddenCount * 8, g.outputs);
}

void evaluateAny4Portable(const std::vector<int32_t>& sizes, const LaneGroup& g) {
    evaluateAnyLanes<4, 8, SimdLevel::Portable>(sizes, g.weights, g.inputs, g.hidden, g.outputs);
}

ZELVANE_TARGET_AVX2 void evaluateAny8Avx2(const std::vector<int32_t>& sizes, const LaneGroup& g) {
    evaluateAnyLanes<8, 8, SimdLevel::Avx2>(sizes, g.weights, g.inputs, g.hidden, g.outputs);
}

ZELVANE_TARGET_AVX512 void evaluateAny8Avx512(const std::vector<int32_t>& sizes, const LaneGroup& g) {
    evaluateAnyLanes<8, 16, SimdLevel::Avx512>(sizes, g.weights, g.inputs, g.hidden, g.outputs);
}

}  // namespace

int32_t laneWidth(SimdLevel level) {
    return level == SimdLevel::Portable ? 4 : 8;
}

namespace {

// The targets each pass sums at once (its G).
int32_t chainsOf(SimdLevel level) {
    return level == SimdLevel::Avx512 ? 16 : 8;
}

// The row within a block of every connection, in connection order (source k
// to target l of a layer is the layer's connection k * targetCount + l): the
// order in which sumLayer reads them, G targets at a time.
std::vector<int32_t> weightRowsOf(const std::vector<int32_t>& sizes, int32_t chains) {
    std::vector<int32_t> rows(static_cast<std::size_t>(connectionCountOf(sizes)));
    const bool fixed = isFixedShape(sizes);
    int32_t layerStart = 0;
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        const int32_t sourceCount = sizes[i - 1];
        const int32_t targetCount = sizes[i];
        // The fixed pass sums the outputs all at once.
        const int32_t g = fixed && i + 1 == sizes.size() ? targetCount : chains;
        const int32_t grouped = targetCount / g * g;
        for (int32_t k = 0; k < sourceCount; ++k) {
            for (int32_t l = 0; l < targetCount; ++l) {
                const int32_t row = l < grouped ? l / g * g * sourceCount + k * g + l % g : l * sourceCount + k;
                rows[static_cast<std::size_t>(layerStart + k * targetCount + l)] = layerStart + row;
            }
        }
        layerStart += sourceCount * targetCount;
    }
    return rows;
}

bool holdsHidden(const NetworkBlock& block, const std::vector<int32_t>& hidden) {
    return block.sizes.size() == hidden.size() + 2 && std::equal(hidden.begin(), hidden.end(), block.sizes.begin() + 1);
}

}  // namespace

bool laidOutFor(const NetworkBlock& block, SimdLevel level, const std::vector<int32_t>& hidden) {
    return block.width == laneWidth(level) && block.chains == chainsOf(level) && holdsHidden(block, hidden);
}

void reserveLanes(NetworkBlock& block, int32_t lanes, SimdLevel level, const std::vector<int32_t>& hidden) {
    if (!laidOutFor(block, level, hidden)) {
        block = NetworkBlock{};
        block.width = laneWidth(level);
        block.chains = chainsOf(level);
        block.sizes.push_back(inputCount);
        block.sizes.insert(block.sizes.end(), hidden.begin(), hidden.end());
        block.sizes.push_back(outputCount);
        block.connections = connectionCountOf(block.sizes);
        block.weightRows = weightRowsOf(block.sizes, block.chains);
        for (int32_t size : hidden) block.hiddenRows += size;
    }
    if (lanes <= block.capacity) return;
    const int32_t blocks = (lanes + blockLanes - 1) / blockLanes;
    block.capacity = blocks * blockLanes;
    // Each array holds `rows` rows of every lane: capacity * rows floats, a
    // whole number of LaneRows since the capacity is a multiple of blockLanes.
    const std::size_t count = static_cast<std::size_t>(blocks);
    block.weights.resize(count * block.connections, LaneRow{});
    block.inputs.resize(count * inputCount, LaneRow{});
    // At least a row, so that the rows of a block without hidden layers have an address.
    block.hidden.resize(count * std::max(block.hiddenRows, 1), LaneRow{});
    block.outputs.resize(count * outputCount, LaneRow{});
}

void loadLaneWeights(NetworkBlock& block, int32_t lane, const Network& network) {
    assert(lane >= 0 && lane < block.capacity);
    assert(network.packedWeights.size() == static_cast<std::size_t>(block.connections));
    float* const slot = rowsOf(block.weights) + laneSlot(block, block.connections, lane, 0);
    const std::size_t width = static_cast<std::size_t>(block.width);
    const float* weights = network.packedWeights.data();
    const int32_t* rows = block.weightRows.data();
    for (int32_t p = 0; p < block.connections; ++p) slot[rows[p] * width] = weights[p];
}

bool laneWeightsMatch(const NetworkBlock& block, int32_t lane, const Network& network) {
    if (lane < 0 || lane >= block.capacity ||
        network.packedWeights.size() != static_cast<std::size_t>(block.connections))
        return false;
    const float* const slot = rowsOf(block.weights) + laneSlot(block, block.connections, lane, 0);
    const std::size_t width = static_cast<std::size_t>(block.width);
    for (int32_t p = 0; p < block.connections; ++p)
        if (std::memcmp(&slot[block.weightRows[p] * width], &network.packedWeights[p], sizeof(float)) != 0)
            return false;
    return true;
}

void setLaneInputs(NetworkBlock& block, int32_t lane, const float inputs[inputCount]) {
    assert(lane >= 0 && lane < block.capacity);
    float* const slot = rowsOf(block.inputs) + laneSlot(block, inputCount, lane, 0);
    for (int32_t k = 0; k < inputCount; ++k) slot[k * block.width] = inputs[k];
}

void copyLaneInputs(const NetworkBlock& block, int32_t lane, Network& network) {
    assert(lane >= 0 && lane < block.capacity);
    std::vector<Neuron>& inputs = network.layers[0].neurons;
    const float* const slot = rowsOf(block.inputs) + laneSlot(block, inputCount, lane, 0);
    for (int32_t k = 0; k < inputCount; ++k) inputs[static_cast<std::size_t>(k)].value = slot[k * block.width];
}

void laneOutputs(const NetworkBlock& block, int32_t lane, float outputs[outputCount]) {
    assert(lane >= 0 && lane < block.capacity);
    const float* const slot = rowsOf(block.outputs) + laneSlot(block, outputCount, lane, 0);
    for (int32_t l = 0; l < outputCount; ++l) outputs[l] = slot[l * block.width];
}

namespace {

// How many of `lanes` to evaluate in vectors of `width`: whole vectors, and a
// last one that is at least three quarters full.
int32_t coveredByVectors(int32_t lanes, int32_t width) {
    const int32_t whole = lanes / width * width;
    return lanes - whole >= width - width / 4 ? lanes : whole;
}

}  // namespace

int32_t feedForwardBlock(NetworkBlock& block, int32_t begin, int32_t end, SimdLevel level) {
    assert(begin >= 0 && begin <= end && end <= block.capacity);
    assert(level <= supportedSimdLevel() && laneWidth(level) == block.width);
    assert(begin % block.width == 0);
    int32_t lane = begin;
    const int32_t lanes = end - begin;
    if (!isFixedShape(block.sizes)) {
        const int32_t width = laneWidth(level);
        for (const int32_t last = begin + coveredByVectors(lanes, width); lane < last; lane += width) {
            switch (level) {
                case SimdLevel::Avx512: evaluateAny8Avx512(block.sizes, groupAt(block, lane)); break;
                case SimdLevel::Avx2: evaluateAny8Avx2(block.sizes, groupAt(block, lane)); break;
                case SimdLevel::Portable: evaluateAny4Portable(block.sizes, groupAt(block, lane)); break;
            }
        }
        return lane < end ? lane : end;
    }
    switch (level) {
        case SimdLevel::Avx512:
            for (const int32_t last = begin + coveredByVectors(lanes, 8); lane < last; lane += 8)
                evaluate8Avx512(groupAt(block, lane));
            break;
        case SimdLevel::Avx2:
            for (const int32_t last = begin + coveredByVectors(lanes, 8); lane < last; lane += 8)
                evaluate8Avx2(groupAt(block, lane));
            break;
        case SimdLevel::Portable:
            for (const int32_t last = begin + coveredByVectors(lanes, 4); lane < last; lane += 4)
                evaluate4Portable(groupAt(block, lane));
            break;
    }
    return lane < end ? lane : end;
}

void readLaneResults(const NetworkBlock& block, int32_t lane, Network& network) {
    assert(lane >= 0 && lane < block.capacity);
    assert(network.layers.size() == block.sizes.size() && network.outputs.size() == static_cast<std::size_t>(outputCount));
    const float* const slot = rowsOf(block.outputs) + laneSlot(block, outputCount, lane, 0);
    std::vector<Neuron>& last = network.layers.back().neurons;
    for (int32_t l = 0; l < outputCount; ++l) {
        const float value = slot[l * block.width];
        last[l].value = value;
        network.outputs[l] = value;
    }
}

float laneHiddenValue(const NetworkBlock& block, int32_t lane, int32_t layer, int32_t index) {
    assert(layer >= 1 && layer + 1 < static_cast<int32_t>(block.sizes.size()) && index >= 0 &&
           index < block.sizes[static_cast<std::size_t>(layer)]);
    int32_t row = index;
    for (int32_t i = 1; i < layer; ++i) row += block.sizes[static_cast<std::size_t>(i)];
    return rowsOf(block.hidden)[laneSlot(block, block.hiddenRows, lane, row)];
}
