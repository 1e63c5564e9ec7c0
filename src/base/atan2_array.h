#pragma once
#include <cstddef>

#include "base/simd_level.h"

// std::atan2(y[i], x[i]) of float pairs, many at once, with the C library's
// bits: the vector form repeats the library's own single-precision method
// (the classic one of fdlibm, which this C library uses), operation for
// operation, so every rounding falls alike. The pairs that method settles by
// special cases (zeros, infinities, NaN, x = 1, quotients beyond 2^+-60) go to
// the library itself.
//
// That holds only for a C library whose atan2f is that method, which
// atan2ArrayMatchesLibrary checks: a caller asks it once (a world does when it
// is made) and calls atan2Array only when it said yes.
void atan2Array(SimdLevel level, const float* y, const float* x, float* out, std::size_t count);

// True when atan2Array gives the C library's bits, on every vector path the
// processor runs, for a set of pairs on which the classic method and a
// correctly rounded atan2f (or any other method we know of) part ways.
bool atan2ArrayMatchesLibrary();
