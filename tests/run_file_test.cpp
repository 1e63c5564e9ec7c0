// Run files: a saved run continues bit for bit, bad files are refused whole
// and by the place of their first bad element, and the window's saves never
// overwrite a file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "actions/file_actions.h"
#include "actions/file_settings_view.h"
#include "actions/run_actions.h"
#include "files/file_io.h"
#include "files/new_file.h"
#include "test_support.h"
#include "files/weight_file.h"
#include "world/run_file.h"
#include "file_support.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// A world in its second generation, with history and both stored networks.
World midRun(uint64_t seed = 41) {
    World world = makeWorld(seed);
    stepsUntilGenerationEnds(world);
    return afterSteps(std::move(world), 700);
}

// Expects `world` to be exactly as `before`, field for field and in its file text.
void expectUnchanged(const World& world, const World& before) {
    expectSameWorld(world, before);
    EXPECT_EQ(world.run.seed, before.run.seed);
    EXPECT_EQ(formatRun(world), formatRun(before));
}

// A folder of its own for each test, removed afterwards.
class RunFolder : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zelvane-runs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string at(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

std::tm minute(int hour, int min) {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 4;
    time.tm_mday = 1;
    time.tm_hour = hour;
    time.tm_min = min;
    return time;
}

}  // namespace

// ---------------------------------------------------------------- exactness

// Saved at a generation's end and in the middle of the next, in both models,
// with and without a key held, loaded into another world and continued: each
// loaded run matches the run that never stopped, bit for bit, at the save and
// after the next generation's end.
TEST(RunFile, ResumedRunContinuesAsIfItHadNeverStopped) {
    struct Case {
        SteeringMode mode;
        bool keyHeld;
        int stepsIntoGeneration;  // of the middle save; all live for the first 1200
    };
    const Case cases[] = {
        {SteeringMode::Kinematic, false, 1199},
        {SteeringMode::Kinematic, true, 1},
        {SteeringMode::Momentum, false, 777},
        {SteeringMode::Momentum, true, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << static_cast<int>(c.mode) << ", key " << c.keyHeld);
        const FrameRequest commands = c.keyHeld ? keepingSpeed() : FrameRequest{};
        World uninterrupted = makeWorld(60 + static_cast<uint64_t>(c.stepsIntoGeneration), c.mode);
        stepsUntilGenerationEnds(uninterrupted, commands);
        const World atEnd = uninterrupted;
        uninterrupted = afterSteps(std::move(uninterrupted), c.stepsIntoGeneration, commands);
        ASSERT_EQ(uninterrupted.run.generationSteps, c.stepsIntoGeneration);
        const World inMiddle = uninterrupted;
        const int stepsToGo = stepsUntilGenerationEnds(uninterrupted, commands) + 300;
        uninterrupted = afterSteps(std::move(uninterrupted), 300, commands);

        const struct {
            const World* saved;
            int steps;  // from the save to the end of the uninterrupted run
        } saves[] = {{&atEnd, c.stepsIntoGeneration + stepsToGo}, {&inMiddle, stepsToGo}};
        for (const auto& save : saves) {
            const std::string text = formatRun(*save.saved);
            World resumed = makeWorld(5, c.mode == SteeringMode::Momentum ? SteeringMode::Kinematic : SteeringMode::Momentum);
            const RunFileResult loaded = parseRun(text, resumed);
            ASSERT_TRUE(loaded.ok()) << loaded.error;
            expectSameWorld(resumed, *save.saved);
            EXPECT_EQ(resumed.run.seed, save.saved->run.seed);
            EXPECT_EQ(formatRun(resumed), text);

            resumed = afterSteps(std::move(resumed), save.steps, commands);
            expectSameWorld(resumed, uninterrupted);
            EXPECT_EQ(resumed.run.stats.generation, 2);
            if (HasFailure()) return;
        }
    }
}

namespace {

// Sets every field of a record that takes any float, or a pair of any
// floats, to one value; the fields with a range of their own stay.
struct SetEveryFloat {
    float value;

    void operator()(const char*, field_check::AnyValue, float& field) const { field = value; }
    void operator()(const char*, field_check::AnyValue, Vector2& field) const { field = {value, value}; }
    // Where and how fast things move, bounded by the rules: the values
    // within 10 (inside every bound of the default rules, the pellets'
    // drift the least of them).
    void operator()(const char*, field_check::AnimalSpeed, float& field) const { setWithin(field); }
    void operator()(const char*, field_check::AnimalPosition, Vector2& field) const { setWithin(field); }
    void operator()(const char*, field_check::AnimalVelocity, Vector2& field) const { setWithin(field); }
    void operator()(const char*, field_check::PelletPosition, Vector2& field) const { setWithin(field); }
    void operator()(const char*, field_check::PelletVelocity, Vector2& field) const { setWithin(field); }
    template <class Check, class T>
    void operator()(const char*, Check, T&) const {}

    void setWithin(float& field) const {
        if (std::fabs(value) <= 10.0f) field = value;
    }
    void setWithin(Vector2& field) const {
        if (std::fabs(value) <= 10.0f) field = {value, value};
    }
};

}  // namespace

// Every float field comes back with its bits, whatever its value: negative
// zero, the smallest subnormal, the largest float.
TEST(RunFile, EveryFloatComesBackBitForBit) {
    const float values[] = {-0.0f, std::numeric_limits<float>::denorm_min(), FLT_MAX, -FLT_MAX, 0.1f, 1e-30f};
    for (float v : values) {
        World world = midRun();
        world.run.seed = std::numeric_limits<uint64_t>::max();
        world.run.controls.fastMode = true;
        Animal& a = world.run.animals[7];
        animalFields(SetEveryFloat{v}, a);
        pelletFields(SetEveryFloat{v}, world.run.food[3]);
        statsFields(SetEveryFloat{v}, world.run.stats);
        historyRecordFields(SetEveryFloat{v}, world.run.stats.history[0]);
        ASSERT_TRUE(sameBits(a.energy, v) && sameBits(world.run.stats.bestScore, v));
        a.network.setWeight(1247, v);
        world.run.stats.allTimeBest.setWeight(0, v);
        const std::string text = formatRun(world);
        World loaded = makeWorld(1);
        ASSERT_TRUE(parseRun(text, loaded).ok()) << v;
        expectSameWorld(loaded, world);
        EXPECT_EQ(loaded.run.seed, world.run.seed);
        EXPECT_EQ(loaded.run.controls.stepsPerFrame, loaded.run.rules.time.stepsPerSecond * loaded.run.rules.time.fastFactor);
        EXPECT_TRUE(sameBits(loaded.run.stats.history[0].averageFitness, v));
        EXPECT_TRUE(sameBits(loaded.run.food[3].nutrition, v));
        if (std::fabs(v) <= 10.0f) {
            EXPECT_TRUE(sameBits(loaded.run.animals[7].position.y, v) && sameBits(loaded.run.animals[7].speed, v) &&
                        sameBits(loaded.run.food[3].velocity.x, v));
        }
        EXPECT_EQ(formatRun(loaded), text);
    }
    // The stored networks are empty until something scores, and stay so.
    World fresh = makeWorld(2);
    ASSERT_TRUE(fresh.run.stats.currentBest.empty());
    World loaded = makeWorld(3);
    ASSERT_TRUE(parseRun(formatRun(fresh), loaded).ok());
    EXPECT_TRUE(loaded.run.stats.currentBest.empty() && loaded.run.stats.allTimeBest.empty());
    EXPECT_EQ(loaded.run.stats.currentBest.outputs, fresh.run.stats.currentBest.outputs);
}

// The writer makes the text itself, with no tree: it is the json library's
// own compact text of the object it holds, byte for byte, as a run file has
// always been written, for the default rules and others, for floats of
// every kind, and for a run whose stored networks are still empty.
TEST(RunFile, TextIsTheJsonLibrarysOwnText) {
    std::vector<World> worlds;
    worlds.push_back(midRun());
    worlds.push_back(makeWorld(2, SteeringMode::Momentum));
    Rules rules = defaultRules();
    rules.network.hidden = {5, 3};
    rules.population.size = 9;
    rules.world.pellets = 11;
    rules.energy.drain = 0.25f;
    worlds.push_back(afterSteps(makeWorld(rules, 3), 400));
    World awkward = midRun(9);
    const float values[] = {-0.0f, std::numeric_limits<float>::denorm_min(), FLT_MAX, 1e-5f, 0.1f, 1e21f, 123456789.0f};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        animalFields(SetEveryFloat{values[i]}, awkward.run.animals[i]);
        awkward.run.animals[i].network.setWeight(static_cast<int32_t>(i), values[i]);
        historyRecordFields(SetEveryFloat{values[i]}, awkward.run.stats.history[0]);
    }
    worlds.push_back(std::move(awkward));
    for (const World& world : worlds) {
        const std::string text = formatRun(world);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        const Json tree = Json::parse(text);
        EXPECT_TRUE(tree.dump() + "\n" == text) << text.substr(0, 200);
        EXPECT_EQ(formatWeights(networkWeights(world.run.animals[0].network)),
                  tree["animals"][0]["network"]["weights"].dump());
    }
}

// Every float at its longest text, in every record: the text still fits the
// bound of its rules and history, and the bound's rules come back from the
// file's start, so a saved run of any rules can be read again.
TEST(RunFile, TextFitsTheBoundOfItsRulesAndHistory) {
    const float longest = -std::numeric_limits<float>::min();  // "-1.1754943508222875e-38"
    for (const std::vector<int32_t>& hidden : {std::vector<int32_t>{}, std::vector<int32_t>{32, 32}, std::vector<int32_t>{9}}) {
        Rules rules = defaultRules();
        rules.network.hidden = hidden;
        rules.population.size = 9;
        rules.world.pellets = 7;
        rules.time.generationSeconds = 1.5f;
        World world = afterSteps(makeWorld(rules, 5), 900);
        ASSERT_GE(world.run.stats.history.size(), 1u);
        const int32_t connections = connectionCountOf(networkLayerSizes(rules));
        for (Animal& a : world.run.animals) {
            animalFields(SetEveryFloat{longest}, a);
            for (int32_t i = 0; i < connections; ++i) a.network.setWeight(i, longest);
        }
        for (Food& f : world.run.food) pelletFields(SetEveryFloat{longest}, f);
        statsFields(SetEveryFloat{longest}, world.run.stats);
        for (GenerationRecord& record : world.run.stats.history) historyRecordFields(SetEveryFloat{longest}, record);
        const std::string text = formatRun(world);
        EXPECT_LE(text.size(), runFileBound(rules, world.run.stats.history.size())) << hidden.size();
        EXPECT_LT(runFileBound(rules, world.run.stats.history.size()), 2 * text.size() + 32768) << "a bound far above the text";
        const std::size_t open = text.find("\"rules\":") + 8;
        EXPECT_TRUE(rulesOfRunText(text.substr(open, text.find("},\"seed\"") + 1 - open)) == rules);
    }
    EXPECT_TRUE(rulesOfRunText("{\"world\":") == defaultRules());
}

TEST(RunFile, TextIsOneJsonObjectFormatFirst) {
    const World world = midRun();
    const std::string text = formatRun(world);
    EXPECT_EQ(text.rfind("{\"format\":\"zelvane-run\",\"version\":1,\"seed\":41,\"model\":\"Kinematic\",", 0), 0u)
        << text.substr(0, 100);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    // Weights as weight files write them.
    const std::string weights = formatWeights(networkWeights(world.run.animals[0].network));
    EXPECT_NE(text.find("\"weights\":" + weights), std::string::npos);
}

// ---------------------------------------------------------------- the lists of fields

namespace {

// The ways a test changes a field, each to a value that differs only in its
// bits where it can (a float's sign: 0 becomes -0), and the part of the
// field's place that names the change.
int changes(float) { return 1; }
int changes(Vector2) { return 2; }
int changes(Color) { return 4; }
int changes(bool) { return 1; }
int changes(int32_t) { return 1; }
int changes(std::size_t) { return 1; }
int changes(SteeringMode) { return 1; }
int changes(const Network&) { return 3; }
int changes(const std::vector<GenerationRecord>&) { return 1 + static_cast<int>(historyRecordSize); }

std::string change(float& v, int) { return v = -v, ""; }
std::string change(Vector2& v, int which) { return change(which == 0 ? v.x : v.y, 0); }
std::string change(Color& c, int which) {
    uint8_t* channels[] = {&c.r, &c.g, &c.b, &c.a};
    *channels[which] ^= 1;
    return "";
}
std::string change(bool& v, int) { return v = !v, ""; }
std::string change(int32_t& v, int) { return ++v, ""; }
std::string change(std::size_t& v, int) { return ++v, ""; }
std::string change(SteeringMode& v, int) {
    v = v == SteeringMode::Kinematic ? SteeringMode::Momentum : SteeringMode::Kinematic;
    return "";
}
std::string change(Network& n, int which) {
    if (which == 0) return n.color.g ^= 1, ".color";
    if (which == 1) return change(n.outputs[2], 0), ".outputs";
    n.setWeight(n.connections.size() - 1, -n.connections.back().weight);
    return ".weights";
}
std::string change(std::vector<GenerationRecord>& history, int which) {
    if (which == 0) return history.pop_back(), "";
    std::string name;
    int field = 0;
    historyRecordFields(
            [&](const char* key, auto, auto& member) {
                if (++field != which) return;
                name = std::string("[0].") + key;
                change(member, 0);
            },
            history[0]);
    return name;
}

// Changes each field of one record of `world` in turn (`pick` finds the
// record, `list` lists its fields), each in every way it has, and expects
// the comparison of worlds to find exactly that field and nothing else, or
// nothing for a field the run does not keep or derives from others. Returns
// the fields listed.
template <class Pick, class List>
std::size_t expectEveryFieldCompared(const World& world, const std::string& place, Pick pick, List list) {
    std::size_t fields = 0;
    list([&](const char*, auto&&...) { ++fields; }, pick(const_cast<World&>(world)));
    for (std::size_t field = 0; field < fields; ++field) {
        for (int way = 0;; ++way) {
            World changed = world;
            std::string key;
            std::string part;
            bool kept = true;
            int ways = 0;
            std::size_t index = 0;
            list(
                    [&](const char* name, auto check, auto& member) {
                        if (index++ != field) return;
                        key = name;
                        kept = !std::is_same<decltype(check), field_check::NotKept>::value &&
                               !std::is_same<decltype(check), field_check::Derived>::value;
                        ways = changes(member);
                        if (way < ways) part = change(member, way);
                    },
                    pick(changed));
            if (way >= ways) break;
            SCOPED_TRACE(place + key + " changed in way " + std::to_string(way));
            const std::vector<std::string> found = worldDifferences(world, changed);
            if (kept) {
                EXPECT_EQ(found, std::vector<std::string>{place + key + part});
            } else {
                EXPECT_TRUE(found.empty());
            }
        }
    }
    return fields;
}

}  // namespace

// The comparison the tests make of two worlds walks the same lists of fields
// as the writer and the reader: changed in any field of any record, a world
// differs in that field alone, and a field kept in a run file cannot escape
// the comparison.
TEST(RunFile, WorldsDifferInEveryFieldOfEveryRecord) {
    const World world = midRun();
    ASSERT_FALSE(world.run.stats.history.empty());
    ASSERT_FALSE(world.run.stats.currentBest.empty() || world.run.stats.allTimeBest.empty());

    EXPECT_EQ(expectEveryFieldCompared(world, "animals[3].", [](World& w) -> Animal& { return w.run.animals[3]; },
                                       animalFields),
              14u);
    EXPECT_EQ(expectEveryFieldCompared(world, "food[99].", [](World& w) -> Food& { return w.run.food[99]; },
                                       pelletFields),
              7u);
    EXPECT_EQ(expectEveryFieldCompared(world, "stats.", [](World& w) -> RunStats& { return w.run.stats; },
                                       statsFields),
              10u);
    EXPECT_EQ(expectEveryFieldCompared(world, "", [](World& w) -> WorldControls& { return w.run.controls; },
                                       controlsFields),
              4u);

    // The run's own fields, and the rules through their table.
    const struct {
        const char* place;
        std::function<void(World&)> change;
    } cases[] = {
        {"seed", [](World& w) { ++w.run.seed; }},
        {"generator", [](World& w) { w.run.rng.state[3] ^= 1; }},
        {"generationSteps", [](World& w) { ++w.run.generationSteps; }},
        {"animals", [](World& w) { w.run.animals.pop_back(); }},
        {"food", [](World& w) { w.run.food.pop_back(); }},
    };
    for (const auto& c : cases) {
        World changed = world;
        c.change(changed);
        EXPECT_EQ(worldDifferences(world, changed), std::vector<std::string>{c.place});
    }
    for (const RuleField& field : ruleFields()) {
        World changed = world;
        switch (field.kind) {
            case RuleKind::Integer: ++*field.integer(changed.run.rules); break;
            case RuleKind::Decimal: *field.decimal(changed.run.rules) = -*field.decimal(changed.run.rules); break;
            case RuleKind::LayerSizes: field.sizes(changed.run.rules)->push_back(1); break;
        }
        EXPECT_EQ(worldDifferences(world, changed), std::vector<std::string>{"rules"}) << ruleName(field);
    }
    EXPECT_TRUE(worldDifferences(world, world).empty());
}

// ---------------------------------------------------------------- refusals

namespace {

// The text of `tree` with one change made to it.
std::string edited(Json tree, const std::function<void(Json&)>& change) {
    change(tree);
    return tree.dump();
}

// The text with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(RunFile, BadTextIsRefusedWholeByThePlaceOfItsFirstBadElement) {
    const World world = midRun();
    ASSERT_EQ(world.run.stats.generation, 1);
    const std::string good = formatRun(world);
    const Json tree = Json::parse(good);
    auto edit = [&tree](const std::function<void(Json&)>& change) { return edited(tree, change); };
    const std::string marker = "\"@@\"";  // a raw token goes where a tree holds this
    auto raw = [&](const std::function<Json&(Json&)>& place, const std::string& token) {
        return replaced(edit([&](Json& j) { place(j) = "@@"; }), marker, token);
    };
    std::string deepInside = R"({"format":"zelvane-run","version":1,"seed":)" + std::string(100, '[');

    struct Case {
        Case(const char* w, std::string t, std::string s, std::string a = "")
            : what(w), text(std::move(t)), start(std::move(s)), also(std::move(a)) {}
        const char* what;
        std::string text;
        std::string start;  // the message starts with this
        std::string also;   // and holds this
    };
    const std::vector<Case> cases = {
        {"empty", "", "empty file"},
        {"truncated", good.substr(0, good.size() / 2), "not JSON: "},
        {"trailing garbage", good + "x", "not JSON: "},
        {"a second value", good + "{}", "not JSON: "},
        // The json library's lexer ends its input at a NUL, as at a C string's end.
        {"garbage after a NUL", good + std::string("\0garbage", 8), "not JSON: a NUL byte at byte " + std::to_string(good.size() + 1)},
        {"a NUL alone after the run", good + std::string(1, '\0'), "not JSON: a NUL byte"},
        {"a number", "42", "not a run file (a number, not an object)"},
        {"an array", "[1,\"x\"]", "not a run file (an array, not an object)"},
        {"a weight file", formatWeights(networkWeights(world.run.animals[0].network)), "a weight file, not a run file"},
        {"another format", edit([](Json& j) { j["format"] = "zelvane-weights"; }),
         "format: \"zelvane-weights\", not \"zelvane-run\""},
        {"no format", edit([](Json& j) { j.erase("format"); }), "format: missing"},
        {"another version", edit([](Json& j) { j["version"] = 3; }), "version: 3 is not a version this program reads"},
        {"version 2 without its rules", edit([](Json& j) { j["version"] = 2; }), "rules: missing"},
        {"49 animals", edit([](Json& j) { j["animals"].erase(49); }), "animals: 49 animals, not 50"},
        {"101 pellets", edit([](Json& j) { j["food"].push_back(j["food"][0]); }), "food: 101 pellets, not 100"},
        {"a weight short", edit([](Json& j) { j["animals"][12]["network"]["weights"].erase(5); }),
         "animals[12].network.weights: 1247 weights, not 1248"},
        {"a weight not a number", edit([](Json& j) { j["animals"][12]["network"]["weights"][431] = "x"; }),
         "animals[12].network.weights[431]: not a number (a string)"},
        {"the first of two bad weights", edit([](Json& j) {
             j["animals"][12]["network"]["weights"][500] = "x";
             j["animals"][12]["network"]["weights"][431] = nullptr;
         }),
         "animals[12].network.weights[431]: not a number (null)"},
        {"a weight beyond a double", raw([](Json& j) -> Json& { return j["animals"][0]["network"]["weights"][0]; }, "1e400"),
         "animals[0].network.weights[0]: 1e400 is beyond the float range"},
        {"energy beyond a float", edit([](Json& j) { j["animals"][3]["energy"] = 1e39; }),
         "animals[3].energy: 1e+39 is beyond the float range"},
        {"NaN", raw([](Json& j) -> Json& { return j["animals"][3]["speed"]; }, "NaN"), "not JSON: "},
        {"a colour channel of 256", edit([](Json& j) { j["animals"][0]["network"]["color"][1] = 256; }),
         "animals[0].network.color[1]: 256 is out of range (0 to 255)"},
        {"a colour channel of 1.5", edit([](Json& j) { j["food"][9]["outerColor"][0] = 1.5; }),
         "food[9].outerColor[0]: 1.5 is not a whole number"},
        {"three colour channels", edit([](Json& j) { j["food"][9]["innerColor"].erase(3); }),
         "food[9].innerColor: 3 channels, not 4"},
        {"an output beyond tanh", edit([](Json& j) { j["animals"][0]["network"]["outputs"][2] = 1.5; }),
         "animals[0].network.outputs[2]: 1.5 is out of range (-1 to 1)"},
        {"a bearing beyond pi", edit([](Json& j) { j["animals"][4]["foodBearing"] = 4.0; }),
         "animals[4].foodBearing: 4.0 is out of range (-pi to pi)"},
        {"a negative distance", edit([](Json& j) { j["animals"][4]["foodDistance"] = -1.0; }),
         "animals[4].foodDistance: -1.0 is out of range (0 or more)"},
        // What the rules can give in a generation: a float's largest value
        // once printed as -inf and could not be saved again.
        {"a position beyond any reach", edit([](Json& j) { j["animals"][3]["position"][0] = 3.4e38; }),
         "animals[3].position[0]: 3.4e+38 is out of range (-", "the world and an animal's reach in a generation)"},
        {"a position just beyond reach", edit([](Json& j) { j["animals"][3]["position"][1] = -66000.0; }),
         "animals[3].position[1]: -66000.0 is out of range (-"},
        {"a speed beyond any the rules give", edit([](Json& j) { j["animals"][3]["speed"] = 3.4e38; }),
         "animals[3].speed: 3.4e+38 is out of range (-", "the speeds the rules give)"},
        {"a velocity twice the cap and more", edit([](Json& j) { j["animals"][3]["velocity"][0] = -1000.5; }),
         "animals[3].velocity[0]: -1000.5 is out of range (-1000.0 to 1000.0: the rules' velocity cap)"},
        {"another acceleration than the rules'", edit([](Json& j) { j["animals"][3]["acceleration"] = 3.4e38; }),
         "animals[3].acceleration: 3.4e+38, but every animal takes the rules' acceleration, 200.0"},
        {"a pellet beyond its drift", edit([](Json& j) { j["food"][2]["position"][0] = 1e7; }),
         "food[2].position[0]: 10000000.0 is out of range (-", "a pellet's drift in a generation)"},
        {"a pellet faster than the drift", edit([](Json& j) { j["food"][2]["velocity"][1] = 10.5; }),
         "food[2].velocity[1]: 10.5 is out of range (-10.0 to 10.0: the rules' pellet drift)"},
        {"alive as a number", edit([](Json& j) { j["animals"][4]["alive"] = 1; }),
         "animals[4].alive: a number, not true or false"},
        {"a field too many", edit([](Json& j) { j["animals"][5]["colour"] = 1; }),
         "animals[5].colour: not a field of this program's run files"},
        {"a field missing", edit([](Json& j) { j["animals"][5].erase("speed"); }), "animals[5].speed: missing"},
        {"a field named twice", replaced(good, "\"fastMode\":false", "\"fastMode\":false,\"fastMode\":true"),
         "fastMode: named twice"},
        {"every pellet eaten", edit([](Json& j) { for (Json& f : j["food"]) f["eaten"] = true; }),
         "food: every pellet is eaten"},
        {"the best animal out of range", edit([](Json& j) { j["stats"]["bestAnimal"] = 50; }),
         "stats.bestAnimal: 50 is out of range (0 to 49)"},
        {"the living miscounted", edit([](Json& j) { j["stats"]["animalsAlive"] = j["stats"]["animalsAlive"].get<int>() - 1; }),
         "stats.animalsAlive: "},
        {"a generation's full time", edit([](Json& j) { j["stats"]["generationTime"] = 60.0; }),
         "stats.generationTime: 60.0 is out of range"},
        {"a generation's full steps", edit([](Json& j) { j["generationSteps"] = 7200; }),
         "generationSteps: 7200 is out of range (0 to 7199)"},
        {"a record missing", edit([](Json& j) { j["stats"]["history"].erase(0); }),
         "stats.history: 0 records, but generation is 1"},
        {"history not counting 1, 2, 3",
         edit([](Json& j) {
             j["stats"]["generation"] = 2;
             j["stats"]["history"].push_back(j["stats"]["history"][0]);
         }),
         "stats.history[1][0]: generation 1 where 2 belongs"},
        {"a stored network of five weights", edit([](Json& j) { j["stats"]["currentBest"]["weights"] = {1, 2, 3, 4, 5}; }),
         "stats.currentBest.weights: 5 weights, not 0 or 1248"},
        {"no stats", edit([](Json& j) { j.erase("stats"); }), "stats: missing"},
        {"a generator of zeros", edit([](Json& j) { j["generator"] = {0, 0, 0, 0}; }), "generator: all four words are 0"},
        {"a generator word past 32 bits", edit([](Json& j) { j["generator"][2] = 4294967296ull; }),
         "generator[2]: 4294967296 is out of range (0 to 4294967295)"},
        {"an unknown model", edit([](Json& j) { j["model"] = "Fast"; }), "model: \"Fast\", not \"Kinematic\" or \"Momentum\""},
        {"fast mode as text", edit([](Json& j) { j["fastMode"] = "yes"; }), "fastMode: a string, not true or false"},
        {"a negative seed", edit([](Json& j) { j["seed"] = -1; }), "seed: -1 is not a whole number"},
        {"a seed written as a decimal", replaced(good, "\"seed\":41,", "\"seed\":41.0,"),
         "seed: 41.0 is written as a decimal, not as a whole number"},
        {"a seed of -0.0", replaced(good, "\"seed\":41,", "\"seed\":-0.0,"), "seed: -0.0 is written as a decimal"},
        {"a record not a list", edit([](Json& j) { j["stats"]["history"][0] = 5; }),
         "stats.history[0]: a number, not an array"},
        {"a record of two numbers", edit([](Json& j) { j["stats"]["history"][0].erase(2); }),
         "stats.history[0]: 2 numbers, not 3"},
        {"a record holding a list", edit([](Json& j) { j["stats"]["history"][0][1] = {2}; }),
         "stats.history[0][1]: not a number (an array)"},
        {"a record's float beyond the range", edit([](Json& j) { j["stats"]["history"][0][2] = 1e39; }),
         "stats.history[0][2]: 1e+39 is beyond the float range"},
        {"a history not a list", edit([](Json& j) { j["stats"]["history"] = 5; }), "stats.history: a number, not an array"},
        {"a bad weight before a bad record", edit([](Json& j) {
             j["stats"]["history"][0][1] = "x";
             j["animals"][2]["network"]["weights"][7] = "x";
         }),
         "animals[2].network.weights[7]: not a number (a string)"},
        {"a list longer than any", edit([](Json& j) { j["animals"][1]["network"]["weights"] = std::vector<int>(6000, 0); }),
         "animals[1].network.weights[4992]: more than 4992 elements in a list"},
        {"more values than a run holds", edit([](Json& j) { j["padding"] = std::vector<std::vector<int>>(30, std::vector<int>(4000, 0)); }),
         "padding[", ": more values than a run file holds"},
        {"deep nesting", std::string(100000, '['), "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]: nested more than 16"},
        {"deep nesting inside", deepInside, "seed[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]: nested more than 16"},
    };
    World target = midRun(99);
    const World before = target;
    for (const Case& c : cases) {
        const RunFileResult result = parseRun(c.text, target);
        EXPECT_EQ(result.error.rfind(c.start, 0), 0u) << c.what << ": " << result.error;
        EXPECT_NE(result.error.find(c.also), std::string::npos) << c.what << ": " << result.error;
        if (c.start == "not JSON: ") {
            EXPECT_NE(result.error.find("parse error at line "), std::string::npos) << result.error;
        }
    }
    expectUnchanged(target, before);

    // "-0" is the whole number 0, as in every whole-number field.
    ASSERT_NE(good.find("\"seed\":41,"), std::string::npos);
    World zeroSeed = midRun(98);
    const RunFileResult signedZero = parseRun(replaced(good, "\"seed\":41,", "\"seed\":-0,"), zeroSeed);
    EXPECT_TRUE(signedZero.ok()) << signedZero.error;
    EXPECT_EQ(zeroSeed.run.seed, 0u);
}

// ---------------------------------------------------------------- files

TEST_F(RunFolder, SavedRunLoadsBackAndSavesReplaceAtomically) {
    const World world = midRun();
    writeFile(at("run.json"), std::string(100000, 'x'));
    ::chmod(at("run.json").c_str(), 0640);
    ASSERT_TRUE(saveRun(at("run.json"), world).ok());
    EXPECT_EQ(readFile(at("run.json")), formatRun(world));
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"run.json"});  // no temporary file left
    struct stat info {};
    ASSERT_EQ(::stat(at("run.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    World loaded = makeWorld(8);
    ASSERT_TRUE(loadRun(at("run.json"), loaded).ok());
    expectUnchanged(loaded, world);

    const RunFileResult failed = saveRun(at("absent/run.json"), world);
    EXPECT_EQ(failed.error.rfind(at("absent/run.json") + ": cannot write: ", 0), 0u) << failed.error;
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"run.json"});
}

// Files that are not runs, on disk: refused without reading or blocking, and
// the world stays as it was.
TEST_F(RunFolder, BadFilesOnDiskAreRefusedWithoutBlocking) {
    const World world = midRun();
    const std::string good = formatRun(world);
    fs::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    writeFile(at("empty.json"), "");
    writeFile(at("truncated.json"), good.substr(0, good.size() - 10));
    writeFile(at("huge.json"), "");
    // Sparse: refused by its size, never read.
    const std::size_t bound = runFileBound(defaultRules(), maxRunGenerations);
    fs::resize_file(at("huge.json"), bound + 1);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {at("absent.json"), "no such file"},
        {at("folder"), "a directory, not a regular file"},
        {at("fifo"), "a fifo, not a regular file"},
        {"/dev/zero", "a character device, not a regular file"},
        {at("empty.json"), "empty file"},
        {at("truncated.json"), "not JSON: "},
        {at("huge.json"), "too large: " + std::to_string(bound + 1) + " bytes, more than the " + std::to_string(bound) +
                              " bytes allowed"},
    };
    World target = midRun(12);
    const World before = target;
    for (const auto& c : cases) {
        const RunFileResult result = loadRun(c.path, target);
        EXPECT_EQ(result.error.rfind(c.path + ": " + c.reason, 0), 0u) << result.error;
    }
    expectUnchanged(target, before);
}

// ---------------------------------------------------------------- the window's saves and loads

// Ctrl+S: a new file named from the local time, with a counter within one
// minute; a name already taken is never written over; the folder is made
// when missing and holds nothing else afterwards.
TEST_F(RunFolder, WindowSavesNeverOverwriteAndSaySo) {
    EXPECT_EQ(runFileName(minute(14, 7), 1), "2024-05-01 14.07.json");
    EXPECT_EQ(runFileName(minute(14, 7), 3), "2024-05-01 14.07 3.json");

    const World world = midRun();
    const std::string runs = at("runs");
    fs::create_directory(runs);
    writeFile(runs + "/2024-05-01 14.07.json", "someone else's");
    FileActionState state;
    saveRunToFolder(world, runs, minute(14, 7), state);
    saveRunToFolder(world, runs + "/", minute(14, 7), state);
    saveRunToFolder(world, runs, minute(14, 8), state);
    EXPECT_EQ(entriesOf(runs), (std::vector<std::string>{"2024-05-01 14.07 2.json", "2024-05-01 14.07 3.json",
                                                        "2024-05-01 14.07.json", "2024-05-01 14.08.json"}));
    EXPECT_EQ(readFile(runs + "/2024-05-01 14.07.json"), "someone else's");
    EXPECT_EQ(readFile(runs + "/2024-05-01 14.07 3.json"), formatRun(world));
    EXPECT_TRUE(state.done);
    EXPECT_EQ(state.lastAction, FileActionKind::RunSave);
    EXPECT_EQ(state.failure, "");
    EXPECT_EQ(state.runFile, runs + "/2024-05-01 14.08.json");

    // A folder that cannot be made: the failure is reported and on standard error.
    writeFile(at("blocked"), "a file where the folder should be");
    testing::internal::CaptureStderr();
    saveRunToFolder(world, at("blocked"), minute(9, 0), state);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(state.failure.empty());
    EXPECT_EQ(printed, "Run save failed: " + state.failure + "\n");
    EXPECT_EQ(state.runFile, at("blocked") + "/2024-05-01 09.00.json");

    // A save that fails before its file takes a name (every temporary name
    // is held) names the file it would have written, not the older one that
    // holds the minute's first name.
    for (int attempt = 0; attempt < 100; ++attempt) writeFile(runs + "/" + temporaryFileName(attempt), "held");
    testing::internal::CaptureStderr();
    saveRunToFolder(world, runs, minute(14, 7), state);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(state.runFile, runs + "/2024-05-01 14.07 4.json");
    EXPECT_EQ(state.failure.rfind(runs + "/2024-05-01 14.07 4.json: cannot write: ", 0), 0u) << state.failure;
    float countdown = confirmationStart;
    const FileSettingsLines lines = fileSettingsFrame(state, countdown);
    ASSERT_GE(lines.count, 3u);
    EXPECT_EQ(lines.lines[lines.count - 3], "Run save failed!");
    EXPECT_EQ(lines.lines[lines.count - 2], runs + "/2024-05-01 14.07 4.json");
    EXPECT_EQ(lines.lines[lines.count - 1].rfind("cannot write: ", 0), 0u) << lines.lines[lines.count - 1];
    for (int attempt = 0; attempt < 100; ++attempt) fs::remove(runs + "/" + temporaryFileName(attempt));

    // A missing folder is made.
    saveRunToFolder(world, at("new/runs"), minute(9, 0), state);
    EXPECT_EQ(state.failure, "");
    EXPECT_EQ(entriesOf(at("new/runs")), std::vector<std::string>{"2024-05-01 09.00.json"});
}

// A name taken while the file is being written (here: by the naming itself)
// is left alone; with every name taken, nothing is written and nothing left.
TEST_F(RunFolder, NewFilesNeverReplaceOne) {
    auto takenWhileNaming = [this](int n) {
        if (n == 1) writeFile(at("a.json"), "theirs");
        return n == 1 ? std::string("a.json") : "a " + std::to_string(n) + ".json";
    };
    const NewFileWrite written = writeNewFile(folder.string(), "ours", takenWhileNaming);
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.path, at("a 2.json"));
    EXPECT_EQ(readFile(at("a.json")), "theirs");
    EXPECT_EQ(readFile(at("a 2.json")), "ours");

    const NewFileWrite refused = writeNewFile(folder.string(), "ours", takenWhileNaming, 2);
    EXPECT_EQ(refused.error, at("a 2.json") + ": cannot write: 2 names tried, all taken");
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"a 2.json", "a.json"}));

    const NewFileWrite nowhere = writeNewFile(at("absent"), "ours", takenWhileNaming);
    EXPECT_EQ(nowhere.error.rfind(at("absent") + "/a.json: cannot write: ", 0), 0u) << nowhere.error;
}

// A file another program finished (a movie) takes a name the same way, and
// stays under its temporary name when none is free, for its owner to remove.
TEST_F(RunFolder, FinishedFilesTakeTheFirstFreeName) {
    writeFile(at(".ours.tmp"), "ours");
    writeFile(at("a.json"), "theirs");
    auto names = [](int n) { return n == 1 ? std::string("a.json") : "a " + std::to_string(n) + ".json"; };
    const NewFileWrite named = nameNewFile(folder.string(), ".ours.tmp", names);
    ASSERT_TRUE(named.ok()) << named.error;
    EXPECT_EQ(named.path, at("a 2.json"));
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"a 2.json", "a.json"}));

    writeFile(at(".ours.tmp"), "ours");
    const NewFileWrite refused = nameNewFile(folder.string(), ".ours.tmp", names, 2);
    EXPECT_EQ(refused.error, at("a 2.json") + ": cannot write: 2 names tried, all taken");
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{".ours.tmp", "a 2.json", "a.json"}));
}

TEST_F(RunFolder, WindowStartsOnARunOrSaysWhyNot) {
    const World world = midRun();
    ASSERT_TRUE(saveRun(at("good.json"), world).ok());
    writeFile(at("bad.json"), replaced(formatRun(world), "\"elite\":", "\"elite\":7,\"x\":"));

    FileActionState state;
    World started = makeWorld(3);
    EXPECT_TRUE(loadRunAtStart(at("good.json"), started, state).ok());
    EXPECT_EQ(state.failure, "");
    EXPECT_EQ(state.lastAction, FileActionKind::RunLoad);
    EXPECT_EQ(state.runFile, at("good.json"));
    expectUnchanged(started, world);

    // A bad file: the reason goes back to the caller, which ends the
    // program; nothing else changes and nothing is printed.
    FileActionState untouched;
    World fresh = makeWorld(3);
    const World before = fresh;
    testing::internal::CaptureStderr();
    const RunFileResult bad = loadRunAtStart(at("bad.json"), fresh, untouched);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(bad.error, at("bad.json") + ": animals[0].elite: a number, not true or false");
    EXPECT_FALSE(untouched.done);
    EXPECT_EQ(untouched.failure, "");
    expectUnchanged(fresh, before);
}

// ---------------------------------------------------------------- what the window shows

namespace {

std::vector<std::string> linesOf(const FileSettingsLines& frame) {
    return std::vector<std::string>(frame.lines.begin(), frame.lines.begin() + frame.count);
}

}  // namespace

// A run's save shows its line and the file's name for as long as "File
// action done!" shows; a failed save or load stays, with why, until the next
// action.
TEST(FileSettingsView, RunSavesAndLoadsAreConfirmed) {
    struct Case {
        FileActionKind kind;
        std::string failure;
        std::vector<std::string> confirmation;
        int frames;  // shown for; 0: for good
    };
    const Case cases[] = {
        {FileActionKind::RunSave, "", {"Run saved", "runs/a.json"}, 267},
        {FileActionKind::RunSave, "runs/a.json: cannot write: No space left on device", {"Run save failed!", "runs/a.json", "cannot write: No space left on device"}, 0},
        {FileActionKind::RunSave, "cannot create runs/: Permission denied", {"Run save failed!", "runs/a.json", "cannot create runs/: Permission denied"}, 0},
        {FileActionKind::RunLoad, "", {"Run loaded", "runs/a.json"}, 267},
        {FileActionKind::RunLoad, "runs/a.json: version: 2 is not a version", {"Run load failed!", "runs/a.json: version: 2 is not a version"}, 0},
    };
    for (const Case& c : cases) {
        FileActionState state;
        state.files = {"saves/a"};
        state.done = true;
        state.lastAction = c.kind;
        state.runFile = "runs/a.json";
        state.failure = c.failure;
        float countdown = confirmationStart;
        int shown = 0;
        for (int frame = 0; frame < 400; ++frame) {
            std::vector<std::string> lines = linesOf(fileSettingsFrame(state, countdown));
            ASSERT_EQ(lines[0], "Importing File");
            ASSERT_EQ(lines[1], "saves/a");
            lines.erase(lines.begin(), lines.begin() + 2);
            if (!lines.empty()) {
                EXPECT_EQ(lines, c.confirmation) << frame;
                ++shown;
            }
        }
        EXPECT_EQ(shown, c.frames == 0 ? 400 : c.frames) << c.confirmation[0];
    }
}

// A weight file's action after a run's shows its own confirmation again.
TEST(FileSettingsView, WeightActionAfterARunSaveConfirmsItself) {
    World world = makeWorld(4);
    FileActionState state;
    state.lastAction = FileActionKind::RunLoad;
    state.failure = "runs/x.json: empty file";
    state.done = true;
    state.exportMode = true;
    state.newFile = false;
    state.files = {(fs::temp_directory_path() / "zelvane-no-such-folder/a.json").string()};
    FileCommands enter;
    enter.act = true;
    testing::internal::CaptureStderr();
    handleFileKeys(enter, state, world.run.animals, world.run.stats);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(state.lastAction, FileActionKind::Weights);
    float countdown = confirmationStart;
    const std::vector<std::string> lines = linesOf(fileSettingsFrame(state, countdown));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "File action failed!");
    EXPECT_EQ(lines.back(), state.failure) << "the reason shows under it";
}

// A run under other rules is written as version 2 with every rule, reads back
// to the same world under the same rules, and continues identically; its
// rules are checked like an experiment's.
TEST(RunFile, OtherRulesAreRecordedReadBackAndChecked) {
    Rules rules = defaultRules();
    rules.network.hidden = {16, 8};
    rules.population.size = 7;
    rules.world.pellets = 13;
    rules.world.width = 400;
    rules.energy.drain = 0.0f;
    rules.breeding.survivors = 3;
    rules.time.generationSeconds = 1.5f;
    const World world = afterSteps(makeWorld(rules, 5), 250);
    ASSERT_GE(world.run.stats.generation, 1);
    const std::string text = formatRun(world);
    EXPECT_EQ(text.rfind("{\"format\":\"zelvane-run\",\"version\":2,\"rules\":{\"world\":{\"width\":400,", 0), 0u)
        << text.substr(0, 100);
    World loaded = makeWorld(1);
    ASSERT_TRUE(parseRun(text, loaded).ok());
    expectSameWorld(loaded, world);
    EXPECT_EQ(formatRun(loaded), text);
    expectSameWorld(afterSteps(loaded, 200), afterSteps(world, 200));

    const auto edited = [&](const std::function<void(Json&)>& change) {
        Json json = Json::parse(text);
        change(json);
        return json.dump();
    };
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"a rule out of range", edited([](Json& j) { j["rules"]["population"]["size"] = 1; }),
         "rules.population.size: 1 is out of range (2 to 10000)"},
        {"rules that do not go together", edited([](Json& j) { j["rules"]["breeding"]["survivors"] = 8; }),
         "rules: breeding.survivors = 8 is out of range: 2 to population.size (7)"},
        {"a rule missing", edited([](Json& j) { j["rules"]["energy"].erase("drain"); }), "rules.energy.drain: missing"},
        {"a rule unknown", edited([](Json& j) { j["rules"]["energy"]["bonus"] = 1; }),
         "rules.energy.bonus: not a field of this program's run files"},
        {"a layer too large", edited([](Json& j) { j["rules"]["network"]["hidden"] = {16, 300}; }),
         "rules.network.hidden[1]: 300 is out of range (1 to 256)"},
        {"animals of another shape", edited([](Json& j) { j["rules"]["network"]["hidden"] = {16, 9}; }),
         "animals[0].network.weights: 208 weights, not 228"},
        {"a version 1 file, which is of the default rules", edited([](Json& j) { j["version"] = 1; }),
         "animals: 7 animals, not 50"},
    };
    for (const Case& c : cases) {
        World target = makeWorld(2);
        const World before = target;
        const RunFileResult result = parseRun(c.text, target);
        EXPECT_EQ(result.error, c.error) << c.what;
        expectSameWorld(target, before);
    }
}
