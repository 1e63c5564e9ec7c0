#include "network/network.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <utility>

#include "platform/random.h"

Network::Network() : outputs(outputCount, 0.0f) {}

Network::Network(const Network& other)
    : outputs(other.outputs),
      layers(other.layers),
      connections(other.connections),
      color(other.color),
      packedWeights(other.packedWeights),
      weightsId(other.namedWeightsId()) {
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
    const bool sameShape = layers.size() == other.layers.size() &&
                           connections.size() == other.connections.size() &&
                           connections.capacity() >= other.connections.size() && !connections.empty();
    if (!sameShape) {
        *this = Network(other);
        return *this;
    }
    // Every built network has the same shape and the same connection order,
    // and only weights and values ever change: keep our own incoming lists,
    // which already point into our own connections, and copy the rest. This
    // is what makes keeping the best network cheap.
    outputs = other.outputs;
    if (weightsId == 0 || weightsId != other.weightsId) {
        connections = other.connections;  // same size: copies in place, no reallocation
        packedWeights = other.packedWeights;
        weightsId = other.namedWeightsId();
    }
    assert(packedWeights.size() == other.packedWeights.size() &&
           std::memcmp(packedWeights.data(), other.packedWeights.data(), packedWeights.size() * sizeof(float)) == 0 &&
           packedWeightsMatch());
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
      weightsId(other.weightsId) {
    other.outputs.clear();
    other.layers.clear();
    other.connections.clear();
    other.packedWeights.clear();
    other.weightsId = 0;
}

Network& Network::operator=(Network&& other) noexcept {
    if (this == &other) return *this;
    outputs = std::move(other.outputs);
    layers = std::move(other.layers);
    connections = std::move(other.connections);
    color = other.color;
    packedWeights = std::move(other.packedWeights);
    weightsId = other.weightsId;
    other.outputs.clear();
    other.layers.clear();
    other.connections.clear();
    other.packedWeights.clear();
    other.weightsId = 0;
    return *this;
}

float randomWeight() {
    return static_cast<float>(randomValue(-10, 10)) / 10.0f;
}

void Network::connectLayers() {
    // Reserved once, before the first link: the references taken below stay
    // valid because this list never reallocates.
    if (connections.capacity() < static_cast<std::size_t>(connectionCount))
        connections.reserve(connectionCount);
    packedWeights.reserve(connectionCount);
    for (std::size_t i = 0; i + 1 < layers.size(); ++i) {
        std::vector<Neuron>& sources = layers[i].neurons;
        std::vector<Neuron>& targets = layers[i + 1].neurons;
        for (std::size_t k = 0; k < sources.size(); ++k) {
            for (std::size_t l = 0; l < targets.size(); ++l) {
                const float weight = randomWeight();
                assert(connections.size() < connections.capacity());
                connections.push_back({weight, static_cast<int32_t>(i), static_cast<int32_t>(k),
                                       static_cast<int32_t>(i + 1), static_cast<int32_t>(l)});
                targets[l].incoming.push_back(&connections.back());
                packedWeights.push_back(weight);
            }
        }
    }
}

bool Network::packedWeightsMatch() const {
    if (packedWeights.size() != connections.size()) return false;
    for (std::size_t p = 0; p < connections.size(); ++p)
        if (std::memcmp(&packedWeights[p], &connections[p].weight, sizeof(float)) != 0) return false;
    return true;
}

uint64_t Network::namedWeightsId() const {
    static std::atomic<uint64_t> lastId{0};
    if (weightsId == 0 && !connections.empty()) weightsId = ++lastId;
    return weightsId;
}

Color randomOpaqueColor() {
    Color color;
    color.r = static_cast<uint8_t>(randomValue(0, 255));
    color.g = static_cast<uint8_t>(randomValue(0, 255));
    color.b = static_cast<uint8_t>(randomValue(0, 255));
    color.a = 255;
    return color;
}

Network randomNetwork() {
    Network network;
    network.color = randomOpaqueColor();
    const int32_t sizes[] = {inputCount, hiddenCount, hiddenCount, outputCount};
    for (int32_t size : sizes) {
        Layer layer;
        layer.neurons.resize(static_cast<std::size_t>(size));
        network.layers.push_back(std::move(layer));
    }
    network.connectLayers();
    return network;
}
