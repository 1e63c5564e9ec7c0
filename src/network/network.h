#pragma once
#include <cstdint>
#include <vector>

#include "base/color.h"
#include "base/rules.h"  // connectionCountOf

struct Rng;

// One link between neurons of adjacent layers. Only `weight` ever changes
// after construction (breeding, import), always in place.
struct Connection {
    float weight;
    int32_t fromLayer;
    int32_t fromIndex;
    int32_t toLayer;  // always fromLayer + 1
    int32_t toIndex;
};

struct Neuron {
    // An input for layer 0, else the result of the latest evaluation by
    // feedForwardReference or a fast form (src/fast/evaluation.h). The
    // side-by-side pass (fast/forward_block.h) writes only the last layer's;
    // it keeps the hidden values in its block.
    float value = 0.0f;
    // The links ending here, ascending by source neuron; each points into the
    // same network's `connections`, whose storage never moves.
    std::vector<Connection*> incoming;
};

struct Layer {
    std::vector<Neuron> neurons;
};

// Every network senses 3 inputs and drives 4 outputs; the hidden layers
// between them are the experiment's (Rules::network.hidden).
constexpr int32_t inputCount = 3;
constexpr int32_t outputCount = 4;

// The default shape, 3-32-32-4, has evaluation passes of their own with every
// size fixed when compiled (fast/forward_single.cpp, fast/forward_block.cpp); any other
// shape takes the general ones.
constexpr int32_t fixedHiddenCount = 32;
inline bool isFixedShape(const std::vector<int32_t>& layerSizes) {
    return layerSizes.size() == 4 && layerSizes[0] == inputCount && layerSizes[1] == fixedHiddenCount &&
           layerSizes[2] == fixedHiddenCount && layerSizes[3] == outputCount;
}

// A feed-forward network and the body colour of the animal it steers, in the
// layer sizes it was built with (3, the hidden sizes, 4; 3-32-32-4 by default).
//
// Connection order (on which breeding and the weight files rely): grouped by
// source layer, then by source neuron, then by target neuron. So the link from
// neuron k of layer i to neuron l of layer i + 1 sits at
//   first(i) + k * size(i + 1) + l,
// first(i) being the number of connections of the layers before i; in the
// default shape k * 32 + l (layer 0), 96 + k * 32 + l (layer 1), 1120 + k * 4 + l
// (layer 2), 1248 in all.
//
struct Network {
    std::vector<float> outputs;  // 0 forward, 1 back, 2 right, 3 left
    std::vector<Layer> layers;
    std::vector<Connection> connections;
    Color color = {0, 0, 0, 255};
    // connections[p].weight for every p, packed, so that the forward pass
    // loads one source neuron's weights to all its targets as one vector.
    // Written only by connectLayers and setWeight; copies and moves carry it.
    std::vector<float> packedWeights;
    // Counts the writes to the weights after construction. With the address
    // of packedWeights' storage it tells whoever keeps a copy of the weights
    // (the side-by-side forward pass) whether its copy still holds: the
    // storage moves with the network, and every write in place counts here.
    uint32_t weightsVersion = 0;

    // The empty network: four zero outputs, no layers, no connections.
    Network();
    Network(const Network& other);
    Network& operator=(const Network& other);
    Network(Network&& other) noexcept;
    Network& operator=(Network&& other) noexcept;
    ~Network() = default;

    bool empty() const { return connections.empty(); }

    // Every weight change after construction goes through here (breeding,
    // import), so that whatever the evaluation keeps beside the connection
    // list stays in step with it.
    void setWeight(std::size_t position, float weight) {
        connections[position].weight = weight;
        packedWeights[position] = weight;
        ++weightsVersion;
    }

    // True when packedWeights holds exactly the weights of `connections`.
    bool packedWeightsMatch() const;

    // Creates every connection with a random weight and links it into its
    // target neuron. Called once, on built layers and no connections.
    void connectLayers(Rng& rng);

    // The sizes of its layers, inputs first.
    std::vector<int32_t> layerSizes() const;
};

// A network of the given layer sizes with a random colour and random
// weights, each one of -1.0, -0.9, ..., 1.0. Takes 3 draws for r, g and b,
// then one per weight in connection order (1251 in the default shape).
Network randomNetwork(Rng& rng, const std::vector<int32_t>& layerSizes);

// A network of the given layer sizes with the given colour and its weights
// in connection order (as many as it has connections): what randomNetwork
// builds when its draws give these.
Network networkWithWeights(Color color, const std::vector<float>& weights, const std::vector<int32_t>& layerSizes);

// A colour of three draws, r, g and b in that order, with alpha 255.
Color randomOpaqueColor(Rng& rng);

// One of the 21 weights -1.0, -0.9, ..., 1.0 from one draw.
float randomWeight(Rng& rng);
