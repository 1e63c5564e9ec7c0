#include "network/network.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "base/rng.h"

Network::Network() : outputs(outputCount, 0.0f) {}

std::vector<int32_t> Network::layerSizes() const {
    std::vector<int32_t> sizes;
    sizes.reserve(layers.size());
    for (const Layer& layer : layers) sizes.push_back(static_cast<int32_t>(layer.neurons.size()));
    return sizes;
}

Network::Network(const Network& other)
    : outputs(other.outputs),
      layers(other.layers),
      connections(other.connections),
      color(other.color),
      packedWeights(other.packedWeights),
      weightsVersion(other.weightsVersion) {
    // The copied incoming lists still point into other.connections: move each
    // reference to the same position of our own list.
    const Connection* const from = other.connections.data();
    Connection* const to = connections.data();
    for (Layer& layer : layers)
        for (Neuron& neuron : layer.neurons)
            for (Connection*& link : neuron.incoming) link = to + (link - from);
}

Network& Network::operator=(const Network& other) {
    if (this == &other) return *this;
    bool sameShape = layers.size() == other.layers.size() && connections.size() == other.connections.size() &&
                     connections.capacity() >= other.connections.size() && !connections.empty();
    for (std::size_t i = 0; sameShape && i < layers.size(); ++i)
        sameShape = layers[i].neurons.size() == other.layers[i].neurons.size();
    if (!sameShape) {
        *this = Network(other);
        return *this;
    }
    // Networks of one shape have the same connection order, and only
    // weights and values ever change: keep our own incoming lists,
    // which already point into our own connections, and copy the rest. The
    // world keeps its best network by assigning the same animal's network
    // over it again and again within a generation, so the weights are copied
    // only when they differ (the packed copy decides: it always matches the
    // connections).
    outputs = other.outputs;
    const std::size_t weightBytes = packedWeights.size() * sizeof(float);
    if (packedWeights.size() != other.packedWeights.size() ||
        std::memcmp(packedWeights.data(), other.packedWeights.data(), weightBytes) != 0) {
        connections = other.connections;  // same size: copies in place, no reallocation
        packedWeights = other.packedWeights;
        ++weightsVersion;
    }
    assert(packedWeightsMatch());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        std::vector<Neuron>& mine = layers[i].neurons;
        const std::vector<Neuron>& theirs = other.layers[i].neurons;
        assert(mine.size() == theirs.size());
        for (std::size_t j = 0; j < mine.size(); ++j) mine[j].value = theirs[j].value;
    }
    color = other.color;
    return *this;
}

Network::Network(Network&& other) noexcept
    : outputs(std::move(other.outputs)),
      layers(std::move(other.layers)),
      connections(std::move(other.connections)),
      color(other.color),
      packedWeights(std::move(other.packedWeights)),
      weightsVersion(other.weightsVersion) {
    other.outputs.clear();
    other.layers.clear();
    other.connections.clear();
    other.packedWeights.clear();
}

Network& Network::operator=(Network&& other) noexcept {
    if (this == &other) return *this;
    outputs = std::move(other.outputs);
    layers = std::move(other.layers);
    connections = std::move(other.connections);
    color = other.color;
    packedWeights = std::move(other.packedWeights);
    weightsVersion = other.weightsVersion;
    other.outputs.clear();
    other.layers.clear();
    other.connections.clear();
    other.packedWeights.clear();
    return *this;
}

float randomWeight(Rng& rng) {
    return static_cast<float>(rng.randomValue(-10, 10)) / 10.0f;
}

namespace {

// Creates every connection in connection order, its weight from next(), and
// links it into its target neuron. Reserved once, before the first link: the
// references taken stay valid because the list never reallocates.
template <class NextWeight>
void connect(Network& network, NextWeight next) {
    std::vector<Connection>& connections = network.connections;
    const std::size_t connectionCount = static_cast<std::size_t>(connectionCountOf(network.layerSizes()));
    if (connections.capacity() < connectionCount) connections.reserve(connectionCount);
    network.packedWeights.reserve(connectionCount);
    std::vector<Layer>& layers = network.layers;
    for (std::size_t i = 0; i + 1 < layers.size(); ++i) {
        std::vector<Neuron>& sources = layers[i].neurons;
        std::vector<Neuron>& targets = layers[i + 1].neurons;
        for (Neuron& target : targets) target.incoming.reserve(sources.size());
        for (std::size_t k = 0; k < sources.size(); ++k) {
            for (std::size_t l = 0; l < targets.size(); ++l) {
                const float weight = next();
                assert(connections.size() < connections.capacity());
                connections.push_back({weight, static_cast<int32_t>(i), static_cast<int32_t>(k),
                                       static_cast<int32_t>(i + 1), static_cast<int32_t>(l)});
                targets[l].incoming.push_back(&connections.back());
                network.packedWeights.push_back(weight);
            }
        }
    }
}

// The layers of the given sizes, without connections.
void addLayers(Network& network, const std::vector<int32_t>& sizes) {
    assert(sizes.size() >= 2 && sizes.front() == inputCount && sizes.back() == outputCount);
    network.layers.reserve(sizes.size());
    for (int32_t size : sizes) {
        Layer layer;
        layer.neurons.resize(static_cast<std::size_t>(size));
        network.layers.push_back(std::move(layer));
    }
}

}  // namespace

void Network::connectLayers(Rng& rng) {
    connect(*this, [&rng] { return randomWeight(rng); });
}

bool Network::packedWeightsMatch() const {
    if (packedWeights.size() != connections.size()) return false;
    for (std::size_t p = 0; p < connections.size(); ++p)
        if (std::memcmp(&packedWeights[p], &connections[p].weight, sizeof(float)) != 0) return false;
    return true;
}

Color randomOpaqueColor(Rng& rng) {
    Color color;
    color.r = static_cast<uint8_t>(rng.randomValue(0, 255));
    color.g = static_cast<uint8_t>(rng.randomValue(0, 255));
    color.b = static_cast<uint8_t>(rng.randomValue(0, 255));
    color.a = 255;
    return color;
}

Network randomNetwork(Rng& rng, const std::vector<int32_t>& layerSizes) {
    Network network;
    network.color = randomOpaqueColor(rng);
    addLayers(network, layerSizes);
    network.connectLayers(rng);
    return network;
}

Network networkWithWeights(Color color, const std::vector<float>& weights, const std::vector<int32_t>& layerSizes) {
    assert(weights.size() == static_cast<std::size_t>(connectionCountOf(layerSizes)));
    Network network;
    network.color = color;
    addLayers(network, layerSizes);
    std::size_t next = 0;
    connect(network, [&] { return weights[next++]; });
    return network;
}
