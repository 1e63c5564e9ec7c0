#pragma once
#include <cstddef>

// tanhExact of in[0..count) into out[0..count) (distinct arrays) with
// AVX-512 instructions; only for a processor that has them
// (supportedSimdLevel() is SimdLevel::Avx512). tanhExactArray and both
// forward passes call it at that level.
void tanhArrayAvx512(const float* in, float* out, std::size_t count);
