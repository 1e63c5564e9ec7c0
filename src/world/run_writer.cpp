// Writing a run file: every record through its list of fields
// (run_records.h), in the order of the lists.

#include <cassert>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/weight_file.h"
#include "world/run_file.h"
#include "world/run_records.h"

namespace {

// Objects keep their fields in the order written, so the file reads in the
// order described in run_file.h.
using Json = nlohmann::ordered_json;

Json value(float v) { return static_cast<double>(v); }
Json value(bool v) { return v; }
Json value(int32_t v) { return v; }
Json value(std::size_t v) { return v; }
Json value(Vector2 v) { return Json::array({value(v.x), value(v.y)}); }
Json value(Color c) { return Json::array({c.r, c.g, c.b, c.a}); }
Json value(SteeringMode mode) { return mode == SteeringMode::Momentum ? "Momentum" : "Kinematic"; }

Json value(const std::vector<float>& values) {
    Json array = Json::array();
    for (float v : values) array.push_back(value(v));
    return array;
}

Json value(const Network& network) {
    Json out = Json::object();
    out["color"] = value(network.color);
    out["outputs"] = value(network.outputs);
    out["weights"] = value(networkWeights(network));
    return out;
}

// Writes the fields of one record into `out`, in the order of its list.
struct RecordWriter {
    Json& out;

    template <class Check, class T>
    void operator()(const char* key, Check, const T& member) {
        out[key] = value(member);
    }
    template <class T>
    void operator()(const char*, field_check::Derived, const T&) {}
    template <class T>
    void operator()(const char*, field_check::NotKept, const T&) {}
    // Written by formatRun after the tree: see historyText.
    void operator()(const char*, field_check::Records, const std::vector<GenerationRecord>&) {}
};

template <class Record, class List>
Json object(const Record& record, List list) {
    Json out = Json::object();
    list(RecordWriter{out}, record);
    return out;
}

// Every rule, grouped in tables as the experiment file groups them.
Json rules(const Rules& r) {
    Json out = Json::object();
    for (const RuleField& field : ruleFields()) {
        Json& table = out[field.table];
        switch (field.kind) {
            case RuleKind::Integer: table[field.key] = *field.integer(r); break;
            case RuleKind::Decimal: table[field.key] = value(*field.decimal(r)); break;
            case RuleKind::LayerSizes: table[field.key] = *field.sizes(r); break;
        }
    }
    return out;
}

// Appends one element of a history record.
void append(std::string& text, int32_t v) { text += std::to_string(v); }
void append(std::string& text, float v) { text += value(v).dump(); }

// The history as the text of a list of records, each the list of its
// fields, written straight out rather than through a tree: it is the one
// list that grows with the run.
std::string historyText(const std::vector<GenerationRecord>& history) {
    std::string text = "[";
    text.reserve(history.size() * 48 + 2);
    for (const GenerationRecord& record : history) {
        if (text.size() > 1) text += ',';
        char separator = '[';
        historyRecordFields(
                [&](const char*, auto, auto v) {
                    text += separator;
                    separator = ',';
                    append(text, v);
                },
                record);
        text += ']';
    }
    return text + "]";
}

}  // namespace

std::string formatRun(const World& world) {
    Json root = Json::object();
    root["format"] = runFormat;
    const bool defaults = world.run.rules == defaultRules();
    root["version"] = defaults ? defaultRulesVersion : runVersion;
    if (!defaults) root["rules"] = rules(world.run.rules);
    root["seed"] = world.run.seed;
    controlsFields(RecordWriter{root}, world.run.controls);
    root["generator"] = Json::array({world.run.rng.state[0], world.run.rng.state[1], world.run.rng.state[2], world.run.rng.state[3]});
    root["generationSteps"] = world.run.generationSteps;
    Json animals = Json::array();
    for (const Animal& a : world.run.animals) animals.push_back(object(a, animalFields));
    root["animals"] = std::move(animals);
    Json food = Json::array();
    for (const Food& f : world.run.food) food.push_back(object(f, pelletFields));
    root["food"] = std::move(food);
    root["stats"] = object(world.run.stats, statsFields);
    // The history is the last field of the statistics, the last field of the
    // file: it goes before the two closing braces.
    std::string text = root.dump();
    assert(text.size() >= 2 && text.compare(text.size() - 2, 2, "}}") == 0);
    text.insert(text.size() - 2, ",\"history\":" + historyText(world.run.stats.history));
    return text + "\n";
}
