#pragma once

struct Network;

// The evaluation rule: computes the outputs of `network` from the inputs held
// in its layer 0, walking each neuron's incoming references in order, every
// neuron of the hidden and output layers the tanh (tanhExactReference) of its
// weighted sum; `outputs` gets the last layer's. Every faster form
// (src/fast/evaluation.h) must agree with it bit for bit.
void feedForwardReference(Network& network);
