// Reading a run file: the tree of its text (run_tree.h), then every record
// through its list of fields (run_records.h), each field checked as its list
// says.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/caught_error.h"
#include "base/printable.h"
#include "files/weight_file.h"
#include "world/run_file.h"
#include "world/run_records.h"
#include "world/run_tree.h"

namespace run_reading {

namespace {

// Update steps of a full generation: the step whose generation time
// reaches the rules' length ends it (the time adds up in single precision,
// as the step adds it).
int64_t generationLength(const Rules& rules) {
    const float step = rules.stepSeconds();
    float time = 0.0f;
    int64_t steps = 0;
    do {
        time = step + time;
        ++steps;
    } while (time < rules.time.generationSeconds);
    return steps;
}

// How far and how fast the rules let things move, which bounds what a run
// file may hold. Animals and pellets are placed in 0..width x 0..height at
// the start of every generation, and a generation lasts at most
// generationLength steps of stepSeconds. In one step
//  - an animal moves by stepSeconds times its Kinematic speed or, under
//    Momentum, its velocity. The speed grows only while below speed_limit,
//    by stepSeconds * acceleration at a time, and falls below 0 by at most
//    stepSeconds * (acceleration + slow_down) before it is set to 0 again;
//    each component of the velocity is at most velocity_cap after the cap.
//  - a pellet moves by stepSeconds times its velocity, each component drawn
//    in -pellet_drift..pellet_drift and never changed.
// So a coordinate lies within the world widened on each side by the
// generation's length in seconds times the fastest of these. Every step
// rounds a position to a float, an error of at most 2^-24 of its size, and a
// generation has fewer than 2^22 steps (3600 seconds at 1000 steps a second):
// together at most a quarter more. The bounds are twice the exact ones,
// which covers the rounding with room to spare and is still far inside the
// float range.
struct MotionBounds {
    double animalSpeed;     // |speed|
    double animalVelocity;  // |velocity.x|, |velocity.y|
    double animalX, animalY;  // |position.x|, |position.y| of an animal
    double pelletX, pelletY;  // of a pellet
};

MotionBounds motionBounds(const Rules& rules) {
    const double step = rules.stepSeconds();
    const Rules::Locomotion& move = rules.locomotion;
    const double seconds = static_cast<double>(generationLength(rules)) * step;
    const double speed =
        static_cast<double>(move.speedLimit) + step * (static_cast<double>(move.acceleration) + move.slowDown);
    const double animalReach = seconds * std::max(speed, static_cast<double>(move.velocityCap));
    const double pelletReach = seconds * rules.world.pelletDrift;
    const double width = rules.world.width;
    const double height = rules.world.height;
    return {2 * speed, 2 * static_cast<double>(move.velocityCap), 2 * (width + animalReach), 2 * (height + animalReach),
            2 * (width + pelletReach), 2 * (height + pelletReach)};
}

// A float from -bound to bound, refused with `why` naming the bound.
float readWithin(const Json& value, const Place& place, double bound, const char* why) {
    const float number = readFloat(value, place);
    if (!(std::fabs(static_cast<double>(number)) <= bound))
        refuse(place, shortened(value.dump()) + " is out of range (-" + Json(bound).dump() + " to " + Json(bound).dump() +
                          ": " + why + ")");
    return number;
}

// An animal's network has all its weights, in the layer sizes of the run's
// rules; a stored one may have none (the empty network, before anything
// scored).
Network readNetwork(const Json& value, const Place& place, bool mayBeEmpty, const std::vector<int32_t>& layerSizes) {
    Fields fields(value, place);
    const Color color = fields("color", readColor);
    std::vector<float> outputs = fields("outputs", [](const Json& array, const Place& at) {
        arrayOf(array, at, outputCount, "outputs");
        std::vector<float> out;
        for (std::size_t i = 0; i < array.size(); ++i) out.push_back(readFloatIn(array[i], at.element(i), -1.0f, 1.0f, "-1 to 1"));
        return out;
    });
    const std::vector<float> weights = fields("weights", [&](const Json& array, const Place& at) {
        if (!array.is_array()) refuse(at, kind(array) + ", not an array");
        const std::size_t full = static_cast<std::size_t>(connectionCountOf(layerSizes));
        if (array.size() != full && !(mayBeEmpty && array.empty()))
            refuse(at, std::to_string(array.size()) + " weights, not " + (mayBeEmpty ? "0 or " : "") +
                           std::to_string(full));
        std::vector<float> out;
        out.reserve(array.size());
        for (std::size_t i = 0; i < array.size(); ++i) out.push_back(readFloat(array[i], at.element(i)));
        return out;
    });
    fields.finish();

    Network network = weights.empty() ? Network() : networkWithWeights(color, weights, layerSizes);
    network.color = color;
    network.outputs = std::move(outputs);
    return network;
}

SteeringMode readModel(const Json& value, const Place& place) {
    if (value == "Kinematic") return SteeringMode::Kinematic;
    if (value == "Momentum") return SteeringMode::Momentum;
    refuse(place, shortened(value.dump()) + ", not \"Kinematic\" or \"Momentum\"");
}

// What the checks that depend on the run look at: what was read before
// them (the rules, the animals, the statistics so far) and the history the
// tree builder read.
struct RunSoFar {
    const World& world;
    std::vector<int32_t> layerSizes;  // of every network under the rules
    History& history;
    MotionBounds motion;  // under the rules
};

// Reads the fields of one record from its object, each as its list checks it.
class RecordReader {
public:
    RecordReader(Fields& fields, const RunSoFar& run) : fields_(fields), run_(run) {}

    template <class Check, class T>
    void operator()(const char* key, Check check, T& member) {
        fields_(key, [&](const Json& value, const Place& place) {
            read(value, place, check, member);
            return 0;
        });
    }
    template <class T>
    void operator()(const char*, field_check::Derived, T&) {}
    template <class T>
    void operator()(const char*, field_check::NotKept, T&) {}

private:
    using AnyValue = field_check::AnyValue;

    void read(const Json& v, const Place& at, AnyValue, float& member) { member = readFloat(v, at); }
    void read(const Json& v, const Place& at, AnyValue, bool& member) { member = readBool(v, at); }
    void read(const Json& v, const Place& at, AnyValue, Vector2& member) { member = readVector2(v, at); }
    void read(const Json& v, const Place& at, AnyValue, Color& member) { member = readColor(v, at); }
    void read(const Json& v, const Place& at, AnyValue, SteeringMode& member) { member = readModel(v, at); }
    void read(const Json& v, const Place& at, field_check::FloatRange range, float& member) {
        member = readFloatIn(v, at, range.low, range.high, range.words);
    }
    void read(const Json& v, const Place& at, field_check::AnimalPosition, Vector2& member) {
        member = within(v, at, run_.motion.animalX, run_.motion.animalY, "the world and an animal's reach in a generation");
    }
    void read(const Json& v, const Place& at, field_check::PelletPosition, Vector2& member) {
        member = within(v, at, run_.motion.pelletX, run_.motion.pelletY, "the world and a pellet's drift in a generation");
    }
    void read(const Json& v, const Place& at, field_check::AnimalVelocity, Vector2& member) {
        const double cap = run_.motion.animalVelocity;
        member = within(v, at, cap, cap, "the rules' velocity cap");
    }
    void read(const Json& v, const Place& at, field_check::PelletVelocity, Vector2& member) {
        const double drift = run_.world.run.rules.world.pelletDrift;
        member = within(v, at, drift, drift, "the rules' pellet drift");
    }
    void read(const Json& v, const Place& at, field_check::AnimalSpeed, float& member) {
        member = readWithin(v, at, run_.motion.animalSpeed, "the speeds the rules give");
    }
    void read(const Json& v, const Place& at, field_check::RulesAcceleration, float& member) {
        const float rule = run_.world.run.rules.locomotion.acceleration;
        member = readFloat(v, at);
        if (member != rule)
            refuse(at, shortened(v.dump()) + ", but every animal takes the rules' acceleration, " +
                           Json(static_cast<double>(rule)).dump());
    }
    void read(const Json& v, const Place& at, field_check::NetworkOfRun network, Network& member) {
        member = readNetwork(v, at, network.mayBeEmpty, run_.layerSizes);
    }
    void read(const Json& v, const Place& at, field_check::Count, int32_t& member) {
        member = static_cast<int32_t>(readInteger(v, at, 0, std::numeric_limits<int32_t>::max()));
    }
    void read(const Json& v, const Place& at, field_check::LivingCount, int32_t& member) {
        const std::vector<Animal>& animals = run_.world.run.animals;
        const auto alive = std::count_if(animals.begin(), animals.end(), [](const Animal& a) { return a.alive; });
        const int64_t count = readInteger(v, at, 0, run_.world.run.rules.population.size);
        if (count != alive) refuse(at, std::to_string(count) + ", but " + std::to_string(alive) + " animals are alive");
        member = static_cast<int32_t>(count);
    }
    // A generation that reaches its length (60 seconds by default) ends in that step.
    void read(const Json& v, const Place& at, field_check::WithinGeneration, float& member) {
        const float length = run_.world.run.rules.time.generationSeconds;
        const float time = readFloat(v, at);
        if (!(time >= 0.0f && time < length))
            refuse(at, shortened(v.dump()) + " is out of range (0 to below " + Json(static_cast<double>(length)).dump() +
                           ")");
        member = time;
    }
    void read(const Json& v, const Place& at, field_check::AnimalIndex, std::size_t& member) {
        member = static_cast<std::size_t>(readInteger(v, at, 0, run_.world.run.rules.population.size - 1));
    }
    // The records come from the tree builder, checked; here they are counted
    // against the generation read before them.
    void read(const Json& v, const Place& at, field_check::Records, std::vector<GenerationRecord>& member) {
        History& history = run_.history;
        if (!v.is_array()) refuse(at, kind(v) + ", not an array");
        if (!history.error.empty()) stop(at, history.error);
        if (history.records.size() != static_cast<std::size_t>(run_.world.run.stats.generation))
            refuse(at, std::to_string(history.records.size()) + " records, but generation is " +
                           std::to_string(run_.world.run.stats.generation));
        member = std::move(history.records);
    }

    static Vector2 within(const Json& v, const Place& at, double boundX, double boundY, const char* why) {
        arrayOf(v, at, 2, "numbers");
        return {readWithin(v[0], at.element(0), boundX, why), readWithin(v[1], at.element(1), boundY, why)};
    }

    Fields& fields_;
    const RunSoFar& run_;
};

// One record from its object, through its list of fields.
template <class Record, class List>
void readRecord(const Json& value, const Place& place, List list, const RunSoFar& run, Record& record) {
    Fields fields(value, place);
    list(RecordReader(fields, run), record);
    fields.finish();
}

// A list of exactly `count` records, called `things` in a refusal.
template <class Record, class List>
std::vector<Record> readRecords(const Json& value, const Place& place, std::size_t count, const char* things,
                                List list, const RunSoFar& run) {
    arrayOf(value, place, count, things);
    std::vector<Record> records(count);
    for (std::size_t i = 0; i < count; ++i) readRecord(value[i], place.element(i), list, run, records[i]);
    return records;
}

// The parser gives every whole number without a sign as unsigned; "-0" is
// the one signed spelling of a seed, the whole number 0, which every other
// whole-number field accepts too.
uint64_t readSeed(const Json& value, const Place& place) {
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    if (value.is_number_integer() && value.get<int64_t>() == 0) return 0;
    if (value.is_number_float())
        refuse(place, shortened(value.dump()) + " is written as a decimal, not as a whole number from 0 to 18446744073709551615");
    if (value.is_number()) refuse(place, shortened(value.dump()) + " is not a whole number from 0 to 18446744073709551615");
    refuse(place, "not a number (" + kind(value) + ")");
}

std::array<uint32_t, 4> readGenerator(const Json& value, const Place& place) {
    arrayOf(value, place, 4, "words");
    std::array<uint32_t, 4> state;
    for (std::size_t i = 0; i < 4; ++i) state[i] = static_cast<uint32_t>(readInteger(value[i], place.element(i), 0, UINT32_MAX));
    // The generator's one state that never changes, and so never comes from a seed.
    if (state == std::array<uint32_t, 4>{}) refuse(place, "all four words are 0");
    return state;
}

// The rules of a version 2 file: every rule, each in its range.
Rules readRules(const Json& value, const Place& place) {
    Fields tables(value, place);
    Rules rules = defaultRules();
    const RuleSpan all = ruleFields();
    for (const RuleField* first = all.begin(); first != all.end();) {
        const RuleField* last = first;
        while (last != all.end() && std::string(last->table) == first->table) ++last;
        tables(first->table, [&](const Json& table, const Place& at) {
            Fields keys(table, at);
            for (const RuleField* field = first; field != last; ++field) {
                keys(field->key, [&](const Json& v, const Place& where) {
                    const std::string range = " (" + ruleRangeText(*field, rules) + ")";
                    switch (field->kind) {
                        case RuleKind::Integer:
                            *field->integer(rules) = static_cast<int32_t>(
                                readInteger(v, where, static_cast<int64_t>(field->min), static_cast<int64_t>(field->max)));
                            break;
                        case RuleKind::Decimal:
                            *field->decimal(rules) = readFloat(v, where);
                            break;
                        case RuleKind::LayerSizes: {
                            if (!v.is_array() || v.size() > static_cast<std::size_t>(field->maxCount))
                                refuse(where, shortened(v.dump()) + " is not a list of layer sizes" + range);
                            std::vector<int32_t>& sizes = *field->sizes(rules);
                            sizes.clear();
                            for (std::size_t i = 0; i < v.size(); ++i)
                                sizes.push_back(static_cast<int32_t>(readInteger(
                                    v[i], where.element(i), static_cast<int64_t>(field->min), static_cast<int64_t>(field->max))));
                            break;
                        }
                    }
                    return 0;
                });
            }
            keys.finish();
            return 0;
        });
        first = last;
    }
    tables.finish();
    const std::string problem = rulesProblem(rules);
    if (!problem.empty()) refuse(place, problem);
    return rules;
}

// The top place of a run file's reading: refusals go to `refusal`.
Place topPlace(std::string& refusal) {
    Place top;
    top.refusal = &refusal;
    top.document = "run files";
    return top;
}

// The whole run into `world`, which starts fresh; the reason for a refusal
// goes to `refusal`.
void readRun(const Json& root, History& history, World& world, std::string& refusal) {
    const Place top = topPlace(refusal);
    if (!root.is_object()) refuse(top, "not a run file (" + kind(root) + ", not an object)");
    Fields fields(root, top);
    // Format and version first: a file of another kind or version is named
    // as such, not by its first difference.
    fields("format", [](const Json& v, const Place& at) {
        if (v != runFormat) refuse(at, shortened(v.dump()) + ", not \"" + runFormat + "\"");
        return 0;
    });
    const int64_t version = fields("version", [](const Json& v, const Place& at) {
        if (!v.is_number_integer() || (v.get<int64_t>() != defaultRulesVersion && v.get<int64_t>() != runVersion))
            refuse(at, shortened(v.dump()) + " is not a version this program reads (it reads " +
                           std::to_string(defaultRulesVersion) + " and " + std::to_string(runVersion) + ")");
        return v.get<int64_t>();
    });
    world.run.rules = version == defaultRulesVersion ? defaultRules() : fields("rules", readRules);
    const Rules& rules = world.run.rules;
    const RunSoFar run = {world, networkLayerSizes(rules), history, motionBounds(rules)};
    world.run.seed = fields("seed", readSeed);
    controlsFields(RecordReader(fields, run), world.run.controls);
    world.run.controls.stepsPerFrame =
        world.run.controls.fastMode ? rules.time.stepsPerSecond * rules.time.fastFactor : 1;
    world.run.rng.state = fields("generator", readGenerator);
    world.run.generationSteps =
        static_cast<int32_t>(fields("generationSteps", integerIn(0, generationLength(rules) - 1)));
    world.run.animals = fields("animals", [&](const Json& v, const Place& at) {
        return readRecords<Animal>(v, at, static_cast<std::size_t>(rules.population.size), "animals", animalFields, run);
    });
    world.run.food = fields("food", [&](const Json& v, const Place& at) {
        std::vector<Food> food =
            readRecords<Food>(v, at, static_cast<std::size_t>(rules.world.pellets), "pellets", pelletFields, run);
        // The last pellet eaten brings all back at once, so some pellet is always left.
        if (std::all_of(food.begin(), food.end(), [](const Food& f) { return f.eaten; }))
            refuse(at, "every pellet is eaten, which never happens between two steps");
        return food;
    });
    fields("stats", [&](const Json& v, const Place& at) {
        readRecord(v, at, statsFields, run, world.run.stats);
        return 0;
    });
    fields.finish();
}

// Whether `text` is a weight file (of any length), to say so when it is
// given as a run.
bool isWeightFile(std::string_view text) { return parseWeights(text, 0).ok(); }

RunFileResult parse(std::string_view text, World& world) {
    if (text.empty()) return {"empty file"};
    if (std::string problem = nulByteProblem(text); !problem.empty()) return {std::move(problem)};
    Json root;
    const TreeRelease release{root};
    History history;
    TreeBuilder builder(root, history);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        if (isWeightFile(text)) return {"a weight file, not a run file"};
        return {builder.error().empty() ? "not JSON" : builder.error()};
    }
    if (root.is_array() && isWeightFile(text)) return {"a weight file, not a run file"};

    World loaded;
    loaded.path = world.path;
    loaded.simd = world.simd;
    loaded.vectorBearings = world.vectorBearings;
    loaded.threads = world.threads;
    loaded.parallelFrom = world.parallelFrom;
    std::string refusal;
    try {
        readRun(root, history, loaded, refusal);
    } catch (...) {
        return {refusal.empty() ? caughtError("not enough memory to read it") : refusal};
    }
    world = std::move(loaded);
    return {};
}

}  // namespace

TreeBounds boundsOfRules(const Json& value) {
    std::string refusal;
    const Place top = topPlace(refusal);
    Rules rules;
    try {
        rules = readRules(value, top);
    } catch (...) {
        // Refused rules are refused again, with their reason, when the run
        // is read; anything else goes on up.
        if (refusal.empty()) throw;
        return {};
    }
    // Per animal its network (weights and outputs) and some 30 other values;
    // per pellet some 16; two stored networks. Rules in range keep this far
    // below 2^63.
    const std::size_t connections = static_cast<std::size_t>(connectionCountOf(networkLayerSizes(rules)));
    const std::size_t animals = static_cast<std::size_t>(rules.population.size);
    const std::size_t pellets = static_cast<std::size_t>(rules.world.pellets);
    TreeBounds bounds;
    bounds.values = std::max(bounds.values, 2 * ((animals + 2) * (connections + 30) + pellets * 16));
    bounds.elements = std::max(bounds.elements, 4 * std::max({connections, animals, pellets}));
    return bounds;
}

}  // namespace run_reading

Rules rulesOfRunText(std::string_view text) {
    try {
        run_reading::Json value = run_reading::Json::parse(text.begin(), text.end(), nullptr, false);
        const run_reading::TreeRelease release{value};
        if (value.is_discarded()) return defaultRules();
        std::string refusal;
        return run_reading::readRules(value, run_reading::topPlace(refusal));
    } catch (...) {
        return defaultRules();
    }
}

RunFileResult parseRun(std::string_view text, World& world) {
    // Nothing in reading should throw but a lack of memory.
    try {
        RunFileResult result = run_reading::parse(text, world);
        // A field's name or a value may hold any bytes.
        if (!result.ok()) result.error = printable(result.error);
        return result;
    } catch (...) {
        return {caughtError("not enough memory to read it")};
    }
}
