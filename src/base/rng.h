#pragma once
#include <array>
#include <cstdint>
#include <utility>

// The random generator of one world (xoshiro128**, seeded with splitmix64).
// A run is a pure function of its seed and its input, so the order of the
// draws is part of the program's behaviour: every draw of a world goes
// through its one Rng, in the order the rules give.
struct Rng {
    std::array<uint32_t, 4> state;  // the whole generator; a copy continues identically

    Rng() : Rng(0) {}  // implicit, so that records holding one stay aggregates to count
    explicit Rng(uint64_t seed);

    // Next raw 32-bit output.
    uint32_t next() {
        uint32_t* s = state.data();
        const uint32_t result = rotl(s[1] * 5, 7) * 9;
        const uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 11);
        return result;
    }

    // A uniformly drawn integer of the closed range [min, max]; the bounds may
    // come in either order. Inline, so that the usual constant bounds make the
    // remainder a multiplication (breeding draws some 1500 per network).
    int randomValue(int min, int max) {
        if (min > max) std::swap(min, max);
        const uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u;
        // span is 0 only for the full 32-bit range, where every output is valid.
        const uint32_t r = span == 0 ? next() : next() % span;
        return static_cast<int>(static_cast<uint32_t>(min) + r);
    }

  private:
    static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
};
