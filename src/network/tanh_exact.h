#pragma once

// The hyperbolic tangent correctly rounded to single precision: the exact
// tanh of x, rounded to the nearest float. The C library's tanhf misses it in
// the last bit for a few percent of inputs, which would make runs differ
// between machines and libraries.
float tanhExact(float x);

// The defining form, through the long double tanhl; every faster form must
// return the same bits.
float tanhExactReference(float x);
