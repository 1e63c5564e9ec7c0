#pragma once
#include <cstddef>

#include "base/simd_level.h"

// The hyperbolic tangent correctly rounded to single precision: the exact
// tanh of x, rounded to the nearest float. The C library's tanhf misses it in
// the last bit for a few percent of inputs, which would make runs differ
// between machines and libraries.
float tanhExact(float x);

// The defining form, through the long double tanhl; every faster form must
// return the same bits.
float tanhExactReference(float x);

// out[lane] = tanhExactReference(in[lane]) for each lane set in `lanes`: the
// vector kernels' way out for the rare values they cannot settle.
void settleTanhLanes(const float* in, float* out, unsigned lanes);

// tanhExact of in[0..count) into out[0..count) (distinct arrays), on the
// vector path of `level` (at most the supported one). The forward pass uses
// the same kernel inline.
void tanhExactArray(SimdLevel level, const float* in, float* out, std::size_t count);
