#pragma once
#include <array>
#include <cstdint>

// The random generator of one world (xoshiro128**, seeded with splitmix64).
// A run is a pure function of its seed and its input, so the order of the
// draws is part of the program's behaviour: every draw of a world goes
// through its one Rng, in the order the rules give.
struct Rng {
    std::array<uint32_t, 4> state;  // the whole generator; a copy continues identically

    explicit Rng(uint64_t seed = 0);

    // Next raw 32-bit output.
    uint32_t next();

    // A uniformly drawn integer of the closed range [min, max]; the bounds may
    // come in either order.
    int randomValue(int min, int max);
};
