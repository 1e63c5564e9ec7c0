#pragma once
#include <cstdint>

// Reads a seed written as a decimal number (surrounding blanks allowed).
// False for anything else, `seed` then unchanged.
bool parseSeed(const char* text, uint64_t& seed);

// The run's seed: the number in the environment variable ZELVANE_SEED when it
// holds one, otherwise the clock. Called when the window has opened.
uint64_t startSeed();
