
#include "network/feed_forward.h"

#include <cassert>

#include "network/network.h"
#include "network/tanh_exact.h"
#include "network/tanh_kernel.h"

void feedForwardReference(Network& network) {
    std::vector<Layer>& layers = network.layers;
    assert(!layers.empty());
    for (std::size_t i = 1; i < layers.size(); ++i) {
        for (Neuron& neuron : layers[i].neurons) {
            float sum = 0.0f;
            for (const Connection* link : neuron.incoming)
                sum += layers[link->fromLayer].neurons[link->fromIndex].value * link->weight;
            neuron.value = tanhExactReference(sum);
        }
    }
    const std::vector<Neuron>& last = layers.back().neurons;
    for (std::size_t j = 0; j < last.size(); ++j) network.outputs[j] = last[j].value;
}

namespace {

using simd::Float4;
using simd::Float8;

// Offsets of each layer's weights in connection order.
constexpr int firstHiddenWeights = 0;
constexpr int secondHiddenWeights = inputCount * hiddenCount;                        // 96
constexpr int outputWeights = secondHiddenWeights + hiddenCount * hiddenCount;       // 1120

// One layer of 32 targets: the weights of source k to targets 0..31 are the
// 32 floats at weights + k * 32. Each lane holds one target's sum and adds the
// sources in ascending order, one product and one sum at a time: exactly the
// order of the incoming references.
ZELVANE_INLINE void sumLayerOf32(const float* weights, const float* sources, int sourceCount, float* sums) {
    Float8 acc0 = {}, acc1 = {}, acc2 = {}, acc3 = {};  // targets 0-7, 8-15, 16-23, 24-31
    for (int k = 0; k < sourceCount; ++k) {
        const float value = sources[k];
        const float* row = weights + k * hiddenCount;
        acc0 = acc0 + value * simd::load<Float8>(row);
        acc1 = acc1 + value * simd::load<Float8>(row + 8);
        acc2 = acc2 + value * simd::load<Float8>(row + 16);
        acc3 = acc3 + value * simd::load<Float8>(row + 24);
    }
    simd::store(sums, acc0);
    simd::store(sums + 8, acc1);
    simd::store(sums + 16, acc2);
    simd::store(sums + 24, acc3);
}

template <SimdLevel Level>
ZELVANE_INLINE void evaluate(const float* weights, const float* inputs, float* hidden1, float* hidden2,
                             float* outputs) {
    float sums[hiddenCount];
    sumLayerOf32(weights + firstHiddenWeights, inputs, inputCount, sums);
    tanh_kernel::tanhArrayAt<Level>(sums, hidden1, hiddenCount);
    sumLayerOf32(weights + secondHiddenWeights, hidden1, hiddenCount, sums);
    tanh_kernel::tanhArrayAt<Level>(sums, hidden2, hiddenCount);
    Float4 acc = {};
    for (int k = 0; k < hiddenCount; ++k) acc = acc + hidden2[k] * simd::load<Float4>(weights + outputWeights + k * 4);
    simd::store(sums, acc);
    tanh_kernel::tanhArrayAt<Level>(sums, outputs, outputCount);
}

void evaluatePortable(const float* weights, const float* inputs, float* hidden1, float* hidden2, float* outputs) {
    evaluate<SimdLevel::Portable>(weights, inputs, hidden1, hidden2, outputs);
}

ZELVANE_TARGET_AVX2 void evaluateAvx2(const float* weights, const float* inputs, float* hidden1, float* hidden2,
                                      float* outputs) {
    evaluate<SimdLevel::Avx2>(weights, inputs, hidden1, hidden2, outputs);
}

ZELVANE_TARGET_AVX512 void evaluateAvx512(const float* weights, const float* inputs, float* hidden1, float* hidden2,
                                          float* outputs) {
    evaluate<SimdLevel::Avx512>(weights, inputs, hidden1, hidden2, outputs);
}

}  // namespace

void feedForward(Network& network, SimdLevel level) {
    const std::vector<Layer>& layers = network.layers;
    // The fast path knows only the 3-32-32-4 shape, and trusts packedWeights:
    // a weight written past setWeight would show here in a debug build.
    assert(layers.size() == 4 && layers[0].neurons.size() == inputCount &&
           layers[1].neurons.size() == hiddenCount && layers[2].neurons.size() == hiddenCount &&
           layers[3].neurons.size() == outputCount && network.outputs.size() == outputCount);
    assert(network.packedWeightsMatch());

    float inputs[inputCount];
    float hidden1[hiddenCount];
    float hidden2[hiddenCount];
    float last[outputCount];
    for (int k = 0; k < inputCount; ++k) inputs[k] = layers[0].neurons[k].value;
    const float* weights = network.packedWeights.data();
    assert(level <= supportedSimdLevel());
    switch (level) {
        case SimdLevel::Avx512: evaluateAvx512(weights, inputs, hidden1, hidden2, last); break;
        case SimdLevel::Avx2: evaluateAvx2(weights, inputs, hidden1, hidden2, last); break;
        case SimdLevel::Portable: evaluatePortable(weights, inputs, hidden1, hidden2, last); break;
    }

    std::vector<Neuron>& first = network.layers[1].neurons;
    std::vector<Neuron>& second = network.layers[2].neurons;
    std::vector<Neuron>& third = network.layers[3].neurons;
    for (int l = 0; l < hiddenCount; ++l) first[l].value = hidden1[l];
    for (int l = 0; l < hiddenCount; ++l) second[l].value = hidden2[l];
    for (int l = 0; l < outputCount; ++l) {
        third[l].value = last[l];
        network.outputs[l] = last[l];
    }
}
