/*
 * Checks that rules written as TOML text read back the same, that partial text changes only the
 * rules it gives, and that bad text or a bad KEY=VALUE setting is refused with its reason and
 * leaves the rules untouched. The usual start is a set of rules unlike the defaults, compared as a
 * whole afterwards, so that a stray change shows. Helpers and tests walk the rule table from
 * ruleFields, and expected messages take their ranges from it, so limits can move without edits in
 * many places. The last test goes through real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/rules.h"
#include "network/network.h"
#include "files/experiment_file.h"
#include "files/rule_setting.h"
#include "file_support.h"

namespace fs = std::filesystem;

namespace {

// Rules far from the defaults in every group, so that a test sees both what
// a text changes and what it leaves alone.
Rules unusualRules() {
    // Other tests rely on these values. The list of changed rules in the printed-file test names
    // each one set here, and several messages quote the population of 30, so a change here must be
    // carried there.
    Rules rules;
    rules.world.width = 640;
    rules.world.pelletRadius = 0.1f;
    rules.population.size = 30;
    rules.network.hidden = {7};
    rules.energy.drain = 0.0f;
    rules.fitness.nearnessScale = 1e-3f;
    rules.locomotion.restThreshold = 1e-45f;  // the smallest float above 0
    // Equal to the population, the highest value allowed. A text that only lowers the population
    // therefore breaks the limit between the two rules, which the refusal cases use.
    rules.breeding.survivors = 30;
    // Taken from the rule table, so it stays at the upper limit when that limit moves.
    rules.time.generationSeconds = static_cast<float>(findRule("time.generation_seconds")->max);
    return rules;
}

// The valid range of a rule as messages give it.
std::string rangeOf(const char* name) { return ruleRangeText(*findRule(name), unusualRules()); }

// One more than the largest value of an integer rule.
std::string pastMax(const char* name) { return std::to_string(static_cast<int64_t>(findRule(name)->max) + 1); }

// Copies the bytes, because reading the integer through a float pointer would break the language's
// aliasing rules. Every bit pattern is possible, including infinities and NaN, so callers must
// filter.
float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Valid rules with every value drawn: integers anywhere in their range,
// decimals as random bit patterns in range (tiny, huge, with many digits),
// 0 to 4 hidden layers.
Rules randomRules(std::mt19937& random) {
    Rules rules;
    // Draws each rule on its own by the kind in the table, so a new rule is covered without a
    // change here. Limits between rules are settled after the loop.
    for (const RuleField& field : ruleFields()) {
        switch (field.kind) {
            case RuleKind::Integer:
                *field.integer(rules) = std::uniform_int_distribution<int32_t>(
                        static_cast<int32_t>(field.min), static_cast<int32_t>(field.max))(random);
                break;
            case RuleKind::Decimal: {
                float value;
                do {
                    // The mask clears the sign bit, so only values from 0 up are tried. Random
                    // bits spread evenly over the exponents, which makes tiny numbers as likely as
                    // large ones, unlike a uniform draw over the range.
                    value = floatFromBits(static_cast<uint32_t>(random()) & 0x7fffffffu);
                } while (!(value >= field.min && value <= field.max));
                *field.decimal(rules) = value;
                break;
            }
            case RuleKind::LayerSizes: {
                std::vector<int32_t>& sizes = *field.sizes(rules);
                // Zero layers is a valid draw, so the empty list is covered too. Sizes left over
                // from the defaults are all overwritten on the next line.
                sizes.resize(std::uniform_int_distribution<std::size_t>(0, 4)(random));
                for (int32_t& size : sizes) size = std::uniform_int_distribution<int32_t>(1, 256)(random);
                break;
            }
        }
    }
    // A population whose world would not fit is halved until it does.
    while (worldPeakBytes(rules) > maxWorldBytes) rules.population.size /= 2;
    // Drawn again after the population is final. Halving may have taken it below the number of
    // survivors drawn in the loop: with 400 survivors and a population cut from 600 to 300, the
    // rules would be invalid. The distribution needs a population of at least 2.
    rules.breeding.survivors = std::uniform_int_distribution<int32_t>(2, rules.population.size)(random);
    return rules;
}

// Rules with every value other than in `rules`, so that reading a text over
// them shows each value the text gives.
Rules differentInEveryRule(const Rules& rules) {
    // The result need not be valid itself. It only serves as a start for a text that gives every
    // rule and so replaces every value.
    Rules different = rules;
    for (const RuleField& field : ruleFields()) {
        switch (field.kind) {
            case RuleKind::Integer: {
                int32_t& value = *field.integer(different);
                // One down, or one up from the minimum, so the value always differs and stays in
                // its own range: 640 becomes 639, and a minimum of 1 becomes 2.
                value += value == field.min ? 1 : -1;
                break;
            }
            case RuleKind::Decimal: {
                float& value = *field.decimal(different);
                // The next float upwards, the smallest change there is. A value at its upper limit
                // leaves its range by this, which does no harm in a start that is overwritten.
                value = std::nextafter(value, 2e9f);
                break;
            }
            case RuleKind::LayerSizes: {
                std::vector<int32_t>& sizes = *field.sizes(different);
                // Swaps empty and non-empty, so a printed empty list must really clear what was
                // there.
                sizes = sizes.empty() ? std::vector<int32_t>{1} : std::vector<int32_t>{};
                break;
            }
        }
    }
    return different;
}

// Reads `text` over `start`, expecting it to be accepted.
Rules readOver(const Rules& start, const std::string& text) {
    // Works on a copy, so one start can serve several reads. A refusal is recorded without
    // stopping the test, and the message is shown with the text that caused it.
    Rules rules = start;
    std::string error;
    EXPECT_TRUE(readExperiment(text, "exp.toml", rules, error)) << error << "\n" << text;
    return rules;
}

// Every rule as "table.key = value", one a line, for readable failures.
std::string listing(const Rules& rules) {
    std::string text;
    for (const RuleField& field : ruleFields()) text += ruleName(field) + " = " + ruleValueText(field, rules) + "\n";
    return text;
}

// One text that must be refused. Errors in the TOML syntax itself are matched in part: only the
// path and the place at their start are fixed here, not the parser's wording.
struct BadText {
    std::string text;
    std::string message;  // the whole message when `exact`, else a part of it
    bool exact;
};

}  // namespace

TEST(ExperimentFile, PrintedRulesReadBackTheSame) {
    Rules changed = unusualRules();
    changed.energy.start = -0.0f;          // in range, and printed with its sign
    // From here on a float can no longer hold every whole number, so printing and reading must not
    // lose the last digit.
    changed.energy.drain = 16777216.0f;    // 2^24
    changed.fitness.mealReward = 0.3f;     // no short exact decimal
    changed.world.pelletNutrition = static_cast<float>(findRule("world.pellet_nutrition")->max);
    // Must be printed as an empty list. If the rule were left out of the text, the reader would
    // keep the layers of its start.
    changed.network.hidden = {};
    // A fixed seed, so a failing draw comes back on the next run with the same standard library.
    std::mt19937 random(20240611);
    std::vector<Rules> cases = {defaultRules(), unusualRules(), changed};
    for (int i = 0; i < 200; ++i) cases.push_back(randomRules(random));
    for (const Rules& rules : cases) {
        // Checks the case before it is used. Invalid rules would be refused on reading, and the
        // failure would seem to lie in the reader.
        ASSERT_EQ(rulesProblem(rules), "") << listing(rules);
        const std::string text = experimentText(rules);
        // Starts from rules that differ everywhere, so a rule missing from the text keeps its
        // different value and fails the comparison. Over the defaults, a missing rule at its
        // default would go unseen.
        const Rules read = readOver(differentInEveryRule(rules), text);
        EXPECT_TRUE(read == rules) << "printed:\n" << text << "read:\n" << listing(read);
        // Printing once more catches what a comparison of floats cannot: -0.0 equals 0.0, but
        // their texts differ.
        EXPECT_EQ(experimentText(read), text);
    }
}

TEST(ExperimentFile, PrintedFileHasEachRuleUnderItsMeaningAndRangeInTableOrder) {
    const Rules rules = unusualRules();
    const std::string text = experimentText(rules);
    ASSERT_EQ(text.rfind("# Zelvane experiment", 0), 0u) << text;
    // The changed rules are listed in table order and wrapped into comment lines. The wrapping is
    // part of the expected text, so a longer rule name may move the breaks.
    EXPECT_NE(text.find("\n# Changed from the defaults: world.width, world.pellet_radius,\n"
                        "#   population.size, network.hidden, energy.drain, fitness.nearness_scale,\n"
                        "#   locomotion.rest_threshold, breeding.survivors, time.generation_seconds.\n"),
              std::string::npos)
            << text;
    EXPECT_NE(experimentText(defaultRules()).find("# Every rule has its default value.\n"), std::string::npos);
    // The place of the last header or entry found. Each find must lie beyond it, which proves the
    // order and not only the presence.
    std::size_t previous = 0;
    std::string table;
    for (const RuleField& field : ruleFields()) {
        SCOPED_TRACE(ruleName(field));
        if (table != field.table) {
            table = field.table;
            // The line breaks on both sides make this match a whole line, so a table's name inside
            // a comment does not count. The header is looked for only when the table changes, so
            // the rules of one table must stand together in the rule table; a table coming back
            // later would find its old header, before `previous`.
            const std::size_t header = text.find("\n[" + table + "]\n");
            ASSERT_NE(header, std::string::npos);
            EXPECT_GT(header, previous);
            EXPECT_EQ(text.find("\n[" + table + "]\n", header + 1), std::string::npos) << "one header per table";
            previous = header;
        }
        // Comment and value are sought as one piece, so a meaning printed above the wrong key is
        // not found.
        const std::string entry = "\n# " + std::string(field.meaning) + " (" + ruleRangeText(field, rules) + ")\n" +
                                  field.key + " = " + ruleValueText(field, rules) + "\n";
        const std::size_t at = text.find(entry);
        ASSERT_NE(at, std::string::npos) << entry;
        EXPECT_GT(at, previous);
        previous = at;
    }
    // Spelled out in full, not built from the table, to fix how a limit set by another rule is
    // shown: by that rule's name with its present value in brackets.
    EXPECT_NE(text.find("\n# the fittest animals kept unchanged; children are bred from the top two "
                        "(2 to population.size (30))\nsurvivors = 30\n"),
              std::string::npos);
    // The shortest decimal that reads back as the smallest float. A fixed number of decimals would
    // print it as 0.
    EXPECT_NE(text.find("\nrest_threshold = 1e-45\n"), std::string::npos);
}

TEST(ExperimentFile, PartialFileChangesOnlyWhatItGives) {
    const std::string text = "# a comment\n[network]\nhidden = [16, 16]\n\n[energy]\ndrain = 20.5\n";
    const Rules fromDefaults = readOver(defaultRules(), text);
    EXPECT_EQ(changedRules(fromDefaults), (std::vector<std::string>{"network.hidden", "energy.drain"}));
    EXPECT_EQ(fromDefaults.network.hidden, (std::vector<int32_t>{16, 16}));
    EXPECT_EQ(fromDefaults.energy.drain, 20.5f);

    // Reading lays the file over the rules it is given, not over the defaults. The other unusual
    // values must therefore survive, and an empty text must leave all of them.
    Rules expected = unusualRules();
    expected.network.hidden = {16, 16};
    expected.energy.drain = 20.5f;
    EXPECT_TRUE(readOver(unusualRules(), text) == expected);
    EXPECT_TRUE(readOver(unusualRules(), "") == unusualRules());
    EXPECT_TRUE(readOver(unusualRules(), "[world]\n[time]\n") == unusualRules()) << "empty tables change nothing";
    // Dotted keys and inline tables are the same rules.
    EXPECT_EQ(readOver(defaultRules(), "world.width = 900\n").world.width, 900);
    EXPECT_EQ(readOver(defaultRules(), "world = { height = 700 }\n").world.height, 700);
}

TEST(ExperimentFile, DecimalRulesTakeIntegersAndKeepTheNearestFloat) {
    // Without a point or exponent these are TOML integers, which a decimal rule accepts. 16777217
    // is 2^24 + 1, halfway between the floats 16777216 and 16777218, and the tie goes to the even
    // one. Floats near 3 are about 2.4e-7 apart, so 3.0000001 is nearest to 3.
    const struct {
        const char* value;
        float expected;
    } cases[] = {
            {"20", 20.0f},       {"0", 0.0f},         {"1_000", 1000.0f},
            {"0x10", 16.0f},     {"1000000", 1e6f}, {"0.1", 0.1f},
            {"16777217", 16777216.0f},  // to the nearest float, as static_cast<float> rounds
            {"3.0000001", 3.0f},        {"1e-3", 1e-3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Rules rules = readOver(defaultRules(), std::string("[energy]\ndrain = ") + c.value + "\n");
        EXPECT_EQ(rules.energy.drain, c.expected);
        // Also shows that no other rule moved. It needs a default drain that is none of the values
        // above, for a value equal to the default is not listed as changed.
        EXPECT_EQ(changedRules(rules), std::vector<std::string>{"energy.drain"});
    }
    // -0.0 is in range (not below 0), and keeps its sign.
    EXPECT_TRUE(std::signbit(readOver(defaultRules(), "[energy]\ndrain = -0.0\n").energy.drain));
}

TEST(ExperimentFile, SurvivorsAreCheckedAgainstThePopulationOfTheWholeFile) {
    // The survivors come first in the text, and 60 is more than the default population of 50. A
    // check made as each rule is read would refuse them; made after the whole file, it sees 60
    // against 80.
    const Rules rules = readOver(defaultRules(), "[breeding]\nsurvivors = 60\n[population]\nsize = 80\n");
    EXPECT_EQ(rules.breeding.survivors, 60);
    EXPECT_EQ(rules.population.size, 80);
}

TEST(ExperimentFile, BadTextIsRefusedWithItsReasonAndChangesNothing) {
    // The ranges are those of unusualRules, the rules that every case below starts from.
    const std::string width = rangeOf("world.width");
    const std::string drain = rangeOf("energy.drain");
    const std::string hidden = rangeOf("network.hidden");
    // The integers past 32 bits are chosen for what a cast would make of them: 4294967297 is 2^32
    // + 1 and would become 1, -4294967295 would become 1 as well, and 4294967312 would become 16.
    // In the same way 1e300 must be reported as written, so it is checked before it is narrowed to
    // a float, where it would be infinite.
    const BadText cases[] = {
            // Names: a typo, a rule in the wrong table or in none, unknown tables.
            {"[world]\nwidht = 5\n", "exp.toml: world.widht is not a rule; did you mean world.width?", true},
            {"[world]\nsize = 5\n", "exp.toml: world.size is not a rule; did you mean population.size?", true},
            {"[world]\ncolour = 5\n", "exp.toml: world.colour is not a rule", true},
            {"drain = 20\n", "exp.toml: drain is not a rule; did you mean energy.drain?", true},
            {"[wrold]\nwidth = 5\n", "exp.toml: wrold is not a table of rules; did you mean world?", true},
            {"[graphics]\nvsync = true\n", "exp.toml: graphics is not a table of rules", true},
            {"\"world.width\" = 5\n", "exp.toml: \"world.width\" is not a rule; did you mean world.width?", true},
            {"[world]\n\"\\u001b[2J\" = 1\n", "exp.toml: world.\"\\u001B[2J\" is not a rule", true},
            {"[world.extra]\nx = 1\n", "exp.toml: world.extra is not a rule", true},
            // A table where a value belongs and a value where a table belongs.
            {"world = 5\n", "exp.toml: world must be a table of rules ([world]), not 5", true},
            {"[[world]]\nwidth = 5\n", "exp.toml: world must be a table of rules ([world]), not an array of tables",
             true},
            {"[world.width]\nx = 1\n", "exp.toml: world.width must be an integer (" + width + "), not a table", true},
            // Types.
            {"[energy]\ndrain = \"x\"\n", "exp.toml: energy.drain must be a number (" + drain + "), not a string",
             true},
            {"[energy]\ndrain = true\n", "exp.toml: energy.drain must be a number (" + drain + "), not true", true},
            {"[energy]\ndrain = [1]\n", "exp.toml: energy.drain must be a number (" + drain + "), not an array", true},
            {"[world]\nwidth = 2.5\n", "exp.toml: world.width must be an integer (" + width + "), not 2.5", true},
            {"[world]\nwidth = 1200.0\n", "exp.toml: world.width must be an integer (" + width + "), not 1200.0", true},
            {"[world]\nwidth = \"x\"\n", "exp.toml: world.width must be an integer (" + width + "), not a string",
             true},
            {"[world]\nwidth = 1979-05-27\n", "exp.toml: world.width must be an integer (" + width + "), not a date",
             true},
            {"[network]\nhidden = 16\n",
             "exp.toml: network.hidden must be an array of integers (" + hidden + "), not 16", true},
            {"[network]\nhidden = [16, 2.5]\n",
             "exp.toml: network.hidden must be an array of integers (" + hidden + "), not an array holding 2.5", true},
            // Ranges, also past 32 bits, where a cast would wrap into range.
            {"[world]\nwidth = 0\n", "exp.toml: world.width = 0 is out of range: " + width, true},
            {"[world]\nwidth = " + pastMax("world.width") + "\n",
             "exp.toml: world.width = " + pastMax("world.width") + " is out of range: " + width, true},
            {"[world]\nwidth = 4294967297\n", "exp.toml: world.width = 4294967297 is out of range: " + width, true},
            {"[world]\nwidth = -4294967295\n", "exp.toml: world.width = -4294967295 is out of range: " + width, true},
            {"[world]\nwidth = 9223372036854775807\n",
             "exp.toml: world.width = 9223372036854775807 is out of range: " + width, true},
            {"[energy]\ndrain = -0.5\n", "exp.toml: energy.drain = -0.5 is out of range: " + drain, true},
            {"[energy]\ndrain = -1\n", "exp.toml: energy.drain = -1 is out of range: " + drain, true},
            {"[energy]\ndrain = 1e30\n", "exp.toml: energy.drain = 1e+30 is out of range: " + drain, true},
            {"[energy]\ndrain = 1e300\n", "exp.toml: energy.drain = 1e+300 is out of range: " + drain, true},
            {"[energy]\ndrain = inf\n", "exp.toml: energy.drain = inf is out of range: " + drain, true},
            {"[energy]\ndrain = nan\n", "exp.toml: energy.drain = nan is out of range: " + drain, true},
            {"[fitness]\nnearness_scale = 0.000999\n",
             "exp.toml: fitness.nearness_scale = 0.000999 is out of range: " + rangeOf("fitness.nearness_scale"), true},
            {"[network]\nhidden = [8, 8, 8, 8, 8]\n",
             "exp.toml: network.hidden = [8, 8, 8, 8, 8] is out of range: " + hidden, true},
            {"[network]\nhidden = [16, 0]\n", "exp.toml: network.hidden = [16, 0] is out of range: " + hidden, true},
            {"[network]\nhidden = [257]\n", "exp.toml: network.hidden = [257] is out of range: " + hidden, true},
            {"[network]\nhidden = [4294967312]\n",
             "exp.toml: network.hidden = [4294967312] is out of range: " + hidden, true},
            // Limits between rules, after the whole file.
            {"[breeding]\nsurvivors = 60\n",
             "exp.toml: breeding.survivors = 60 is out of range: 2 to population.size (30)", true},
            {"[population]\nsize = 10\n",
             "exp.toml: breeding.survivors = 30 is out of range: 2 to population.size (10)", true},
            // The first problem in the order of the text.
            {"[world]\nwidth = 0\nheight = 0\n", "exp.toml: world.width = 0 is out of range: " + width, true},
            {"[world]\nheight = 0\n[energy]\ncolour = 1\n", "exp.toml: world.height = 0 is out of range", false},
            // Not TOML, with the place.
            {"[world]\nwidth = 5\nheight = = 3\n", "exp.toml:3:10: ", false},
            {"[world]\nwidth = 5\nwidth = 6\n", "exp.toml:3:", false},
            {"[world\nwidth = 5\n", "exp.toml:1:", false},
    };
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh for each case, so a case that wrongly changes something cannot spoil the next one.
        Rules rules = unusualRules();
        std::string error;
        EXPECT_FALSE(readExperiment(c.text, "exp.toml", rules, error));
        if (c.exact) {
            EXPECT_EQ(error, c.message);
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
        // Refusal is all or nothing. The text with a population of 10 fails only at the final
        // check, after the 10 has been read, and the rules must still hold 30 then.
        EXPECT_TRUE(rules == unusualRules()) << listing(rules);
    }
}

// Malformed text of every sort, some of which reaches toml++'s internal
// assertions ("[=]") or its unreachable paths (a non-ASCII letter outside a
// string): each is refused with a message, never ends the program, and
// changes nothing.
TEST(ExperimentFile, MalformedTextIsRefusedWithoutEndingTheProgram) {
    // Thousands of nested arrays and tables, and below them a key of 30000 parts. A parser that
    // calls itself for each level could run out of stack on these, which would end the program
    // instead of giving a message.
    const std::string deepArrays = "[network]\nhidden = " + std::string(5000, '[') + std::string(5000, ']') + "\n";
    std::string deepTables = "x = ";
    for (int i = 0; i < 3000; ++i) deepTables += "{a=";
    deepTables += "1" + std::string(3000, '}') + "\n";
    std::string longKey;
    for (int i = 0; i < 30000; ++i) longKey += "a.";
    // The cases are std::string so that one of them can hold a zero byte. It is built with its
    // length of 12, since without it the text would end after "a = 1".
    const std::string cases[] = {
            "[=]\n",
            "[,]\n",
            "[ =]\nwidth = 1\n",
            "[[=]]\n",
            "[world]\n[=]\n",
            "wörld = 1\n",
            "[wörld]\n",
            "[world]\nwidth = 5 é\n",
            "[world]\nwidth = ¡\n",
            "[world]\nwidth = ⴀ\n",
            "[world]\nwidth = \xef\xba\xbf\n",
            "a = \"\"\"x\\ é\"\"\"\n",
            "a = \"unterminated\n",
            "a = 'unterminated\n",
            "a = \"\"\"unterminated\n",
            "a = '''unterminated",
            "a = \"\\u12\"\n",
            "a = \"\\uD800\"\n",
            "\xff = 1\n",
            "a = \"\xc0\xaf\"\n",
            "a = \"\xe2\x82",
            "[world]\nwidth = 1\xe2",
            std::string("a = 1\0b = 2\n", 12),
            "\r",
            "a = 1979-05-27T07:32:00Z\n",
            "a = 1979-13-45\n",
            "a = 25:61:00\n",
            "a = 1979-05-27T07:32:00+25:00\n",
            "[world]\nwidth = 0b2\n",
            "[world]\nwidth = 1__0\n",
            "[world]\nwidth = 99999999999999999999\n",
            "[energy]\ndrain = 1e99999\n",
            "[energy]\ndrain = .5\n",
            "a = [1, 2\n",
            "a = {b = 1,}\n",
            "a.b = 1\na = 2\n",
            "[[a]]\n[a]\n",
            deepArrays,
            deepTables,
            longKey + "b = 1\n",
            "[" + longKey + "b]\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.size() < 200 ? text : text.substr(0, 200) + "...");
        Rules rules = unusualRules();
        std::string error;
        EXPECT_FALSE(readExperiment(text, "exp.toml", rules, error));
        // rfind from position 0 finds the path only at the very start, so this tests a prefix
        // without fixing the rest of the message.
        EXPECT_EQ(error.rfind("exp.toml", 0), 0u) << error;
        // The longest text has more than 60000 characters, so a message that repeats its input
        // must shorten it.
        EXPECT_LT(error.size(), 400u) << error;
        EXPECT_TRUE(rules == unusualRules());
    }
    // The assertion itself becomes the message.
    Rules rules;
    std::string error;
    EXPECT_FALSE(readExperiment("[=]\n", "exp.toml", rules, error));
    EXPECT_EQ(error, "exp.toml: not a valid TOML file");
    EXPECT_FALSE(readExperiment(longKey + "b = 1\n", "exp.toml", rules, error));
    // The key has 30000 dots, far over the limit of 1000, and is refused for that reason by name.
    EXPECT_NE(error.find("more than 1000 dots"), std::string::npos) << error;
    // Dots in comments and strings are not keys.
    const std::string dots(5000, '.');
    // Both runs of 5000 dots are over the limit for keys, yet the text is accepted, so counting
    // must leave out comments, also behind a value.
    EXPECT_TRUE(readExperiment("# " + dots + "\n[world]\nwidth = 5 # " + dots + "\n", "exp.toml", rules, error))
            << error;
    EXPECT_EQ(rules.world.width, 5);
    EXPECT_FALSE(readExperiment("[world]\n\"" + dots + "\" = 1\n", "exp.toml", rules, error));
    // Inside quotes the dots are part of a single key, so the complaint is an unknown rule and not
    // too many dots. The name is cut to 60 characters and "..." follows.
    EXPECT_EQ(error, "exp.toml: world.\"" + std::string(60, '.') + "...\" is not a rule");
}

TEST(ExperimentFile, SettingsApplyOneRuleInTomlSyntax) {
    // The part after '=' is read as a TOML value, so spaces, digit separators and a comment at the
    // end are allowed as in a file.
    const struct {
        const char* assignment;
        const char* rule;
        const char* value;  // as ruleValueText gives it after the setting
    } cases[] = {
            {"network.hidden=[16,16]", "network.hidden", "[16, 16]"},
            {"network.hidden=[]", "network.hidden", "[]"},
            {"energy.drain=20", "energy.drain", "20.0"},
            {"energy.drain=0.1", "energy.drain", "0.1"},
            {"  world.width = 1600  ", "world.width", "1600"},
            {"time.generation_seconds=1e3", "time.generation_seconds", "1000.0"},
            {"world.pellets=1_000 # a comment", "world.pellets", "1000"},
            {"breeding.survivors=60", "breeding.survivors", "60"},  // above population.size: the caller checks that
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        Rules rules = unusualRules();
        std::string error;
        ASSERT_TRUE(applyRuleSetting(c.assignment, rules, error)) << error;
        for (const RuleField& field : ruleFields()) {
            SCOPED_TRACE(ruleName(field));
            // Walks all rules: the one named must show the new value, and every other must still
            // have the text it has in unusualRules.
            EXPECT_EQ(ruleValueText(field, rules),
                      ruleName(field) == c.rule ? c.value : ruleValueText(field, unusualRules()));
        }
    }
    // One setting after another, checked together at the end.
    Rules rules = defaultRules();
    std::string error;
    // A setting checks only the rule's own range, so 60 survivors pass while the population is
    // still 50. That lets settings come in any order, but the caller must run rulesProblem after
    // the last one, where an empty text means no problem.
    EXPECT_TRUE(applyRuleSetting("breeding.survivors=60", rules, error));
    EXPECT_EQ(rulesProblem(rules), "breeding.survivors = 60 is out of range: 2 to population.size (50)");
    EXPECT_TRUE(applyRuleSetting("population.size=100", rules, error));
    EXPECT_EQ(rulesProblem(rules), "");
}

TEST(ExperimentFile, BadSettingsAreRefusedNamingTheArgument) {
    const std::string width = rangeOf("world.width");
    // Each message begins with the argument as given, so the user can tell which of several
    // settings was wrong. Messages ending in an open bracket here go on with the parser's own
    // reason.
    const struct {
        const char* assignment;
        std::string message;  // the message, or its start
    } cases[] = {
            {"world.width", "--set world.width: expected KEY=VALUE, as in world.width=1600"},
            {"world.width=", "--set world.width=: no value after '='"},
            {"world.width=   ", "--set world.width=   : no value after '='"},
            {"=5", "--set =5: no rule named before '='"},
            {"world.width=50000000000",
             "--set world.width=50000000000: world.width = 50000000000 is out of range: " + width},
            {"world.width=0", "--set world.width=0: world.width = 0 is out of range: " + width},
            {"network.hidden=[1,2,3,4,5]",
             "--set network.hidden=[1,2,3,4,5]: network.hidden = [1, 2, 3, 4, 5] is out of range: " +
                     rangeOf("network.hidden")},
            {"world.widht=5", "--set world.widht=5: world.widht is not a rule; did you mean world.width?"},
            {"drain=5", "--set drain=5: drain is not a rule; did you mean energy.drain?"},
            {"world=5", "--set world=5: world is a table of rules; name one of them, as in world.width"},
            {"world.width=2.5", "--set world.width=2.5: world.width must be an integer (" + width + "), not 2.5"},
            {"energy.drain=\"x\"",
             "--set energy.drain=\"x\": energy.drain must be a number (" + rangeOf("energy.drain") + "), not a string"},
            {"world.width=5\nworld.height=6",
             "--set world.width=5\\u000Aworld.height=6: 5\\u000Aworld.height=6 is not one TOML value"},
            {"world.width=abc", "--set world.width=abc: abc is not a TOML value ("},
            {"world.width=[=]", "--set world.width=[=]: [=] is not a TOML value ("},
            {"world.width=5\n[=]",
             "--set world.width=5\\u000A[=]: 5\\u000A[=] is not a TOML value (not a valid TOML file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        Rules rules = unusualRules();
        std::string error;
        EXPECT_FALSE(applyRuleSetting(c.assignment, rules, error));
        EXPECT_EQ(error.substr(0, c.message.size()), c.message);
        EXPECT_TRUE(rules == unusualRules()) << listing(rules);
    }
}

// Gives each test a new folder and removes it with all its files afterwards, so tests running at
// the same time do not meet.
class ExperimentFileOnDisk : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zelvane-experiment-XXXXXX").string();
        // mkdtemp replaces the six X in place with a unique ending, so it needs the string's own
        // writable buffer, and `pattern` then holds the real name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The slash at the end lets a file name simply be appended. With an empty name the result
        // is the folder itself, which the test uses as a path that is no regular file.
        folder_ = pattern + "/";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string at(const std::string& name) const { return folder_ + name; }

private:
    std::string folder_;
};

TEST_F(ExperimentFileOnDisk, FileIsReadAndItsProblemsNameThePath) {
    writeFile(at("exp.toml"), experimentText(unusualRules()));
    Rules rules;
    std::string error;
    // After this the rules hold the unusual values. The same object goes through every failing
    // load below, so the single comparison at the end covers them all.
    ASSERT_TRUE(loadExperimentFile(at("exp.toml"), rules, error)) << error;
    EXPECT_TRUE(rules == unusualRules());

    writeFile(at("bad.toml"), "[world]\nwidth = 0\n");
    EXPECT_FALSE(loadExperimentFile(at("bad.toml"), rules, error));
    EXPECT_EQ(error, at("bad.toml") + ": world.width = 0 is out of range: " + rangeOf("world.width"));
    writeFile(at("broken.toml"), "[world]\nwidth = = 1\n");
    EXPECT_FALSE(loadExperimentFile(at("broken.toml"), rules, error));
    EXPECT_EQ(error.rfind(at("broken.toml") + ":2:", 0), 0u) << error;

    // A run file is named as one, however large (a run is often larger
    // than any experiment may be) and however spaced.
    for (const std::string& run : {"{\"format\":\"zelvane-run\",\"padding\":\"" + std::string(2 << 20, 'x') + "\"}",
                                   std::string("\n { \"format\" :\t\"zelvane-run\", \"version\": 1}")}) {
        // The first text has 2 << 20, or 2097152, characters of padding after its format entry, so
        // the run must be recognised before its size is held against it. The second has a line
        // break, spaces and a tab around the same entry.
        writeFile(at("run.json"), run);
        EXPECT_FALSE(loadExperimentFile(at("run.json"), rules, error));
        EXPECT_EQ(error, at("run.json") + " is a run file, not an experiment: give it as a run to resume or open");
    }

    EXPECT_FALSE(loadExperimentFile(at("missing.toml"), rules, error));
    // The end of the message is the system's own text for a missing file, so this line depends on
    // the platform's wording.
    EXPECT_EQ(error, "cannot read " + at("missing.toml") + ": No such file or directory");
    // An empty name makes this the folder's own path. It exists, so the answer must differ from
    // that for a missing file.
    EXPECT_FALSE(loadExperimentFile(at(""), rules, error));
    EXPECT_EQ(error, "cannot read " + at("") + ": a directory, not a regular file");
    EXPECT_TRUE(rules == unusualRules());
}
