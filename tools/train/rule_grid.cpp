#include "rule_grid.h"

#include <algorithm>

#include "base/printable.h"
#include "files/experiment_file.h"

namespace {

// The values of "V1,V2,...": split at the commas that lie outside brackets
// and quoted strings, each trimmed of blanks.
std::vector<std::string> splitValues(const std::string& text) {
    std::vector<std::string> values;
    std::string current;
    int depth = 0;
    char quote = '\0';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != '\0') {
            if (c == '\\' && quote == '"' && i + 1 < text.size()) current += text[i++];
            else if (c == quote) quote = '\0';
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            values.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    values.push_back(current);
    for (std::string& value : values) {
        const std::size_t first = value.find_first_not_of(" \t");
        const std::size_t last = value.find_last_not_of(" \t");
        value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    }
    return values;
}

// A value as TOML writes it, without its spaces, so that it is one field of
// an output line: [16, 16] becomes [16,16].
std::string compact(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

}  // namespace

std::size_t RuleGrid::combinations() const {
    std::size_t count = 1;
    for (const VariedRule& rule : rules) count *= rule.values.size();
    return count;
}

std::vector<std::string> RuleGrid::valuesOf(std::size_t c) const {
    std::vector<std::string> values(rules.size());
    for (std::size_t r = rules.size(); r-- > 0;) {
        const std::size_t n = rules[r].values.size();
        values[r] = rules[r].values[c % n];
        c /= n;
    }
    return values;
}

bool addVariedRule(const std::string& argument, const Rules& base, RuleGrid& grid, std::string& error) {
    const std::string source = "--vary " + printable(argument);
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        error = source + ": expected KEY=V1,V2,..., as in network.hidden=[16],[32,32]";
        return false;
    }
    VariedRule varied;
    varied.key = argument.substr(0, equals);
    varied.key.erase(0, varied.key.find_first_not_of(" \t"));
    varied.key.erase(varied.key.find_last_not_of(" \t") + 1);
    const RuleField* field = findRule(varied.key);
    const std::vector<std::string> values = splitValues(argument.substr(equals + 1));
    std::vector<Rules> taken;  // the rules of each value so far
    for (std::size_t i = 0; i < values.size(); ++i) {
        // An empty value between two commas is named by its place; a lone
        // empty one is the setting's own "no value after '='".
        if (values[i].empty() && values.size() > 1 && field != nullptr) {
            error = source + ": value " + std::to_string(i + 1) + " is empty";
            return false;
        }
        Rules rules = base;
        if (!applyRuleSetting(varied.key + "=" + values[i], rules, error, source)) return false;
        const std::string text = compact(ruleValueText(*field, rules));  // known now: the setting took
        // Equal as the rules compare them, and for a decimal as numbers too:
        // 0.0 and -0.0 run alike.
        for (std::size_t j = 0; j < taken.size(); ++j) {
            const bool same = field->kind == RuleKind::Decimal ? *field->decimal(taken[j]) == *field->decimal(rules)
                                                                 : varied.values[j] == text;
            if (!same) continue;
            error = source + ": " + varied.key + " = " + text + " is given twice" +
                    (varied.values[j] == text ? "" : " (as " + varied.values[j] + ")");
            return false;
        }
        varied.values.push_back(text);
        taken.push_back(std::move(rules));
    }
    for (const VariedRule& other : grid.rules) {
        if (other.key == varied.key) {
            error = source + ": " + varied.key + " is varied by another --vary already";
            return false;
        }
    }
    grid.rules.push_back(std::move(varied));
    return true;
}

bool rulesOfCombination(const Rules& base, const RuleGrid& grid, std::size_t c, Rules& rules, std::string& error) {
    rules = base;
    const std::vector<std::string> values = grid.valuesOf(c);
    std::string named = "--vary";
    for (std::size_t r = 0; r < grid.rules.size(); ++r) {
        named += " " + grid.rules[r].key + "=" + values[r];
        if (!applyRuleSetting(grid.rules[r].key + "=" + values[r], rules, error)) return false;
    }
    const std::string problem = rulesProblem(rules);
    if (!problem.empty()) {
        error = named + ": " + problem;
        return false;
    }
    return true;
}
