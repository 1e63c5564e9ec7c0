
/*
 * Evaluates a network in place, each layer reading the values just written to the one before.
 */
#include "network/feed_forward.h"

#include <cassert>

#include "network/network.h"
#include "network/tanh_exact.h"

void feedForwardReference(Network& network) {
    std::vector<Layer>& layers = network.layers;
    assert(!layers.empty());
    for (std::size_t i = 1; i < layers.size(); ++i) {
        for (Neuron& neuron : layers[i].neurons) {
            float sum = 0.0f;
            // Rounding depends on the order of additions, so reordering the links could change the
            // result.
            for (const Connection* link : neuron.incoming)
                sum += layers[link->fromLayer].neurons[link->fromIndex].value * link->weight;
            neuron.value = tanhExactReference(sum);
        }
    }
    const std::vector<Neuron>& last = layers.back().neurons;
    // Nothing is resized here: outputs must already hold an element per last-layer neuron.
    for (std::size_t j = 0; j < last.size(); ++j) network.outputs[j] = last[j].value;
}
