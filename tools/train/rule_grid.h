#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/rules.h"

// A sweep over rules: each --vary flag names a rule and the values it takes,
// and the sweep runs every combination of them (with every seed).

// One --vary KEY=V1,V2,... flag.
struct VariedRule {
    std::string key;                  // "network.hidden"
    std::vector<std::string> values;  // as TOML writes them, without spaces: "[16,16]"
};

// The varied rules in the order of their flags. Combination c takes, for
// each rule, the value its place in c gives, the first rule varying slowest:
// with 2 and 3 values, c = 0..5 take (0,0) (0,1) (0,2) (1,0) (1,1) (1,2).
struct RuleGrid {
    std::vector<VariedRule> rules;

    std::size_t combinations() const;
    // The value of each varied rule in combination c, in flag order.
    std::vector<std::string> valuesOf(std::size_t c) const;
};

// Reads one --vary argument into `grid`. Values are TOML values separated by
// commas outside brackets and quotes (network.hidden=[16],[32,32]); each must
// be a value the rule takes (applied to `base`), none twice, and the rule
// may not be varied by two flags. On failure returns false with `error` set,
// naming the argument.
bool addVariedRule(const std::string& argument, const Rules& base, RuleGrid& grid, std::string& error);

// The rules of combination c: `base` with each varied rule set to its value,
// in flag order, then checked together (rulesProblem). On failure returns
// false with `error` naming the combination and the problem.
bool rulesOfCombination(const Rules& base, const RuleGrid& grid, std::size_t c, Rules& rules, std::string& error);
