#pragma once
#include <string>
#include <string_view>

#include "base/rules.h"

struct GivenValue;

// The experiment file: the rules of a run as TOML, one table per group of
// ruleFields() ([world], [network], ...), each rule as `key = value`.
//
//   [world]
//   width = 1600
//   [network]
//   hidden = [16, 16]
//   [energy]
//   drain = 20
//
// Integer rules take TOML integers; decimal rules take TOML floats or
// integers, kept as single-precision floats; network.hidden takes an array of
// integers. Each value must lie in its rule's range (see ruleRangeText), and
// the rules together must pass rulesProblem. Every message names where the
// text came from (a file path, or the --set argument), the rule and its range.

// Applies the TOML text of an experiment to `rules` (keys not given keep what
// rules holds). `source` names the text in messages (a file path). On failure
// returns false, sets `error`, and leaves `rules` unchanged. Never throws.
bool readExperiment(std::string_view text, const std::string& source, Rules& rules, std::string& error);

// Reads the file at `path` and applies it; a missing or unreadable file is an
// error naming the path. Never throws.
bool loadExperimentFile(const std::string& path, Rules& rules, std::string& error);

// One TOML value (`[16, 16]`, `20`, `0.5`) as a rule takes it. On failure
// returns false with `problem` saying why ("is not one TOML value"), for a
// message that shows the text in front of it. Never throws but for memory.
bool readTomlValue(std::string_view text, GivenValue& value, std::string& problem);

// The whole experiment as a commented TOML file that reads back to the same
// rules: a header comment, then each table `[world]` ... with each
// `key = value` under a comment giving its meaning and valid range.
std::string experimentText(const Rules& rules);
