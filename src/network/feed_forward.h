#pragma once
#include "base/simd_level.h"

struct Network;

// Computes the outputs of `network` from the inputs held in its layer 0: every
// neuron of layers 1 to 3 gets a new value and `outputs` the last layer's.
// Sums each neuron in the same order as feedForwardReference, on the vector
// path of `level` (one the processor runs: see usableSimdLevel), so the two
// agree bit for bit on every level.
void feedForward(Network& network, SimdLevel level);

// feedForward on two networks (not the same one) at once: each gets exactly
// what feedForward gives it, in much less than the time of two calls, since
// the sums of a network form 32 chains of additions that wait on one
// another, and two networks' chains overlap.
void feedForwardPair(Network& first, Network& second, SimdLevel level);

// The straightforward evaluation, walking each neuron's incoming references,
// tanh through tanhExactReference; feedForward must agree with it bit for bit.
void feedForwardReference(Network& network);
