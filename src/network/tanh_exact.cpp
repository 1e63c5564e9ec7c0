#include "network/tanh_exact.h"

#include <cmath>

float tanhExactReference(float x) {
    return static_cast<float>(tanhl(static_cast<long double>(x)));
}

float tanhExact(float x) {
    return tanhExactReference(x);
}
