#include <cassert>

#include "network/network.h"
#include "network/tanh_exact.h"

void Network::feedForwardReference() {
    assert(!layers.empty());
    for (std::size_t i = 1; i < layers.size(); ++i) {
        for (Neuron& neuron : layers[i].neurons) {
            float sum = 0.0f;
            for (const Connection* link : neuron.incoming)
                sum += layers[link->fromLayer].neurons[link->fromIndex].value * link->weight;
            neuron.value = tanhExact(sum);
        }
    }
    const std::vector<Neuron>& last = layers.back().neurons;
    for (std::size_t j = 0; j < last.size(); ++j) outputs[j] = last[j].value;
}

void Network::feedForward() {
    feedForwardReference();
}
