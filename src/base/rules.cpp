/*
 * Keeps one constant table that gives for each rule its name, kind, range, meaning and the way to
 * reach its value in a Rules. Lookup, printing, range checks, comparison and the list of changed
 * rules all loop over that table, so a new row reaches them without further code. The kind of a
 * row decides which of its three accessors may be called. Validation goes through the rows first
 * and estimates the memory of a world last, because the estimate relies on sizes already known to
 * be in range.
 */
#include "base/rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/decimal.h"
#include "base/member_count.h"

Rules defaultRules() { return Rules{}; }

// Counts one weight for each pair of nodes in neighbouring layers: {3, 8, 4} gives 3 * 8 + 8 * 4 =
// 56. The sum is kept in 32 bits, which suffices for the sizes the table admits: four hidden
// layers of 256 give 198400.
int32_t connectionCountOf(const std::vector<int32_t>& layerSizes) {
    int32_t count = 0;
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty list; with fewer
    // than two layers the count is 0.
    for (std::size_t i = 0; i + 1 < layerSizes.size(); ++i) count += layerSizes[i] * layerSizes[i + 1];
    return count;
}

// An empty hidden list is valid and joins the inputs straight to the outputs: {3, 4}, 12
// connections. The 3 and the 4 also appear in the meaning text of network.hidden, so they have to
// change together.
std::vector<int32_t> networkLayerSizes(const Rules& rules) {
    std::vector<int32_t> sizes;
    sizes.reserve(rules.network.hidden.size() + 2);
    sizes.push_back(3);
    sizes.insert(sizes.end(), rules.network.hidden.begin(), rules.network.hidden.end());
    sizes.push_back(4);
    return sizes;
}

namespace {

// `member` is a lambda taking a Rules or a const Rules (auto&) and returning
// the address of the rule's value in it: one lambda gives both accessors.
template <class T, class Access>
constexpr RuleField::Member<T> memberOf(Access member) {
    // The casts pick the two instantiations of the generic lambda, one for a mutable and one for a
    // const Rules. They work only for a lambda that captures nothing, since no other converts to a
    // plain function pointer.
    return {static_cast<T* (*)(Rules&)>(member), static_cast<const T* (*)(const Rules&)>(member)};
}

// The accessors for the other two kinds stay empty, so a caller has to look at the kind before
// calling one. When maxRule is given, it names another rule whose current value replaces max as
// the upper bound.
template <class Access>
constexpr RuleField integerRule(const char* table, const char* key, double min, double max, const char* meaning,
                                Access member, const char* maxRule = nullptr) {
    return {table, key, RuleKind::Integer, min, max, 0, maxRule, meaning, memberOf<int32_t>(member), {}, {}};
}

template <class Access>
constexpr RuleField decimalRule(const char* table, const char* key, double min, double max, const char* meaning,
                                Access member) {
    return {table, key, RuleKind::Decimal, min, max, 0, nullptr, meaning, {}, memberOf<float>(member), {}};
}

// Here min and max bound each single size, while maxCount bounds how many sizes the list may have.
template <class Access>
constexpr RuleField sizesRule(const char* table, const char* key, double min, double max, int32_t maxCount,
                              const char* meaning, Access member) {
    return {table,   key, RuleKind::LayerSizes, min, max, maxCount, nullptr,
            meaning, {},  {},                   memberOf<std::vector<int32_t>>(member)};
}

// Ranges keep every count and product in 32 bits and every run finite; they
// admit far more than the classic world needs. The generation time adds up
// one step at a time in single precision, so its length and the step rate
// are bounded together: at 3600 seconds a float's spacing is 2^-12, well
// under a step of 1/1000 second, so every step still moves the clock.
// A constant table: no state.
constexpr RuleField fieldTable[] = {
        integerRule("world", "width", 1, 100000, "spawn positions are drawn in 0..width pixels",
                    [](auto& r) { return &r.world.width; }),
        integerRule("world", "height", 1, 100000, "spawn positions are drawn in 0..height pixels",
                    [](auto& r) { return &r.world.height; }),
        integerRule("world", "pellets", 1, 100000, "number of food pellets",
                    [](auto& r) { return &r.world.pellets; }),
        decimalRule("world", "pellet_nutrition", 0, 1e6, "energy one pellet gives when eaten",
                    [](auto& r) { return &r.world.pelletNutrition; }),
        decimalRule("world", "pellet_radius", 0, 1e4, "pellet radius in pixels",
                    [](auto& r) { return &r.world.pelletRadius; }),
        integerRule("world", "pellet_drift", 0, 10000,
                    "each drift component is drawn in -pellet_drift..pellet_drift pixels per second",
                    [](auto& r) { return &r.world.pelletDrift; }),
        integerRule("population", "size", 2, 10000, "animals made at the start; breeding keeps the count",
                    [](auto& r) { return &r.population.size; }),
        sizesRule("network", "hidden", 1, 256, 4, "hidden layer sizes between the 3 inputs and the 4 outputs",
                  [](auto& r) { return &r.network.hidden; }),
        decimalRule("energy", "start", 0, 1e9, "energy at creation and after every breeding",
                    [](auto& r) { return &r.energy.start; }),
        decimalRule("energy", "drain", 0, 1e9, "energy lost per second (0: animals never starve)",
                    [](auto& r) { return &r.energy.drain; }),
        decimalRule("fitness", "nearness_scale", 1e-3, 1e9,
                    "distance in pixels at which the nearness reward falls to 0",
                    [](auto& r) { return &r.fitness.nearnessScale; }),
        decimalRule("fitness", "meal_reward", 0, 1e9, "fitness per meal, plus this much times the alignment",
                    [](auto& r) { return &r.fitness.mealReward; }),
        decimalRule("fitness", "mouth_length", 0, 1e4, "the mouth reaches this far ahead along the facing, pixels",
                    [](auto& r) { return &r.fitness.mouthLength; }),
        decimalRule("locomotion", "turn_rate", 0, 1e6, "heading change per second while turning",
                    [](auto& r) { return &r.locomotion.turnRate; }),
        decimalRule("locomotion", "speed_limit", 0, 1e6, "no forward push at or above this speed, pixels per second",
                    [](auto& r) { return &r.locomotion.speedLimit; }),
        decimalRule("locomotion", "slow_down", 0, 1e6,
                    "Kinematic: speed lost per second while no steering key is held",
                    [](auto& r) { return &r.locomotion.slowDown; }),
        decimalRule("locomotion", "acceleration", 0, 1e6, "Kinematic: speed change per second, forward or back",
                    [](auto& r) { return &r.locomotion.acceleration; }),
        decimalRule("locomotion", "thrust", 0, 1e6, "Momentum: push forward or back",
                    [](auto& r) { return &r.locomotion.thrust; }),
        decimalRule("locomotion", "drag", 0, 1e6, "Momentum: speed lost per second",
                    [](auto& r) { return &r.locomotion.drag; }),
        decimalRule("locomotion", "rest_threshold", 0, 1e6, "Momentum: slower than this stops",
                    [](auto& r) { return &r.locomotion.restThreshold; }),
        decimalRule("locomotion", "velocity_cap", 0, 1e6, "Momentum: the largest speed",
                    [](auto& r) { return &r.locomotion.velocityCap; }),
        integerRule("breeding", "survivors", 2, 10000,
                    "the fittest animals kept unchanged; children are bred from the top two",
                    [](auto& r) { return &r.breeding.survivors; }, "population.size"),
        integerRule("breeding", "mutation_from", 0, 101,
                    "a weight's draw of 0..100 below this inherits, else it mutates",
                    [](auto& r) { return &r.breeding.mutationFrom; }),
        integerRule("breeding", "first_parent_up_to", 0, 100,
                    "an inheriting draw up to this takes the fittest parent's weight, above it the second's",
                    [](auto& r) { return &r.breeding.firstParentUpTo; }),
        integerRule("breeding", "colour_change", 0, 100,
                    "a mutation shifts each colour channel by -colour_change..colour_change percent",
                    [](auto& r) { return &r.breeding.colourChange; }),
        integerRule("time", "steps_per_second", 1, 1000, "update steps per simulated second",
                    [](auto& r) { return &r.time.stepsPerSecond; }),
        decimalRule("time", "generation_seconds", 1e-3, 3600,
                    "a generation ends after this many simulated seconds, or when every animal has died",
                    [](auto& r) { return &r.time.generationSeconds; }),
        integerRule("time", "fast_factor", 1, 1000, "simulated seconds per frame in fast mode",
                    [](auto& r) { return &r.time.fastFactor; }),
};

// Compares C strings in a form that can run at compile time, as std::strcmp cannot. The loop stops
// at the first difference or at the end of a, so a name that is only the beginning of the other
// compares a terminator with a letter and is unequal.
constexpr bool sameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The rules the table lists in `table`.
constexpr std::size_t rulesListedIn(const char* table) {
    std::size_t count = 0;
    for (const RuleField& field : fieldTable) count += sameName(field.table, table) ? 1 : 0;
    return count;
}

// The tables the table lists, each once.
constexpr std::size_t tablesListed() {
    // A row counts only if no earlier row has the same table name, so the rows of one table need
    // not stand together for the count to be right.
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::size(fieldTable); ++i) {
        bool first = true;
        for (std::size_t j = 0; j < i; ++j) first = first && !sameName(fieldTable[i].table, fieldTable[j].table);
        count += first ? 1 : 0;
    }
    return count;
}

// A member added to Rules or to one of its groups must be added to the
// table above (and a group, with its table, here).
static_assert(member_count::of<Rules>() == tablesListed());
// Compares the number of members with the number of rows. The string has to be spelt as in the
// rows, since a name found in none of them counts 0 and stops the build.
static_assert(member_count::of<Rules::World>() == rulesListedIn("world"));
static_assert(member_count::of<Rules::Population>() == rulesListedIn("population"));
static_assert(member_count::of<Rules::Network>() == rulesListedIn("network"));
static_assert(member_count::of<Rules::Energy>() == rulesListedIn("energy"));
static_assert(member_count::of<Rules::Fitness>() == rulesListedIn("fitness"));
static_assert(member_count::of<Rules::Locomotion>() == rulesListedIn("locomotion"));
static_assert(member_count::of<Rules::Breeding>() == rulesListedIn("breeding"));
static_assert(member_count::of<Rules::Time>() == rulesListedIn("time"));

// Prints a bound held as a double without a point or an exponent: 100000 gives "100000".
std::string integerText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// Only for names known to be in the table, such as a row's maxRule: the result of findRule is used
// without a null check.
const RuleField& fieldNamed(const char* name) {
    const RuleField* field = findRule(name);
    return *field;
}

double upperBound(const RuleField& field, const Rules& rules) {
    if (field.maxRule == nullptr) return field.max;
    const RuleField& bound = fieldNamed(field.maxRule);
    return *bound.integer(rules);
}

}  // namespace

// The span points into the constant table, so it and the fields reached through it stay valid for
// the whole run.
RuleSpan ruleFields() { return {fieldTable, fieldTable + sizeof fieldTable / sizeof fieldTable[0]}; }

std::string ruleName(const RuleField& field) { return std::string(field.table) + "." + field.key; }

// The match is exact, including case, on the full name with its table, as in "world.width".
// Returns null when no row has that name; otherwise the pointer goes into the constant table and
// is not to be freed.
const RuleField* findRule(const std::string& name) {
    for (const RuleField& field : ruleFields())
        if (ruleName(field) == name) return &field;
    return nullptr;
}

// Decimals go through the float overload of decimalText, so 0.1f shows as 0.1 and not as its
// widened double. Layer sizes are written as a list, [8, 6], and an empty one as [].
std::string ruleValueText(const RuleField& field, const Rules& rules) {
    switch (field.kind) {
        case RuleKind::Integer: return std::to_string(*field.integer(rules));
        case RuleKind::Decimal: return decimalText(*field.decimal(rules));
        case RuleKind::LayerSizes: {
            std::string text = "[";
            const std::vector<int32_t>& sizes = *field.sizes(rules);
            for (std::size_t i = 0; i < sizes.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(sizes[i]);
            return text + "]";
        }
    }
    return {};
}

// Depends on the rules as well as the field, because a bound taken from another rule is shown with
// its name and current value: survivors in a population of 50 gives "2 to population.size (50)".
// For network.hidden the text is "0 to 4 sizes, each 1 to 256".
std::string ruleRangeText(const RuleField& field, const Rules& rules) {
    const std::string low = field.kind == RuleKind::Decimal ? decimalText(static_cast<float>(field.min))
                                                            : integerText(field.min);
    std::string high = field.kind == RuleKind::Decimal ? decimalText(static_cast<float>(field.max))
                                                       : integerText(field.max);
    if (field.maxRule != nullptr)
        high = std::string(field.maxRule) + " (" + integerText(upperBound(field, rules)) + ")";
    if (field.kind == RuleKind::LayerSizes)
        return "0 to " + std::to_string(field.maxCount) + " sizes, each " + low + " to " + high;
    return low + " to " + high;
}

// Returns the first problem in table order, or an empty string when there is none. The row of
// population.size stands before that of breeding.survivors, so by the time it serves as a bound it
// has itself been checked.
std::string rulesProblem(const Rules& rules) {
    for (const RuleField& field : ruleFields()) {
        const double high = upperBound(field, rules);
        bool inRange = true;
        switch (field.kind) {
            case RuleKind::Integer: {
                const double value = *field.integer(rules);
                inRange = value >= field.min && value <= high;
                break;
            }
            case RuleKind::Decimal: {
                const double value = *field.decimal(rules);
                // The float is compared after widening to double. The lower bound 1e-3 still
                // admits 0.001f, which widens to slightly more than 1e-3; the other decimal bounds
                // are exact in a float.
                inRange = std::isfinite(value) && value >= field.min && value <= high;
                break;
            }
            case RuleKind::LayerSizes: {
                const std::vector<int32_t>& sizes = *field.sizes(rules);
                // An empty list passes, as the loop below then has nothing to test.
                inRange = sizes.size() <= static_cast<std::size_t>(field.maxCount);
                for (int32_t size : sizes) inRange = inRange && size >= field.min && size <= high;
                break;
            }
        }
        if (!inRange)
            return ruleName(field) + " = " + ruleValueText(field, rules) + " is out of range: " +
                   ruleRangeText(field, rules);
    }
    // Has to follow the loop: the connection count is multiplied out in 32 bits, which holds only
    // once the layer sizes are known to be within their limits. This catches combinations whose
    // values are each in range but together too large.
    const int64_t bytes = worldPeakBytes(rules);
    if (bytes > maxWorldBytes)
        return "population.size = " + std::to_string(rules.population.size) + " with network.hidden = " +
               ruleValueText(*findRule("network.hidden"), rules) + " and world.pellets = " +
               std::to_string(rules.world.pellets) + " makes a world that needs " + std::to_string(bytes) +
               " bytes of memory, more than the " + std::to_string(maxWorldBytes) + " (2 GiB) a world may take";
    return {};
}

int64_t worldPeakBytes(const Rules& rules) {
    // Measured peaks (the step, then a save) were at most some 37 and 100
    // bytes per weight, 1 and 5 KiB per animal besides, 64 bytes and 1.4 KiB
    // per pellet, over some 7 MiB for the program; these round them up.
    const int64_t connections = connectionCountOf(networkLayerSizes(rules));
    // Widened to 64 bits before multiplying: 10000 animals with four hidden layers of 256 come to
    // some 278 billion bytes, far beyond 32 bits.
    const int64_t animals = rules.population.size;
    const int64_t pellets = rules.world.pellets;
    // The weights of two more networks are added whatever the population. For 100 animals with one
    // hidden layer of 8 (56 connections) and 200 pellets: 16777216 + 100 * 18080 + 15680 + 200 *
    // 2176 = 19036096 bytes.
    return (int64_t{16} << 20) + animals * (10 * 1024 + connections * 140) + 2 * connections * 140 +
           pellets * (128 + 2048);
}

namespace {

// The rule holds the same value in both, decimals bit for bit (so -0 and 0
// differ, as their files do).
bool sameValue(const RuleField& field, const Rules& a, const Rules& b) {
    switch (field.kind) {
        case RuleKind::Integer: return *field.integer(a) == *field.integer(b);
        // Comparing bits also makes a NaN equal to an identical NaN, which == would not, so a copy
        // of any Rules equals its source.
        case RuleKind::Decimal: return std::memcmp(field.decimal(a), field.decimal(b), sizeof(float)) == 0;
        case RuleKind::LayerSizes: return *field.sizes(a) == *field.sizes(b);
    }
    return false;
}

}  // namespace

// Looks only at what the table lists, so a member without a row would not count in the comparison;
// the static_asserts on the member counts guard against that.
bool operator==(const Rules& a, const Rules& b) {
    for (const RuleField& field : ruleFields())
        if (!sameValue(field, a, b)) return false;
    return true;
}

// Gives the full names in table order, and an empty list when the rules equal the defaults. It
// uses the same comparison as operator==, so a decimal of -0 where the default is 0 is reported as
// changed.
std::vector<std::string> changedRules(const Rules& rules) {
    const Rules defaults = defaultRules();
    std::vector<std::string> changed;
    for (const RuleField& field : ruleFields())
        if (!sameValue(field, rules, defaults)) changed.push_back(ruleName(field));
    return changed;
}
