#include "fast/forward_single.h"

#include <cassert>

#include "base/simd.h"
#include "network/network.h"
#include "network/tanh_exact.h"
#include "network/tanh_kernel.h"

namespace {

using simd::Float4;
using simd::Float8;

// The default shape, whose evaluation has every size fixed when compiled.
constexpr int hiddenCount = fixedHiddenCount;
// Offsets of each layer's weights in connection order.
constexpr int firstHiddenWeights = 0;
constexpr int secondHiddenWeights = inputCount * hiddenCount;                        // 96
constexpr int outputWeights = secondHiddenWeights + hiddenCount * hiddenCount;       // 1120

// One layer of 32 targets for N networks at once: the weights of source k to
// targets 0..31 of network n are the 32 floats at weights[n] + k * 32. Each
// lane holds one target's sum and adds the sources in ascending order, one
// product and one sum at a time: exactly the order of the incoming
// references. The networks' chains are independent, so N of them overlap.
template <int N>
ZELVANE_INLINE void sumLayersOf32(const float* const* weights, int offset, const float* const* sources,
                                  int sourceCount, float* sums) {
    Float8 acc[N][4] = {};  // per network: targets 0-7, 8-15, 16-23, 24-31
    for (int k = 0; k < sourceCount; ++k) {
#pragma GCC unroll 4
        for (int n = 0; n < N; ++n) {
            const float value = sources[n][k];
            const float* row = weights[n] + offset + k * hiddenCount;
            acc[n][0] = acc[n][0] + value * simd::load<Float8>(row);
            acc[n][1] = acc[n][1] + value * simd::load<Float8>(row + 8);
            acc[n][2] = acc[n][2] + value * simd::load<Float8>(row + 16);
            acc[n][3] = acc[n][3] + value * simd::load<Float8>(row + 24);
        }
    }
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n)
        for (int j = 0; j < 4; ++j) simd::store(sums + n * hiddenCount + 8 * j, acc[n][j]);
}

// The values of N networks, network n's weights at weights[n] and inputs at
// inputs[n]; its layers go to hidden1, hidden2 and outputs at n * 32, n * 32
// and n * 4.
template <SimdLevel Level, int N>
ZELVANE_INLINE void evaluate(const float* const* weights, const float* const* inputs, float* hidden1, float* hidden2,
                             float* outputs) {
    float sums[N * hiddenCount];
    sumLayersOf32<N>(weights, firstHiddenWeights, inputs, inputCount, sums);
    tanh_kernel::tanhArrayAt<Level>(sums, hidden1, N * hiddenCount);
    const float* firstLayers[N];
    for (int n = 0; n < N; ++n) firstLayers[n] = hidden1 + n * hiddenCount;
    sumLayersOf32<N>(weights, secondHiddenWeights, firstLayers, hiddenCount, sums);
    tanh_kernel::tanhArrayAt<Level>(sums, hidden2, N * hiddenCount);
    Float4 acc[N] = {};
    for (int k = 0; k < hiddenCount; ++k) {
#pragma GCC unroll 4
        for (int n = 0; n < N; ++n)
            acc[n] = acc[n] + hidden2[n * hiddenCount + k] * simd::load<Float4>(weights[n] + outputWeights + k * 4);
    }
    for (int n = 0; n < N; ++n) simd::store(sums + n * outputCount, acc[n]);
    tanh_kernel::tanhArrayAt<Level>(sums, outputs, N * outputCount);
}

// One network, or two side by side, at each level.
template <int N>
void evaluatePortable(const float* const* weights, const float* const* inputs, float* hidden1, float* hidden2,
                      float* outputs) {
    evaluate<SimdLevel::Portable, N>(weights, inputs, hidden1, hidden2, outputs);
}

template <int N>
ZELVANE_TARGET_AVX2 void evaluateAvx2(const float* const* weights, const float* const* inputs, float* hidden1,
                                      float* hidden2, float* outputs) {
    evaluate<SimdLevel::Avx2, N>(weights, inputs, hidden1, hidden2, outputs);
}

template <int N>
ZELVANE_TARGET_AVX512 void evaluateAvx512(const float* const* weights, const float* const* inputs, float* hidden1,
                                          float* hidden2, float* outputs) {
    evaluate<SimdLevel::Avx512, N>(weights, inputs, hidden1, hidden2, outputs);
}

// isFixedShape of the network's layers, without building their list of
// sizes: it runs for every network evaluated on its own.
bool isFixedShape(const Network& network) {
    const std::vector<Layer>& layers = network.layers;
    return layers.size() == 4 && layers[0].neurons.size() == inputCount && layers[1].neurons.size() == hiddenCount &&
           layers[2].neurons.size() == hiddenCount && layers[3].neurons.size() == outputCount;
}

void checkShape(const Network& network) {
    // The fixed-size path trusts packedWeights: a weight written past
    // setWeight would show here in a debug build.
    assert(isFixedShape(network) && network.outputs.size() == outputCount);
    assert(network.packedWeightsMatch());
    (void)network;
}

// The largest layer of any shape the experiment's rules allow.
constexpr std::size_t largestLayer = 256;

// Any shape, one layer at a time: the sums of a layer run side by side, each
// adding its sources in ascending order as the incoming references do, and
// the layer's tanh goes through the vector kernel.
void evaluateAnyShape(Network& network, SimdLevel level) {
    assert(network.packedWeightsMatch());
    std::vector<Layer>& layers = network.layers;
    const float* weights = network.packedWeights.data();
    float sources[largestLayer];
    float sums[largestLayer];
    float values[largestLayer];
    std::size_t sourceCount = layers[0].neurons.size();
    for (std::size_t k = 0; k < sourceCount; ++k) sources[k] = layers[0].neurons[k].value;
    for (std::size_t i = 1; i < layers.size(); ++i) {
        std::vector<Neuron>& targets = layers[i].neurons;
        const std::size_t targetCount = targets.size();
        assert(targetCount <= largestLayer);
        for (std::size_t l = 0; l < targetCount; ++l) sums[l] = 0.0f;
        for (std::size_t k = 0; k < sourceCount; ++k) {
            const float value = sources[k];
            for (std::size_t l = 0; l < targetCount; ++l) sums[l] = sums[l] + value * weights[l];
            weights += targetCount;
        }
        tanhExactArray(level, sums, values, targetCount);
        for (std::size_t l = 0; l < targetCount; ++l) {
            targets[l].value = values[l];
            sources[l] = values[l];
        }
        sourceCount = targetCount;
    }
    const std::vector<Neuron>& last = layers.back().neurons;
    for (std::size_t j = 0; j < last.size(); ++j) network.outputs[j] = last[j].value;
}

// Network `n` of N evaluated together: its inputs into inputs[n * 3 ...], its
// weights into weights[n].
void gather(const Network& network, int n, float* inputs, const float** weights) {
    checkShape(network);
    for (int k = 0; k < inputCount; ++k) inputs[n * inputCount + k] = network.layers[0].neurons[k].value;
    weights[n] = network.packedWeights.data();
}

// Writes network `n`'s results of an evaluation of N into it.
void scatter(Network& network, int n, const float* hidden1, const float* hidden2, const float* last) {
    std::vector<Neuron>& first = network.layers[1].neurons;
    std::vector<Neuron>& second = network.layers[2].neurons;
    std::vector<Neuron>& third = network.layers[3].neurons;
    for (int l = 0; l < hiddenCount; ++l) first[l].value = hidden1[n * hiddenCount + l];
    for (int l = 0; l < hiddenCount; ++l) second[l].value = hidden2[n * hiddenCount + l];
    for (int l = 0; l < outputCount; ++l) {
        third[l].value = last[n * outputCount + l];
        network.outputs[l] = last[n * outputCount + l];
    }
}

// Evaluates the N networks (of the default shape) side by side and writes each its results.
template <int N>
void evaluateNetworks(Network* const* networks, SimdLevel level) {
    float inputValues[N * inputCount];
    const float* inputs[N];
    const float* weights[N];
    float hidden1[N * hiddenCount];
    float hidden2[N * hiddenCount];
    float last[N * outputCount];
    for (int n = 0; n < N; ++n) {
        gather(*networks[n], n, inputValues, weights);
        inputs[n] = inputValues + n * inputCount;
    }
    assert(level <= supportedSimdLevel());
    switch (level) {
        case SimdLevel::Avx512: evaluateAvx512<N>(weights, inputs, hidden1, hidden2, last); break;
        case SimdLevel::Avx2: evaluateAvx2<N>(weights, inputs, hidden1, hidden2, last); break;
        case SimdLevel::Portable: evaluatePortable<N>(weights, inputs, hidden1, hidden2, last); break;
    }
    for (int n = 0; n < N; ++n) scatter(*networks[n], n, hidden1, hidden2, last);
}

}  // namespace

void feedForward(Network& network, SimdLevel level) {
    if (!isFixedShape(network)) {
        evaluateAnyShape(network, level);
        return;
    }
    Network* const networks[] = {&network};
    evaluateNetworks<1>(networks, level);
}

void feedForwardPair(Network& first, Network& second, SimdLevel level) {
    if (!isFixedShape(first) || !isFixedShape(second)) {
        evaluateAnyShape(first, level);
        evaluateAnyShape(second, level);
        return;
    }
    Network* const networks[] = {&first, &second};
    evaluateNetworks<2>(networks, level);
}
