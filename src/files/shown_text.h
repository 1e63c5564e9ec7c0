#pragma once
#include <string>
#include <string_view>

// Text read from outside (a file, a command line), fit for a one-line
// message about it.

// Control characters written as \uXXXX.
std::string escapedControls(std::string_view text);

// Control characters escaped, and cut (at a character boundary) after some
// 60 bytes, with "..." where it was cut.
std::string shownText(std::string_view text);

// A TOML key as TOML writes it: bare when it can be (world, pellet_radius),
// else quoted, and shown as shownText shows it.
std::string shownKey(std::string_view key);
