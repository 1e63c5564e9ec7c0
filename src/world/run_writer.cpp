// Writing a run file: every record through its list of fields
// (run_records.h), in the order of the lists, straight into the text (see
// files/json_text.h): a run's tree would take several times its text's
// memory, and freeing it allocates where a failure cannot be caught.

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "files/json_text.h"
#include "world/run_file.h"
#include "world/run_records.h"

namespace {

// The text of each kind of value a record holds, as the json library writes it.
void put(std::string& text, float v) { appendJsonNumber(text, v); }
void put(std::string& text, bool v) { text += v ? "true" : "false"; }
void put(std::string& text, int32_t v) { text += std::to_string(v); }
void put(std::string& text, int64_t v) { text += std::to_string(v); }
void put(std::string& text, uint32_t v) { text += std::to_string(v); }
void put(std::string& text, uint64_t v) { text += std::to_string(v); }
void put(std::string& text, const char* v) {
    assert(std::strpbrk(v, "\"\\") == nullptr);  // names of this program's own, never escaped
    text += '"';
    text += v;
    text += '"';
}
void put(std::string& text, SteeringMode mode) { put(text, mode == SteeringMode::Momentum ? "Momentum" : "Kinematic"); }

// A list of values, each as put() writes it; read(i) gives the i-th.
template <class Read>
void putList(std::string& text, std::size_t count, Read read) {
    text += '[';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        put(text, read(i));
    }
    text += ']';
}

void put(std::string& text, Vector2 v) {
    const float xy[] = {v.x, v.y};
    putList(text, 2, [&](std::size_t i) { return xy[i]; });
}
void put(std::string& text, Color c) {
    const uint32_t rgba[] = {c.r, c.g, c.b, c.a};
    putList(text, 4, [&](std::size_t i) { return rgba[i]; });
}
void put(std::string& text, const std::vector<float>& values) {
    putList(text, values.size(), [&](std::size_t i) { return values[i]; });
}
void put(std::string& text, const std::vector<int32_t>& values) {
    putList(text, values.size(), [&](std::size_t i) { return values[i]; });
}

// The start of a field in an object: its separator, its name and the colon.
// `first` is the object's first field still to come.
void putKey(std::string& text, bool& first, const char* key) {
    text += first ? '{' : ',';
    first = false;
    put(text, key);
    text += ':';
}

// The weights in connection order, as the weight file lists them.
void put(std::string& text, const Network& network) {
    bool first = true;
    putKey(text, first, "color");
    put(text, network.color);
    putKey(text, first, "outputs");
    put(text, network.outputs);
    putKey(text, first, "weights");
    putList(text, network.connections.size(), [&](std::size_t i) { return network.connections[i].weight; });
    text += '}';
}

// Writes the fields of one record, in the order of its list, as fields of
// the object being written (whose first field is still to come while `first`).
struct RecordWriter {
    std::string& text;
    bool& first;

    template <class Check, class T>
    void operator()(const char* key, Check, const T& member) {
        putKey(text, first, key);
        put(text, member);
    }
    template <class T>
    void operator()(const char*, field_check::Derived, const T&) {}
    template <class T>
    void operator()(const char*, field_check::NotKept, const T&) {}
    // Written by formatRun after the record: see putHistory.
    void operator()(const char*, field_check::Records, const std::vector<GenerationRecord>&) {}
};

// One record as an object of its own.
template <class Record, class List>
void putObject(std::string& text, const Record& record, List list) {
    bool first = true;
    list(RecordWriter{text, first}, record);
    if (first) text += '{';
    text += '}';
}

// Records as an array of objects.
template <class Record, class List>
void putObjects(std::string& text, const std::vector<Record>& records, List list) {
    text += '[';
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) text += ',';
        putObject(text, records[i], list);
    }
    text += ']';
}

// Every rule, grouped in tables as the experiment file groups them: the
// tables in the order they first come in the rules' table, each with its
// rules in that order.
void putRules(std::string& text, const Rules& r) {
    std::vector<std::string> tables;
    for (const RuleField& field : ruleFields())
        if (std::find(tables.begin(), tables.end(), field.table) == tables.end()) tables.emplace_back(field.table);
    bool firstTable = true;
    for (const std::string& table : tables) {
        putKey(text, firstTable, table.c_str());
        bool first = true;
        for (const RuleField& field : ruleFields()) {
            if (table != field.table) continue;
            putKey(text, first, field.key);
            switch (field.kind) {
                case RuleKind::Integer: put(text, *field.integer(r)); break;
                case RuleKind::Decimal: put(text, *field.decimal(r)); break;
                case RuleKind::LayerSizes: put(text, *field.sizes(r)); break;
            }
        }
        if (first) text += '{';
        text += '}';
    }
    if (firstTable) text += '{';
    text += '}';
}

// The history as a list of records, each the list of its fields.
void putHistory(std::string& text, const std::vector<GenerationRecord>& history) {
    text += '[';
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (i > 0) text += ',';
        char separator = '[';
        historyRecordFields(
                [&](const char*, auto, auto v) {
                    text += separator;
                    separator = ',';
                    put(text, v);
                },
                history[i]);
        text += ']';
    }
    text += ']';
}

}  // namespace

std::string formatRun(const World& world) {
    const Run& run = world.run;
    std::string text;
    // Never more, so the text is never moved as it grows.
    text.reserve(runFileBound(run.rules, run.stats.history.size()));
    bool first = true;
    putKey(text, first, "format");
    put(text, runFormat);
    const bool defaults = run.rules == defaultRules();
    putKey(text, first, "version");
    put(text, defaults ? defaultRulesVersion : runVersion);
    if (!defaults) {
        putKey(text, first, "rules");
        putRules(text, run.rules);
    }
    putKey(text, first, "seed");
    put(text, run.seed);
    controlsFields(RecordWriter{text, first}, run.controls);
    putKey(text, first, "generator");
    putList(text, run.rng.state.size(), [&](std::size_t i) { return run.rng.state[i]; });
    putKey(text, first, "generationSteps");
    put(text, run.generationSteps);
    putKey(text, first, "animals");
    putObjects(text, run.animals, animalFields);
    putKey(text, first, "food");
    putObjects(text, run.food, pelletFields);
    // The history is the last field of the statistics, the last field of the
    // file.
    putKey(text, first, "stats");
    bool firstStat = true;
    statsFields(RecordWriter{text, firstStat}, run.stats);
    putKey(text, firstStat, "history");
    putHistory(text, run.stats.history);
    text += "}}\n";
    return text;
}
