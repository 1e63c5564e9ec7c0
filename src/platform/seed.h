#pragma once
#include <cstdint>
#include <string>

// Reads a seed written as a decimal number (surrounding blanks allowed).
// False for anything else, `seed` then unchanged.
bool parseSeed(const char* text, uint64_t& seed);

// What the environment variable ZELVANE_SEED says: the seed of a run whose
// command line names none (zelvane --seed N is the same run as
// ZELVANE_SEED=N zelvane).
struct EnvironmentSeed {
    bool given = false;  // the variable is set
    bool valid = false;  // and holds a number, which is `seed`
    uint64_t seed = 0;
    std::string text;    // what it holds, for the message when it is no number
};
EnvironmentSeed environmentSeed();

// A seed from the clock, for a run that is given none.
uint64_t clockSeed();
