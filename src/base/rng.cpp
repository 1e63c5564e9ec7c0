/*
 * Spreads a 64-bit seed over the generator's four state words by two splitmix64 draws.
 */
#include "base/rng.h"

#include <utility>

namespace {

uint64_t splitmix64(uint64_t& x) {
    x += 0x9e3779b97f4a7c15ull;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

Rng::Rng(uint64_t seed) {
    uint64_t x = seed;
    // The mixing is invertible, so a and b differ and the state is never all zero, where xoshiro
    // would stay.
    const uint64_t a = splitmix64(x);
    const uint64_t b = splitmix64(x);
    state[0] = static_cast<uint32_t>(a);
    state[1] = static_cast<uint32_t>(a >> 32);
    state[2] = static_cast<uint32_t>(b);
    state[3] = static_cast<uint32_t>(b >> 32);
}
