/*
 * Scores a mistyped name against the full name, table and key of each rule, and gives the closest
 * to notKnown for its message.
 */
#include "files/rule_suggestion.h"

#include <cstddef>
#include <cstdint>

#include "base/nearest_name.h"
#include "base/rules.h"

std::string nearestName(std::string_view name) {
    std::string best;
    std::size_t bestDistance = SIZE_MAX;
    const auto consider = [&](std::string_view written, std::string_view known, const std::string& suggestion) {
        const std::size_t distance = nameDistance(written, known);
        // The strict less-than keeps the first of equally near names, so ties go to the rule
        // listed earlier in ruleFields().
        if (distance != notNear && distance < bestDistance) {
            best = suggestion;
            bestDistance = distance;
        }
    };
    const std::size_t dot = name.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
    for (const RuleField& field : ruleFields()) {
        const std::string rule = ruleName(field);
        consider(name, rule, rule);
        consider(name, field.table, field.table);
        // Without a dot, `last` is the whole name, so "size" is scored against the bare key but
        // suggested as population.size.
        consider(last, field.key, rule);
    }
    return best;
}

std::string notKnown(std::string_view name, const std::string& shownName, const char* what) {
    const std::string nearest = nearestName(name);
    return shownName + " is not " + what + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
}
