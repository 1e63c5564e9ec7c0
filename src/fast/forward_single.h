#pragma once
#include "base/simd_level.h"

struct Network;

// One network, or two side by side, evaluated on the vector path of `level`
// (one the processor runs: see usableSimdLevel): each neuron summed in the
// same order as feedForwardReference, so the two agree bit for bit on every
// level. evaluateLanes and evaluateNetwork (evaluation.h) are how the step
// calls them.

// The outputs of `network` from the inputs held in its layer 0: every neuron
// of the hidden and output layers gets a new value and `outputs` the last
// layer's.
void feedForward(Network& network, SimdLevel level);

// feedForward on two networks (not the same one) at once: each gets exactly
// what feedForward gives it, in much less than the time of two calls, since
// the sums of a network form 32 chains of additions that wait on one
// another, and two networks' chains overlap.
void feedForwardPair(Network& first, Network& second, SimdLevel level);
