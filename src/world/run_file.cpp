#include "world/run_file.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/caught_error.h"
#include "base/printable.h"
#include "files/file_io.h"
#include "files/weight_file.h"

namespace {

// Objects keep their fields in the order written, so the file reads in the
// order described in run_file.h.
using Json = nlohmann::ordered_json;

constexpr const char* runFormat = "zelvane-run";
// Version 1 is a run under the default rules, which it does not record;
// version 2 records its rules after the version. A run under the default
// rules is still written as version 1, so that its file stays what it was.
constexpr int64_t defaultRulesVersion = 1;
constexpr int64_t runVersion = 2;


// A run file is at most 5 levels deep (animals[i].network.weights[j]);
// anything much deeper is not one, and is refused before its tree grows so
// deep.
constexpr std::size_t maxDepth = 16;

// The smallest magnitude that no longer narrows to a finite float: halfway
// between FLT_MAX (2^128 - 2^104) and 2^128, where round-to-nearest-even goes
// up to infinity.
constexpr double floatOverflow = 0x1.ffffffp+127;

// The largest bearing atan2 gives in float: pi rounded up to a float.
constexpr float bearingLimit = 3.14159274f;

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

// Long tokens (a 10 MB string, say) are cut when quoted in a message.
std::string shortened(std::string text) {
    constexpr std::size_t limit = 60;
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

// ------------------------------------------------------------------ writing

Json number(float value) { return static_cast<double>(value); }

Json vector2(Vector2 v) { return Json::array({number(v.x), number(v.y)}); }

Json color(Color c) { return Json::array({c.r, c.g, c.b, c.a}); }

Json floats(const std::vector<float>& values) {
    Json array = Json::array();
    for (float value : values) array.push_back(number(value));
    return array;
}

Json network(const Network& network) {
    Json out = Json::object();
    out["color"] = color(network.color);
    out["outputs"] = floats(network.outputs);
    out["weights"] = floats(networkWeights(network));
    return out;
}

Json animal(const Animal& a) {
    Json out = Json::object();
    out["network"] = network(a.network);
    out["position"] = vector2(a.position);
    out["facing"] = vector2(a.facing);
    out["foodDirection"] = vector2(a.foodDirection);
    out["velocity"] = vector2(a.velocity);
    out["heading"] = number(a.heading);
    out["acceleration"] = number(a.acceleration);
    out["speed"] = number(a.speed);
    out["energy"] = number(a.energy);
    out["fitness"] = number(a.fitness);
    out["alive"] = a.alive;
    out["elite"] = a.elite;
    out["foodDistance"] = number(a.foodDistance);
    out["foodBearing"] = number(a.foodBearing);
    return out;
}

Json pellet(const Food& f) {
    Json out = Json::object();
    out["nutrition"] = number(f.nutrition);
    out["position"] = vector2(f.position);
    out["velocity"] = vector2(f.velocity);
    out["eaten"] = f.eaten;
    out["radius"] = number(f.radius);
    out["innerColor"] = color(f.innerColor);
    out["outerColor"] = color(f.outerColor);
    return out;
}

// Every rule, grouped in tables as the experiment file groups them.
Json rules(const Rules& r) {
    Json out = Json::object();
    Rules& values = const_cast<Rules&>(r);  // the accessors only read here
    for (const RuleField& field : ruleFields()) {
        Json& table = out[field.table];
        switch (field.kind) {
            case RuleKind::Integer: table[field.key] = *field.integer(values); break;
            case RuleKind::Decimal: table[field.key] = number(*field.decimal(values)); break;
            case RuleKind::LayerSizes: table[field.key] = *field.sizes(values); break;
        }
    }
    return out;
}

Json stats(const RunStats& s) {
    Json out = Json::object();
    out["generation"] = s.generation;
    out["bestScore"] = number(s.bestScore);
    out["generationBest"] = number(s.generationBest);
    out["animalsAlive"] = s.animalsAlive;
    out["generationTime"] = number(s.generationTime);
    out["elapsed"] = number(s.elapsed);
    out["bestAnimal"] = s.bestAnimal;
    out["currentBest"] = network(s.currentBest);
    out["allTimeBest"] = network(s.allTimeBest);
    return out;
}

// The history as the text of a list of [generation, averageFitness,
// generationBest], written straight out rather than through a tree: it is
// the one list that grows with the run.
std::string historyText(const std::vector<GenerationRecord>& history) {
    std::string text = "[";
    text.reserve(history.size() * 48 + 2);
    for (const GenerationRecord& record : history) {
        if (text.size() > 1) text += ',';
        text += '[';
        text += std::to_string(record.generation);
        text += ',';
        text += number(record.averageFitness).dump();
        text += ',';
        text += number(record.generationBest).dump();
        text += ']';
    }
    return text + "]";
}

const char* modelName(SteeringMode mode) { return mode == SteeringMode::Momentum ? "Momentum" : "Kinematic"; }

// ------------------------------------------------------------------ places

// Where a value sits in the file, for messages: "animals[12].network.weights[431]".
// Each place lives on the stack of the reader that walks into it; the top
// one holds where the reason for a refusal goes.
struct Place {
    const Place* parent = nullptr;
    const char* key = nullptr;  // a field name, or null for an element of an array
    std::size_t index = 0;
    std::string* refusal = nullptr;  // the top place's only

    Place field(const char* name) const { return {this, name, 0}; }
    Place element(std::size_t i) const { return {this, nullptr, i}; }

    std::string text() const {
        std::string out = parent != nullptr ? parent->text() : std::string();
        if (key != nullptr) {
            if (!out.empty()) out += '.';
            out += key;
        } else if (parent != nullptr) {
            out += '[' + std::to_string(index) + ']';
        }
        return out;
    }
};

// Thrown to the top of the reader at the first bad element, once the reason
// is in the top place; whoever catches it finds the reason there.
struct Stop {};

// Refuses the file with `message`, which names its place itself.
[[noreturn]] void stop(const Place& place, const std::string& message) {
    const Place* top = &place;
    while (top->parent != nullptr) top = top->parent;
    *top->refusal = message;
    throw Stop{};
}

[[noreturn]] void refuse(const Place& place, const std::string& what) {
    const std::string where = place.text();
    stop(place, where.empty() ? what : where + ": " + what);
}

// What a value is, for messages.
std::string kind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::binary: return "binary data";
        default: return "a number";
    }
}

// ------------------------------------------------------------------ reading

// The fields of one object, read one by one in the order of the file; a
// missing one is refused when it is asked for, and a field that nothing
// asked for is refused by finish().
class Fields {
public:
    Fields(const Json& object, const Place& place) : object_(object), place_(place) {
        if (!object.is_object()) refuse(place, kind(object) + ", not an object");
    }

    // read(value, place) on the field `name`.
    template <class Read>
    auto operator()(const char* name, Read read) {
        names_.push_back(name);
        const Place place = place_.field(name);
        const auto it = object_.find(name);
        if (it == object_.end()) refuse(place, "missing");
        return read(*it, place);
    }

    void finish() const {
        for (const auto& item : object_.items()) {
            const std::string& key = item.key();
            if (std::none_of(names_.begin(), names_.end(), [&](const char* name) { return key == name; })) {
                const std::string name = shortened(key);
                refuse(place_.field(name.c_str()), "not a field of this program's run files");
            }
        }
    }

private:
    const Json& object_;
    const Place& place_;
    std::vector<const char*> names_;
};

const Json& arrayOf(const Json& value, const Place& place, std::size_t count, const char* things) {
    if (!value.is_array()) refuse(place, kind(value) + ", not an array");
    if (value.size() != count)
        refuse(place, std::to_string(value.size()) + " " + things + ", not " + std::to_string(count));
    return value;
}

float readFloat(const Json& value, const Place& place) {
    if (!value.is_number()) refuse(place, "not a number (" + kind(value) + ")");
    const double number = value.get<double>();
    if (!(std::fabs(number) < floatOverflow)) refuse(place, shortened(value.dump()) + " is beyond the float range");
    return static_cast<float>(number);
}

// A reader of floats from `low` to `high`; `range` says so in words.
auto floatIn(float low, float high, const char* range) {
    return [=](const Json& value, const Place& place) {
        const float number = readFloat(value, place);
        if (!(number >= low && number <= high))
            refuse(place, shortened(value.dump()) + " is out of range (" + range + ")");
        return number;
    };
}

float readNonNegative(const Json& value, const Place& place) {
    return floatIn(0.0f, std::numeric_limits<float>::max(), "0 or more")(value, place);
}

// A whole number from `low` to `high` (high at most INT64_MAX).
int64_t readInteger(const Json& value, const Place& place, int64_t low, int64_t high) {
    if (!value.is_number()) refuse(place, "not a number (" + kind(value) + ")");
    if (value.is_number_float()) refuse(place, shortened(value.dump()) + " is not a whole number");
    // The parser gives every number without a sign as unsigned.
    const bool fits = value.is_number_unsigned()
                          ? value.get<uint64_t>() <= static_cast<uint64_t>(high) && value.get<int64_t>() >= low
                          : value.get<int64_t>() >= low && value.get<int64_t>() <= high;
    if (!fits)
        refuse(place, value.dump() + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    return value.get<int64_t>();
}

auto integerIn(int64_t low, int64_t high) {
    return [=](const Json& value, const Place& place) { return readInteger(value, place, low, high); };
}

bool readBool(const Json& value, const Place& place) {
    if (!value.is_boolean()) refuse(place, kind(value) + ", not true or false");
    return value.get<bool>();
}

// ------------------------------------------------------------------ the tree

// The most values (outside the history) and the longest list a run under
// some rules may hold, with room to spare: the default world's run holds
// some 69 000 values and no list longer than a network's 1248 weights.
struct TreeBounds {
    std::size_t values = 2 * (50 + 2) * 1248;
    std::size_t elements = 4 * 1248;
};

// The bounds of a run under the rules `value` holds (a file's "rules"), or
// the default world's when they are not good rules: the reader refuses
// those in its turn.
TreeBounds boundsOfRules(const Json& value);

// The history as the parser reads it, outside the tree.
struct History {
    std::vector<GenerationRecord> records;  // in file order, each checked
    std::string error;                      // the first bad element's place and what is wrong
};

// Builds the tree of a run file from the json library's parser events, with
// bounds no run file reaches, so that no text makes it allocate much more
// than the text itself:
//  - nesting deeper than maxDepth is refused (the parser keeps its nesting
//    on a heap stack, but a tree that deep would be torn down recursively);
//  - a field named twice in one object is refused (a tree keeps one);
//  - more values than a run file holds, or longer lists, are refused;
//  - the history, the one list that grows with the run, is read straight
//    into its records and never enters the tree; its first bad element is
//    kept for the reader to report in its turn.
// The parser's own errors (not JSON, something after the value) come here too.
class TreeBuilder {
public:
    // Bounded as a run of the default world until the file's rules (which
    // come before anything they bound) are read.
    TreeBuilder(Json& root, History& history) : tree_(root, false), root_(root), history_(history) {}

    const std::string& error() const { return error_; }

    bool null() { return scalar(Json(nullptr), [this] { return tree_.null(); }); }
    bool boolean(bool v) { return scalar(Json(v), [&] { return tree_.boolean(v); }); }
    bool number_integer(Json::number_integer_t v) { return scalar(Json(v), [&] { return tree_.number_integer(v); }); }
    bool number_unsigned(Json::number_unsigned_t v) { return scalar(Json(v), [&] { return tree_.number_unsigned(v); }); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return scalar(Json(v), [&] { return tree_.number_float(v, s); });
    }
    // Strings are told only by their kind, so never copied.
    bool string(Json::string_t& v) { return scalar(Json(Json::value_t::string), [&] { return tree_.string(v); }); }
    bool binary(Json::binary_t& v) { return scalar(Json(Json::value_t::binary), [&] { return tree_.binary(v); }); }

    bool start_object(std::size_t length) {
        if (!open(true)) return false;
        if (historyLevel_ == 0) return tree_.start_object(length);
        return true;
    }
    bool key(Json::string_t& name) {
        Level& level = levels_.back();
        level.key = name;
        // Nothing inside the history is kept, so its names need no check
        // (and no memory: values there are not counted).
        if (historyLevel_ != 0) return true;
        if (!level.keys.insert(name).second) return fail(placeText() + ": named twice");
        return tree_.key(name);
    }
    bool end_object() {
        levels_.pop_back();
        if (historyLevel_ != 0) return true;
        if (!tree_.end_object()) return false;
        if (levels_.size() == 1 && levels_[0].key == "rules") bounds_ = boundsOfRules(root_["rules"]);
        return true;
    }
    bool start_array(std::size_t length) {
        // stats.history: the root's field "stats", that object's field "history".
        const bool history = levels_.size() == 2 && levels_[0].object && levels_[0].key == "stats" &&
                             levels_[1].object && levels_[1].key == "history";
        if (!open(false)) return false;
        if (history) historyLevel_ = levels_.size();
        if (historyLevel_ == 0 || history) return tree_.start_array(length);
        return true;
    }
    bool end_array() {
        const std::size_t level = levels_.size();
        const std::size_t elements = levels_.back().elements;
        levels_.pop_back();
        if (historyLevel_ == 0) return tree_.end_array();
        if (level == historyLevel_) {
            historyLevel_ = 0;
            return tree_.end_array();
        }
        if (level == historyLevel_ + 1 && elements != 3)
            historyError({recordIndex()}, std::to_string(elements) + " numbers, not 3");
        else if (level == historyLevel_ + 1 && history_.error.empty())
            history_.records.push_back(record_);
        return true;
    }

    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& exception) {
        // 406: a number too large even for a double, such as 1e400.
        if (exception.id == 406) {
            begin();
            return fail(placeText() + ": " + shortened(token) + " is beyond the float range");
        }
        // "[json.exception.parse_error.101] parse error at line 1, column 4: ..." without the tag.
        std::string what = exception.what();
        const std::size_t tagEnd = what.find("] ");
        if (tagEnd != std::string::npos) what.erase(0, tagEnd + 2);
        constexpr std::size_t limit = 200;  // the library's message ends with the last token, which can be huge
        if (what.size() > limit) what = what.substr(0, limit) + "...";
        return fail("not JSON: " + what);
    }

private:

    struct Level {
        bool object = false;
        std::size_t elements = 0;  // values begun so far, in an array
        std::string key;           // the field being read, in an object
        std::unordered_set<std::string> keys;
    };

    // A value begins at the current place: counted, and bounded outside the history.
    bool begin() {
        if (levels_.empty()) return true;
        Level& level = levels_.back();
        if (!level.object) ++level.elements;
        if (historyLevel_ != 0) return true;
        if (++values_ > bounds_.values) return fail(placeText() + ": more values than a run file holds");
        if (level.elements > bounds_.elements)
            return fail(placeText() + ": more than " + std::to_string(bounds_.elements) + " elements in a list");
        return true;
    }

    bool open(bool object) {
        if (!begin()) return false;
        if (levels_.size() == maxDepth)
            return fail((levels_.empty() ? std::string("the file") : placeText()) + ": nested more than " +
                        std::to_string(maxDepth) + " levels deep");
        if (historyLevel_ != 0) {
            if (levels_.size() == historyLevel_ && object) historyError({recordIndex()}, "an object, not an array");
            if (levels_.size() == historyLevel_ && !object) record_ = {};
            if (levels_.size() == historyLevel_ + 1)
                historyError({recordIndex(), elementIndex()},
                             std::string("not a number (") + (object ? "an object" : "an array") + ")");
        }
        levels_.emplace_back();
        levels_.back().object = object;
        return true;
    }

    // A value that is not an object or an array; `add` puts it in the tree.
    template <class Add>
    bool scalar(const Json& value, Add add) {
        if (!begin()) return false;
        if (historyLevel_ == 0) return add();
        if (levels_.size() == historyLevel_) {
            historyError({recordIndex()}, kind(value) + ", not an array");
        } else if (levels_.size() == historyLevel_ + 1) {
            historyElement(value);
        }
        return true;
    }

    std::size_t recordIndex() const { return levels_[historyLevel_ - 1].elements - 1; }
    std::size_t elementIndex() const { return levels_[historyLevel_].elements - 1; }

    // Element j of history record i: [generation, averageFitness, generationBest].
    void historyElement(const Json& value) {
        if (!history_.error.empty()) return;
        const std::size_t i = recordIndex();
        const std::size_t j = elementIndex();
        if (j > 2) return;  // counted at the record's end
        checked({i, j}, [&](const Place& place) {
            if (j == 1) record_.averageFitness = readFloat(value, place);
            if (j == 2) record_.generationBest = readFloat(value, place);
            if (j != 0) return;
            const int64_t expected = static_cast<int64_t>(i) + 1;
            const int64_t generation = readInteger(value, place, 1, std::numeric_limits<int32_t>::max());
            if (generation != expected)
                refuse(place, "generation " + std::to_string(generation) + " where " + std::to_string(expected) +
                                  " belongs");
            record_.generation = static_cast<int32_t>(generation);
        });
    }

    void historyError(std::initializer_list<std::size_t> indices, const std::string& what) {
        checked(indices, [&](const Place& place) { refuse(place, what); });
    }

    // Runs check(place of stats.history[indices...]); keeps the first refusal.
    template <class Check>
    void checked(std::initializer_list<std::size_t> indices, Check check) {
        if (!history_.error.empty()) return;
        std::string refusal;
        Place top;
        top.refusal = &refusal;
        const Place stats = top.field("stats");
        const Place history = stats.field("history");
        const std::size_t* index = indices.begin();
        const Place record = history.element(index[0]);
        const Place element = indices.size() > 1 ? record.element(index[1]) : record;
        try {
            check(element);
        } catch (...) {
            if (refusal.empty()) throw;
            history_.error = refusal;
        }
    }

    // The place of the value begun last.
    std::string placeText() const {
        std::string out;
        for (const Level& level : levels_) {
            if (level.object) {
                if (!out.empty()) out += '.';
                out += shortened(level.key);
            } else {
                out += '[' + std::to_string(level.elements == 0 ? 0 : level.elements - 1) + ']';
            }
        }
        return out;
    }

    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> tree_;
    Json& root_;
    History& history_;
    TreeBounds bounds_;
    std::vector<Level> levels_;
    std::size_t values_ = 0;        // outside the history
    std::size_t historyLevel_ = 0;  // levels_.size() with stats.history innermost; 0 outside it
    GenerationRecord record_{};     // the history record being read
    std::string error_;
};

Vector2 readVector2(const Json& value, const Place& place) {
    arrayOf(value, place, 2, "numbers");
    return {readFloat(value[0], place.element(0)), readFloat(value[1], place.element(1))};
}

Color readColor(const Json& value, const Place& place) {
    arrayOf(value, place, 4, "channels");
    uint8_t channels[4];
    for (std::size_t i = 0; i < 4; ++i) channels[i] = static_cast<uint8_t>(readInteger(value[i], place.element(i), 0, 255));
    return {channels[0], channels[1], channels[2], channels[3]};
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
        for (std::size_t i = 0; i < array.size(); ++i) out.push_back(floatIn(-1.0f, 1.0f, "-1 to 1")(array[i], at.element(i)));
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

Animal readAnimal(const Json& value, const Place& place, const std::vector<int32_t>& layerSizes) {
    Fields fields(value, place);
    Animal a;
    a.network = fields("network",
                       [&](const Json& v, const Place& at) { return readNetwork(v, at, false, layerSizes); });
    a.position = fields("position", readVector2);
    a.facing = fields("facing", readVector2);
    a.foodDirection = fields("foodDirection", readVector2);
    a.velocity = fields("velocity", readVector2);
    a.heading = fields("heading", readFloat);
    a.acceleration = fields("acceleration", readFloat);
    a.speed = fields("speed", readFloat);
    a.energy = fields("energy", readFloat);
    a.fitness = fields("fitness", readFloat);
    a.alive = fields("alive", readBool);
    a.elite = fields("elite", readBool);
    a.foodDistance = fields("foodDistance", readNonNegative);
    a.foodBearing = fields("foodBearing", floatIn(-bearingLimit, bearingLimit, "-pi to pi"));
    fields.finish();
    return a;
}

Food readPellet(const Json& value, const Place& place) {
    Fields fields(value, place);
    Food f;
    f.nutrition = fields("nutrition", readFloat);
    f.position = fields("position", readVector2);
    f.velocity = fields("velocity", readVector2);
    f.eaten = fields("eaten", readBool);
    f.radius = fields("radius", readNonNegative);
    f.innerColor = fields("innerColor", readColor);
    f.outerColor = fields("outerColor", readColor);
    fields.finish();
    return f;
}

// The statistics, checked against the animals already read; the history
// comes from the tree builder.
void readStats(const Json& value, const Place& place, World& world, History& history) {
    Fields fields(value, place);
    RunStats& s = world.stats;
    const Rules& rules = world.rules;
    const std::vector<int32_t> layerSizes = networkLayerSizes(rules);
    const auto readStoredNetwork = [&](const Json& v, const Place& at) { return readNetwork(v, at, true, layerSizes); };
    s.generation = static_cast<int32_t>(fields("generation", integerIn(0, std::numeric_limits<int32_t>::max())));
    s.bestScore = fields("bestScore", readFloat);
    s.generationBest = fields("generationBest", readFloat);
    const auto alive = std::count_if(world.animals.begin(), world.animals.end(), [](const Animal& a) { return a.alive; });
    s.animalsAlive = static_cast<int32_t>(fields("animalsAlive", [&](const Json& v, const Place& at) {
        const int64_t count = readInteger(v, at, 0, rules.population.size);
        if (count != alive) refuse(at, std::to_string(count) + ", but " + std::to_string(alive) + " animals are alive");
        return count;
    }));
    // A generation that reaches its length (60 seconds by default) ends in that step.
    const float length = rules.time.generationSeconds;
    s.generationTime = fields("generationTime", [&](const Json& v, const Place& at) {
        const float time = readFloat(v, at);
        if (!(time >= 0.0f && time < length))
            refuse(at, shortened(v.dump()) + " is out of range (0 to below " + Json(static_cast<double>(length)).dump() +
                           ")");
        return time;
    });
    s.elapsed = fields("elapsed", readNonNegative);
    s.bestAnimal = static_cast<std::size_t>(fields("bestAnimal", integerIn(0, rules.population.size - 1)));
    s.currentBest = fields("currentBest", readStoredNetwork);
    s.allTimeBest = fields("allTimeBest", readStoredNetwork);
    // One record per ended generation, counting 1, 2, 3, ...
    fields("history", [&](const Json& v, const Place& at) {
        if (!v.is_array()) refuse(at, kind(v) + ", not an array");
        if (!history.error.empty()) stop(at, history.error);
        if (history.records.size() != static_cast<std::size_t>(s.generation))
            refuse(at, std::to_string(history.records.size()) + " records, but generation is " +
                           std::to_string(s.generation));
        s.history = std::move(history.records);
        return 0;
    });
    fields.finish();
}

std::vector<Animal> readAnimals(const Json& value, const Place& place, const Rules& rules) {
    arrayOf(value, place, static_cast<std::size_t>(rules.population.size), "animals");
    const std::vector<int32_t> layerSizes = networkLayerSizes(rules);
    std::vector<Animal> animals;
    animals.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) animals.push_back(readAnimal(value[i], place.element(i), layerSizes));
    return animals;
}

std::vector<Food> readFood(const Json& value, const Place& place, const Rules& rules) {
    arrayOf(value, place, static_cast<std::size_t>(rules.world.pellets), "pellets");
    std::vector<Food> food;
    food.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) food.push_back(readPellet(value[i], place.element(i)));
    // The last pellet eaten brings all back at once, so some pellet is always left.
    if (std::all_of(food.begin(), food.end(), [](const Food& f) { return f.eaten; }))
        refuse(place, "every pellet is eaten, which never happens between two steps");
    return food;
}

SteeringMode readModel(const Json& value, const Place& place) {
    if (value == "Kinematic") return SteeringMode::Kinematic;
    if (value == "Momentum") return SteeringMode::Momentum;
    refuse(place, shortened(value.dump()) + ", not \"Kinematic\" or \"Momentum\"");
}

uint64_t readSeed(const Json& value, const Place& place) {
    if (value.is_number_unsigned()) return value.get<uint64_t>();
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

TreeBounds boundsOfRules(const Json& value) {
    std::string refusal;
    Place top;
    top.refusal = &refusal;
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

// The whole run into `world`, which starts fresh; the reason for a refusal
// goes to `refusal`.
void readRun(const Json& root, History& history, World& world, std::string& refusal) {
    Place top;
    top.refusal = &refusal;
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
    world.rules = version == defaultRulesVersion ? defaultRules() : fields("rules", readRules);
    const Rules& rules = world.rules;
    world.seed = fields("seed", readSeed);
    world.controls.steeringMode = fields("model", readModel);
    world.controls.fastMode = fields("fastMode", readBool);
    world.controls.stepsPerFrame =
        world.controls.fastMode ? rules.time.stepsPerSecond * rules.time.fastFactor : 1;
    world.rng.state = fields("generator", readGenerator);
    world.generationSteps =
        static_cast<int32_t>(fields("generationSteps", integerIn(0, generationLength(rules) - 1)));
    world.animals = fields("animals", [&](const Json& v, const Place& at) { return readAnimals(v, at, rules); });
    world.food = fields("food", [&](const Json& v, const Place& at) { return readFood(v, at, rules); });
    fields("stats", [&](const Json& v, const Place& at) {
        readStats(v, at, world, history);
        return 0;
    });
    fields.finish();
}

// Whether `text` is a weight file (of any length), to say so when it is
// given as a run.
bool isWeightFile(std::string_view text) { return parseWeights(text, 0).ok(); }

RunFileResult parse(std::string_view text, World& world) {
    if (text.empty()) return {"empty file"};
    Json root;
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

std::string formatRun(const World& world) {
    Json root = Json::object();
    root["format"] = runFormat;
    const bool defaults = world.rules == defaultRules();
    root["version"] = defaults ? defaultRulesVersion : runVersion;
    if (!defaults) root["rules"] = rules(world.rules);
    root["seed"] = world.seed;
    root["model"] = modelName(world.controls.steeringMode);
    root["fastMode"] = world.controls.fastMode;
    root["generator"] = Json::array({world.rng.state[0], world.rng.state[1], world.rng.state[2], world.rng.state[3]});
    root["generationSteps"] = world.generationSteps;
    Json animals = Json::array();
    for (const Animal& a : world.animals) animals.push_back(animal(a));
    root["animals"] = std::move(animals);
    Json food = Json::array();
    for (const Food& f : world.food) food.push_back(pellet(f));
    root["food"] = std::move(food);
    root["stats"] = stats(world.stats);
    // The history is the last field of the statistics, the last field of the
    // file: it goes before the two closing braces.
    std::string text = root.dump();
    assert(text.size() >= 2 && text.compare(text.size() - 2, 2, "}}") == 0);
    text.insert(text.size() - 2, ",\"history\":" + historyText(world.stats.history));
    return text + "\n";
}

RunFileResult parseRun(std::string_view text, World& world) {
    // Nothing in reading should throw but a lack of memory.
    try {
        RunFileResult result = parse(text, world);
        // A field's name or a value may hold any bytes.
        if (!result.ok()) result.error = printable(result.error);
        return result;
    } catch (...) {
        return {caughtError("not enough memory to read it")};
    }
}

RunFileResult checkedRunText(const World& world, std::string& text) {
    try {
        text = formatRun(world);
        if (text.size() > runFileLimit)
            return {"the run needs " + std::to_string(text.size()) + " bytes, more than the " +
                    std::to_string(runFileLimit) + " a run file may hold"};
        World check;
        const RunFileResult readBack = parseRun(text, check);
        if (!readBack.ok()) return {"the run would not read back: " + readBack.error};
        return {};
    } catch (...) {
        return {caughtError("not enough memory")};
    }
}

RunFileResult saveRun(const std::string& path, const World& world) {
    std::string text;
    const RunFileResult checked = checkedRunText(world, text);
    if (!checked.ok()) return {printable(path) + ": cannot save: " + checked.error};
    return {writeFileAtomically(path, text).error};
}

RunFileResult loadRun(const std::string& path, World& world) {
    const FileText file = readSmallFile(path, runFileLimit);
    if (!file.ok()) return {file.error};
    RunFileResult result = parseRun(file.text, world);
    if (!result.ok()) result.error = printable(path) + ": " + result.error;
    return result;
}
