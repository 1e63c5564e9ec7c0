#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/rules.h"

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

// One `--set KEY=VALUE` argument, VALUE in TOML syntax (`network.hidden=[16,16]`,
// `energy.drain=20`). Refuses a value out of its rule's own range; limits
// between rules (breeding.survivors up to population.size) are for the caller
// to check with rulesProblem once every setting is applied. On failure
// returns false, sets `error`, and leaves `rules` unchanged. Never throws.
// Messages name the setting as "--set ASSIGNMENT", or as `source` when given.
bool applyRuleSetting(const std::string& assignment, Rules& rules, std::string& error,
                      const std::string& source = std::string());

// The rules a command line asks for: the defaults, then the experiment file
// at `path` (none when empty), then each `--set` in order, then the checks
// between rules. Returns 0, or, with `error` set, 1 for a bad file and 2 for
// a bad setting (a usage error). Never throws.
int rulesFromArguments(const std::string& path, const std::vector<std::string>& settings, Rules& rules,
                       std::string& error);

// The whole experiment as a commented TOML file that reads back to the same
// rules: a header comment, then each table `[world]` ... with each
// `key = value` under a comment giving its meaning and valid range.
std::string experimentText(const Rules& rules);
