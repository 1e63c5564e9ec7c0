/*
 * Turns the text given for rules into checked values in a Rules. applyRuleSetting splits a setting
 * at its '=', finds the rule, has readTomlValue turn the text into a GivenValue, and passes that
 * to applyValue, which checks it against the field and stores it. rulesFromArguments layers the
 * defaults, the experiment file and the settings, and asks rulesProblem last, since limits between
 * rules can only be judged once every value is in. Both functions work on a copy and assign the
 * caller's rules as their final step.
 */
#include "files/rule_setting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "base/caught_error.h"
#include "base/printable.h"
#include "files/experiment_file.h"
#include "files/rule_suggestion.h"
#include "files/shown_text.h"

namespace {

// "[16, 300]", at most a few sizes past the most a rule allows.
std::string sizesText(const std::vector<int64_t>& sizes, std::size_t shown) {
    std::string text = "[";
    for (std::size_t i = 0; i < sizes.size() && i < shown; ++i) text += (i > 0 ? ", " : "") + std::to_string(sizes[i]);
    return text + (sizes.size() > shown ? ", ...]" : "]");
}

// Strips spaces and tabs only, so a line break stays in the text. Blank text gives an empty
// string, which applyRuleSetting then reports as a missing name or value.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

bool applyValue(const RuleField& field, const GivenValue& value, Rules& rules, std::string& problem) {
    const std::string name = ruleName(field);
    const std::string range = ruleRangeText(field, rules);
    // This and wrongType fill in `problem` and return false, so that a case can refuse in a single
    // return statement.
    const auto outOfRange = [&](const std::string& given) {
        problem = name + " = " + given + " is out of range: " + range;
        return false;
    };
    const auto wrongType = [&](const char* kind, const std::string& found) {
        problem = name + " must be " + kind + " (" + range + "), not " + found;
        return false;
    };
    // Both ends are in range. A NaN fails both comparisons and so is refused.
    const auto inRange = [&](double number) { return number >= field.min && number <= field.max; };
    using Kind = GivenValue::Kind;
    switch (field.kind) {
        case RuleKind::Integer: {
            if (value.kind != Kind::Integer) return wrongType("an integer", value.shown);
            // The range is checked on all 64 bits, before the cast: 4294967297 would narrow to 1
            // and could then pass.
            if (!inRange(static_cast<double>(value.integer))) return outOfRange(std::to_string(value.integer));
            *field.integer(rules) = static_cast<int32_t>(value.integer);
            return true;
        }
        case RuleKind::Decimal: {
            double number = 0;
            if (value.kind == Kind::Float)
                number = value.decimal;
            else if (value.kind == Kind::Integer)
                number = static_cast<double>(value.integer);
            else
                return wrongType("a number", value.shown);
            // The range holds for the value as written, and for the float kept.
            const float kept = static_cast<float>(number);
            // Either check alone would miss a case. With a maximum of 1, 1.00000001 narrows to
            // exactly 1, so the float alone would pass; and a number just inside an end can round
            // to a float just outside it.
            if (!inRange(number) || !std::isfinite(kept) || !inRange(kept)) return outOfRange(value.shown);
            *field.decimal(rules) = kept;
            return true;
        }
        case RuleKind::LayerSizes: {
            if (value.kind != Kind::Array) return wrongType("an array of integers", value.shown);
            // This has to come before the range checks, because `integers` stops at the first
            // element that is not an integer: [16, 0.5, 8] holds just 16 there and would be stored
            // as one layer.
            if (!value.notInteger.empty())
                return wrongType("an array of integers", "an array holding " + value.notInteger);
            const std::vector<int64_t>& given = value.integers;
            const std::size_t maxCount = static_cast<std::size_t>(field.maxCount);
            // all_of is true for no elements, so an empty array passes and is stored as an empty
            // list.
            const bool sizesInRange = std::all_of(given.begin(), given.end(),
                                                  [&](int64_t size) { return inRange(static_cast<double>(size)); });
            // The list is shown to one past the limit: with a maxCount of 3, four sizes are
            // printed whole, and five as the first four and "...".
            if (given.size() > maxCount || !sizesInRange) return outOfRange(sizesText(given, maxCount + 1));
            // Built aside and moved in at the end, so an allocation that fails here leaves the
            // rule's old sizes in place.
            std::vector<int32_t> sizes;
            for (const int64_t size : given) sizes.push_back(static_cast<int32_t>(size));
            *field.sizes(rules) = std::move(sizes);
            return true;
        }
    }
    return false;
}

// Tables are known only through the fields that name them, so this scans the fields for an exact
// match.
bool isRuleTable(std::string_view name) {
    for (const RuleField& field : ruleFields())
        if (name == field.table) return true;
    return false;
}

bool applyRuleSetting(const std::string& assignment, Rules& rules, std::string& error, const std::string& named) {
    try {
        const std::string source = named.empty() ? "--set " + shownText(assignment) : named;
        // The first '=' splits the text, and later ones stay in the value: "a=b=c" gives the name
        // "a" and the value "b=c".
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos) {
            error = source + ": expected KEY=VALUE, as in world.width=1600";
            return false;
        }
        const std::string name = trimmed(std::string_view(assignment).substr(0, equals));
        const std::string value = trimmed(std::string_view(assignment).substr(equals + 1));
        if (name.empty()) {
            error = source + ": no rule named before '='";
            return false;
        }
        const RuleField* field = findRule(name);
        if (field == nullptr) {
            // Table names are among those notKnown suggests, so one given alone is caught first
            // and answered with the first rule of that table as an example.
            if (isRuleTable(name)) {
                for (const RuleField& first : ruleFields()) {
                    if (name != first.table) continue;
                    error = source + ": " + name + " is a table of rules; name one of them, as in " + ruleName(first);
                    break;
                }
            } else {
                error = source + ": " + notKnown(name, shownText(name), "a rule");
            }
            return false;
        }
        if (value.empty()) {
            error = source + ": no value after '='";
            return false;
        }
        GivenValue given;
        std::string notValue;
        if (!readTomlValue(value, given, notValue)) {
            error = source + ": " + shownText(value) + " " + notValue;
            return false;
        }
        // The copy takes the value, so a refusal or an exception on the way leaves the caller's
        // rules untouched.
        Rules candidate = rules;
        std::string why;
        if (!applyValue(*field, given, candidate, why)) {
            error = source + ": " + why;
            return false;
        }
        rules = std::move(candidate);
        return true;
    } catch (...) {  // nothing but an allocation should throw here
        // `source` belongs to the try block, so this message can name only "--set".
        error = "--set: " + caughtError("not enough memory");
        return false;
    }
}

RulesFailure rulesFromArguments(const std::string& path, const std::vector<std::string>& settings, Rules& rules,
                                std::string& error) {
    Rules chosen = defaultRules();
    // A name or a value in the file or a setting may hold any bytes.
    if (!path.empty() && !loadExperimentFile(path, chosen, error)) {
        error = printable(error);
        return RulesFailure::BadFile;
    }
    // Of two settings for the same rule the later wins, and the first bad one ends the loop.
    for (const std::string& setting : settings) {
        if (!applyRuleSetting(setting, chosen, error)) {
            error = printable(error);
            return RulesFailure::BadSetting;
        }
    }
    try {
        // Checked once, after the loop, so the order of settings doesn't matter here:
        // breeding.survivors=80 followed by population.size=100 meets the limit between them, even
        // if the size was below 80 before.
        const std::string problem = rulesProblem(chosen);
        if (!problem.empty()) {
            error = "--set: " + problem;
            return RulesFailure::BadSetting;
        }
        rules = std::move(chosen);
    } catch (...) {  // nothing but an allocation should fail here
        error = caughtError("not enough memory for the rules");
        return RulesFailure::NoMemory;
    }
    return RulesFailure::None;
}
