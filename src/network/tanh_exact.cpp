/*
 * Sends an array to the kernel for its usable level, with the long double reference filling in
 * lanes a kernel leaves unsettled.
 */
#include "network/tanh_exact.h"

#include <cmath>

#include "network/tanh_avx2.h"
#include "network/tanh_avx512.h"
#include "network/tanh_kernel.h"

float tanhExactReference(float x) {
    return static_cast<float>(tanhl(static_cast<long double>(x)));
}

void settleTanhLanes(const float* in, float* out, unsigned lanes) {
    // Clearing the lowest set bit visits just the marked lanes: 0b1010 gives 1, then 3. Zero never
    // reaches __builtin_ctz, which is undefined for it.
    for (; lanes != 0; lanes &= lanes - 1) {
        const int lane = __builtin_ctz(lanes);
        out[lane] = tanhExactReference(in[lane]);
    }
}

namespace {

void tanhArrayPortable(const float* in, float* out, std::size_t count) { tanh_kernel::tanhArray<4>(in, out, count); }

}  // namespace

void tanhExactArray(SimdLevel level, const float* in, float* out, std::size_t count) {
    switch (usableSimdLevel(level)) {
        case SimdLevel::Avx512: tanhArrayAvx512(in, out, count); break;
        case SimdLevel::Avx2: tanhArrayAvx2(in, out, count); break;
        case SimdLevel::Portable: tanhArrayPortable(in, out, count); break;
    }
}

float tanhExact(float x) {
    float result;
    // A single value runs as an array of length 1.
    tanhExactArray(supportedSimdLevel(), &x, &result, 1);
    return result;
}
