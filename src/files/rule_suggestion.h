#pragma once
#include <string>
#include <string_view>

// "Did you mean": the known name nearest to a mistyped rule or table.

// The known name nearest to `name` (a rule as world.width, or a table as
// world) when near enough to be what was meant (nameDistance). The last
// part of `name` is also matched against the rules' keys, so that a rule in
// the wrong table or outside any table finds its place (`[world] size` ->
// population.size).
// Empty when nothing is near.
std::string nearestName(std::string_view name);

// "world.widht is not a rule; did you mean world.width?": `shownName` is
// `name` as the message shows it, `what` what it is not ("a rule").
std::string notKnown(std::string_view name, const std::string& shownName, const char* what);
