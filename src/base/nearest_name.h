#pragma once
#include <cstddef>
#include <string_view>

// How a misspelt name finds the one that was meant: the rules of an
// experiment file ("world.widht" -> world.width) and the options of a
// command line ("--sed" -> --seed) are matched the same way.

// Optimal string alignment distance: insertions, deletions, substitutions
// and swaps of neighbours, each 1.
std::size_t editDistance(std::string_view a, std::string_view b);

// How far `written` lies from `known` when near enough to be what was meant:
// at most a third of the shorter name's letters apart, and one at least.
// notNear otherwise.
constexpr std::size_t notNear = static_cast<std::size_t>(-1);
std::size_t nameDistance(std::string_view written, std::string_view known);
