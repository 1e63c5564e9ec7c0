/*
 * Checks how a network is laid out, evaluated, copied and moved. Most tests seed their own
 * generator, build a network of 3, 32, 32 and 4 neurons, write inputs straight into layer 0, and
 * run feedForward, which leaves its results in the network's outputs. Connections live in one flat
 * list, and each neuron holds pointers into it, so a weight is addressed by position and copies
 * must point at their own list. Where two evaluations have to agree, results are compared bit for
 * bit or with exact equality, not within a tolerance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "base/rng.h"
#include "fast/forward_single.h"
#include "network/feed_forward.h"
#include "network/network.h"
#include "test_support.h"

namespace {

// Needs a network whose first layer has at least three neurons; there is no bounds check. The
// values stay in place across evaluations, so a test may change weights and run again without
// setting them anew.
void setInputs(Network& network, float a, float b, float c) {
    network.layers[0].neurons[0].value = a;
    network.layers[0].neurons[1].value = b;
    network.layers[0].neurons[2].value = c;
}

void setAllWeights(Network& network, float weight) {
    for (std::size_t p = 0; p < network.connections.size(); ++p) network.setWeight(p, weight);
}

// Every incoming reference points into the network's own connection list.
bool referencesOwnConnections(const Network& network) {
    // The range is half open, so `last` itself counts as outside. A network with no layers passes,
    // as there is nothing to check.
    const Connection* first = network.connections.data();
    const Connection* last = first + network.connections.size();
    for (const Layer& layer : network.layers)
        for (const Neuron& neuron : layer.neurons)
            for (const Connection* link : neuron.incoming)
                if (link < first || link >= last) return false;
    return true;
}

}  // namespace

TEST(Network, EmptyNetworkHasFourZeroOutputsAndNothingElse) {
    const Network network;
    EXPECT_EQ(network.outputs, std::vector<float>(4, 0.0f));
    EXPECT_TRUE(network.layers.empty());
    EXPECT_TRUE(network.connections.empty());
}

TEST(Network, RandomNetworkHasTheShapeAndConnectionOrder) {
    Rng rng(7);
    const Network network = randomNetwork(rng, classicLayers());
    ASSERT_EQ(network.layers.size(), 4u);
    // Fully connected, these sizes give 3*32 + 32*32 + 32*4 = 96 + 1024 + 128 = 1248 connections,
    // the blocks starting at 0, 96 and 1120.
    const std::size_t sizes[] = {3, 32, 32, 4};
    const std::size_t incoming[] = {0, 3, 32, 32};
    std::size_t references = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(network.layers[i].neurons.size(), sizes[i]);
        for (const Neuron& neuron : network.layers[i].neurons) {
            EXPECT_EQ(neuron.value, 0.0f);
            EXPECT_EQ(neuron.incoming.size(), incoming[i]);
            references += neuron.incoming.size();
        }
    }
    EXPECT_EQ(references, classicConnections());
    ASSERT_EQ(network.connections.size(), classicConnections());
    // Neurons hold raw pointers into this vector, so growth during building would move the storage
    // and leave earlier pointers dangling.
    EXPECT_EQ(network.connections.capacity(), classicConnections()) << "reserved once, never grown";
    EXPECT_EQ(network.outputs, std::vector<float>(4, 0.0f));
    EXPECT_EQ(network.color.a, 255);

    struct Case { std::size_t position; int32_t fromLayer, fromIndex, toLayer, toIndex; };
    // First and last connection of each block. Within a block the position is from * (size of the
    // next layer) + to, so 1119 = 96 + 31*32 + 31 and 1247 = 1120 + 31*4 + 3.
    const Case cases[] = {{0, 0, 0, 1, 0},     {95, 0, 2, 1, 31},   {96, 1, 0, 2, 0},
                          {1119, 1, 31, 2, 31}, {1120, 2, 0, 3, 0}, {1247, 2, 31, 3, 3}};
    for (const Case& c : cases) {
        const Connection& link = network.connections[c.position];
        EXPECT_EQ(link.fromLayer, c.fromLayer) << c.position;
        EXPECT_EQ(link.fromIndex, c.fromIndex) << c.position;
        EXPECT_EQ(link.toLayer, c.toLayer) << c.position;
        EXPECT_EQ(link.toIndex, c.toIndex) << c.position;
    }

    const Connection* base = network.connections.data();
    const std::vector<Connection*>& outputTwo = network.layers[3].neurons[2].incoming;
    // A neuron's incoming links are ordered by source but not adjacent: output 2 reads positions
    // 1122, 1126, ... 1246, a stride of four.
    for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(outputTwo[k] - base, static_cast<long>(1120 + k * 4 + 2));
    const std::vector<Connection*>& hiddenSeven = network.layers[2].neurons[7].incoming;
    for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(hiddenSeven[k] - base, static_cast<long>(96 + k * 32 + 7));
}

TEST(Network, RandomNetworkDrawsColourThenWeightsInConnectionOrder) {
    Rng rng(99);
    const Network network = randomNetwork(rng, classicLayers());
    // One extra draw marks where the generator stands. The replay below must arrive at the same
    // value, which it would not if building drew a different number of times.
    const uint32_t afterNetwork = rng.next();

    rng = Rng(99);
    EXPECT_EQ(network.color.r, rng.randomValue(0, 255));
    EXPECT_EQ(network.color.g, rng.randomValue(0, 255));
    EXPECT_EQ(network.color.b, rng.randomValue(0, 255));
    bool sawZero = false;
    for (const Connection& link : network.connections) {
        // Weights are whole tenths from -1.0 to 1.0, zero included, so a zero weight is still a
        // real connection.
        const float expected = static_cast<float>(rng.randomValue(-10, 10)) / 10.0f;
        ASSERT_TRUE(sameBits(link.weight, expected));
        sawZero = sawZero || link.weight == 0.0f;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_EQ(rng.next(), afterNetwork) << "exactly 1251 draws";
}

TEST(FeedForward, KnownValues) {
    Rng rng(3);
    Network network = randomNetwork(rng, classicLayers());

    setAllWeights(network, 0.1f);
    setInputs(network, 1, 0, 0);
    feedForward(network, supportedSimdLevel());
    // The values follow tanh of the weighted sum, with no bias: tanh(0.1) = 0.099668, then tanh(32
    // * 0.1 * 0.099668) = 0.308546, then tanh(32 * 0.1 * 0.308546) = 0.756229.
    EXPECT_NEAR(network.layers[1].neurons[5].value, 0.0996680f, 1e-6);
    EXPECT_NEAR(network.layers[2].neurons[31].value, 0.308546f, 1e-6);
    for (float out : network.outputs) EXPECT_NEAR(out, 0.756229f, 1e-6);
    EXPECT_EQ(network.layers[0].neurons[0].value, 1.0f) << "inputs unchanged";

    setAllWeights(network, 0.0f);
    setInputs(network, 0.7f, -0.3f, 0.9f);
    feedForward(network, supportedSimdLevel());
    EXPECT_EQ(network.outputs, std::vector<float>(4, 0.0f));

    setAllWeights(network, 1.0f);
    setInputs(network, 1, 1, 1);
    feedForward(network, supportedSimdLevel());
    for (float out : network.outputs) EXPECT_EQ(out, 1.0f) << "saturates at 1, never above";
    // The inputs are still 1, 1, 1. The sign flips at each of the three weighted layers, so the
    // hidden layers are negative, then positive, and the outputs end at -1.
    setAllWeights(network, -1.0f);
    feedForward(network, supportedSimdLevel());
    for (float out : network.outputs) EXPECT_EQ(out, -1.0f) << "saturates at -1, never below";
}

TEST(FeedForward, ZeroInputsGiveZeroOutputsAndRepeatsAreIdentical) {
    Rng rng(4);
    Network network = randomNetwork(rng, classicLayers());
    setInputs(network, 0, 0, 0);
    feedForward(network, supportedSimdLevel());
    EXPECT_EQ(network.outputs, std::vector<float>(4, 0.0f));

    setInputs(network, 0.8f, -0.4f, 0.6f);
    feedForward(network, supportedSimdLevel());
    const std::vector<float> first = network.outputs;
    // A second run must overwrite the neuron values; adding to what the first left behind would
    // change the outputs.
    feedForward(network, supportedSimdLevel());
    EXPECT_EQ(network.outputs, first);
}

TEST(FeedForward, WeightWrittenBetweenEvaluationsIsUsed) {
    Rng rng(5);
    Network network = randomNetwork(rng, classicLayers());
    setAllWeights(network, 0.0f);
    setInputs(network, 1, 0, 0);
    // These three weights form a single path, giving about tanh(1) = 0.762, then 0.642, then 0.566
    // at output 2, while the other outputs stay 0.
    network.setWeight(0, 1.0f);     // input 0 -> hidden 0
    network.setWeight(96, 1.0f);    // hidden 0 -> hidden 0
    network.setWeight(1120 + 2, 1.0f);  // hidden 0 -> output 2
    feedForwardReference(network);
    // Saved before the next call, because both evaluators write to the same outputs.
    const float reference = network.outputs[2];
    EXPECT_GT(reference, 0.0f);
    EXPECT_EQ(network.outputs[0], 0.0f);
    feedForward(network, supportedSimdLevel());
    EXPECT_TRUE(sameBits(network.outputs[2], reference));
    // Seen through the incoming reference at once.
    EXPECT_EQ(network.layers[3].neurons[2].incoming[0]->weight, 1.0f);
}

TEST(NetworkCopy, EvaluatesIdenticallyAndOutlivesItsSource) {
    Rng rng(11);
    auto source = std::make_unique<Network>(randomNetwork(rng, classicLayers()));
    setInputs(*source, 0.9f, 0.2f, -0.7f);
    feedForward(*source, supportedSimdLevel());
    const std::vector<float> expected = source->outputs;

    Network copy(*source);
    EXPECT_TRUE(referencesOwnConnections(copy));
    EXPECT_EQ(copy.color, source->color);

    setAllWeights(*source, 0.5f);  // changing the source...
    Network moved(std::move(*source));  // ...moving it...
    source.reset();                     // ...and destroying it leaves the copy alone
    // The inputs came over with the copy. Pointers still aimed at the source's list would read the
    // 0.5 weights here, or freed memory.
    feedForward(copy, supportedSimdLevel());
    for (std::size_t j = 0; j < 4; ++j) EXPECT_TRUE(sameBits(copy.outputs[j], expected[j]));
}

TEST(NetworkCopy, AssignmentOverABuiltNetworkAndSelfAssignment) {
    Rng rng(12);
    Network source = randomNetwork(rng, classicLayers());
    Network target = randomNetwork(rng, classicLayers());
    setInputs(source, 0.3f, -0.8f, 0.1f);
    feedForward(source, supportedSimdLevel());

    // The target already owns a full set of connections and pointers, so assignment must replace
    // both and aim the new pointers at its own list.
    target = source;
    EXPECT_TRUE(referencesOwnConnections(target));
    EXPECT_EQ(target.color, source.color);
    EXPECT_EQ(target.outputs, source.outputs) << "the copy carries the outputs of the moment";
    for (std::size_t p = 0; p < classicConnections(); ++p) ASSERT_TRUE(sameBits(target.connections[p].weight, source.connections[p].weight));
    feedForward(target, supportedSimdLevel());
    feedForward(source, supportedSimdLevel());
    for (std::size_t j = 0; j < 4; ++j) EXPECT_TRUE(sameBits(target.outputs[j], source.outputs[j]));

    Network empty;
    target = empty;
    EXPECT_TRUE(target.connections.empty());
    EXPECT_TRUE(target.layers.empty());

    // An independent copy to compare with: an assignment that cleared its target before reading
    // the source would lose the weights here.
    const Network before = source;
    Network& alias = source;
    source = alias;
    for (std::size_t p = 0; p < classicConnections(); ++p) ASSERT_EQ(source.connections[p].weight, before.connections[p].weight);
    EXPECT_TRUE(referencesOwnConnections(source));
}

TEST(NetworkMove, KeepsReferencesValid) {
    Rng rng(13);
    Network source = randomNetwork(rng, classicLayers());
    setInputs(source, -0.5f, 0.5f, 0.25f);
    // Supplies the expected outputs, since the source is empty once moved from.
    Network probe(source);
    feedForward(probe, supportedSimdLevel());

    const Connection* storage = source.connections.data();
    Network moved(std::move(source));
    // The same address shows that the storage was handed over, not copied, which is what keeps the
    // neurons' pointers valid.
    EXPECT_EQ(moved.connections.data(), storage);
    EXPECT_TRUE(source.connections.empty() && source.layers.empty());
    Network assigned;
    assigned = std::move(moved);
    feedForward(assigned, supportedSimdLevel());
    for (std::size_t j = 0; j < 4; ++j) EXPECT_TRUE(sameBits(assigned.outputs[j], probe.outputs[j]));
}
