#pragma once
#include <cstddef>

// tanhExact of in[0..count) into out[0..count) (distinct arrays) with AVX2
// and fused multiply-add instructions; only for a processor that has them
// (supportedSimdLevel() is at least SimdLevel::Avx2). tanhExactArray and both
// forward passes call it at that level.
void tanhArrayAvx2(const float* in, float* out, std::size_t count);
