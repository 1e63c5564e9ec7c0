#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/rules.h"

// Values given for rules, by an experiment file or a `--set`, checked against
// each rule's own range and stored in Rules.

// A value as the text gave it, before it is checked against a rule.
struct GivenValue {
    enum class Kind { Integer, Float, Array, Other };
    Kind kind = Kind::Other;
    int64_t integer = 0;            // Integer
    double decimal = 0;             // Float
    std::vector<int64_t> integers;  // Array: its elements, up to the first that is not an integer
    std::string notInteger;         // Array: that first element, shown; empty when every one is an integer
    std::string shown;              // the value itself when short (7, 0.5, true), else its kind ("a string")
};

// Checks `value` as the value of `field`, against the rule's own range, and
// stores it in `rules`; else says why in `problem` and leaves `rules` as it
// was. Integer rules take integers; decimal rules floats or integers, kept as
// single-precision floats; layer sizes an array of integers.
bool applyValue(const RuleField& field, const GivenValue& value, Rules& rules, std::string& problem);

// Whether `name` is the table of some rule ("world").
bool isRuleTable(std::string_view name);

// One `--set KEY=VALUE` argument, VALUE in TOML syntax (`network.hidden=[16,16]`,
// `energy.drain=20`). Refuses a value out of its rule's own range; limits
// between rules (breeding.survivors up to population.size) are for the caller
// to check with rulesProblem once every setting is applied. On failure
// returns false, sets `error`, and leaves `rules` unchanged. Never throws.
// Messages name the setting as "--set ASSIGNMENT", or as `source` when given.
bool applyRuleSetting(const std::string& assignment, Rules& rules, std::string& error,
                      const std::string& source = std::string());

// What kept a command line's rules from being made.
enum class RulesFailure {
    None,
    BadFile,     // the experiment file is missing, unreadable or wrong
    BadSetting,  // a --set, or the rules together after them
    NoMemory,
};

// The rules a command line asks for: the defaults, then the experiment file
// at `path` (none when empty), then each `--set` in order, then the checks
// between rules. Returns None, or what went wrong with `error` set. Never
// throws.
RulesFailure rulesFromArguments(const std::string& path, const std::vector<std::string>& settings, Rules& rules,
                                std::string& error);
