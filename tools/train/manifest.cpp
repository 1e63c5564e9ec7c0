/*
 * Turns the facts of a training run into one JSON text, and captures the time, host and vector
 * level the run started with. The text is built afresh from its arguments on each call, so the one
 * written at the start and the one written at the end differ only by the "ended" object when the
 * facts and the start are the same. An exit status becomes the words of that object through
 * endedHow.
 */
#include "manifest.h"

#include <unistd.h>

#include <csignal>
#include <ctime>
#include <nlohmann/json.hpp>

#include "base/simd_level.h"

namespace {

// A rule's value as JSON: what TOML writes for numbers and arrays of
// integers reads as JSON too (1200, 0.1, [32, 32]).
nlohmann::ordered_json ruleJson(const RuleField& field, const Rules& rules) {
    // parse throws on text that is not JSON, so each rule's value text has to be valid JSON as
    // well as TOML.
    return nlohmann::ordered_json::parse(ruleValueText(field, rules));
}

}  // namespace

ManifestStart manifestStartNow() {
    ManifestStart start;
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    char text[64] = "";
    // If the local time cannot be had, the text stays empty and the manifest is still written.
    if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    start.started = text;
    char host[256] = "";
    // The last byte is left out of the size given, so it stays zero and a name cut short is still
    // terminated.
    if (gethostname(host, sizeof host - 1) == 0) start.host = host;
    start.vectorPath = simdLevelName(supportedSimdLevel());
    return start;
}

std::string manifestText(const ManifestFacts& facts, const ManifestStart& start, const ManifestEnd* end) {
    using json = nlohmann::ordered_json;
    json experiment = json::object();
    // Indexing by table creates that table's object at its first rule; the ordered JSON type then
    // keeps tables and keys in the order ruleFields gives them.
    for (const RuleField& field : ruleFields()) experiment[field.table][field.key] = ruleJson(field, facts.rules);
    json varied = json::array();
    for (const VariedRule& rule : facts.grid.rules) varied.push_back({{"key", rule.key}, {"values", rule.values}});

    json manifest = {
        {"version", 1},
        {"program", facts.program},
        {"command", facts.command},
        {"sweep",
         {{"experiment", experiment},
          {"varied", varied},
          {"seeds", facts.seeds},
          {"generations", facts.generations},
          {"model", facts.momentum ? "Momentum" : "Kinematic"},
          {"hold_key", facts.keepSpeed},
          {"runs", facts.runs}}},
        {"jobs", facts.jobs},
        {"threads", facts.threads},
    };
    // The half-open range counted from 0 is written as an inclusive one counted from 1: [4, 8)
    // reads as first_run 5, last_run 8.
    if (facts.sliced)
        manifest["slice"] = {{"index", facts.sliceIndex},
                             {"count", facts.sliceCount},
                             {"first_run", facts.firstRun + 1},
                             {"last_run", facts.endRun}};
    if (!facts.runFiles.empty() || !facts.weightFiles.empty())
        manifest["files"] = {{"runs", facts.runFiles}, {"weights", facts.weightFiles}};
    manifest["started"] = start.started;
    manifest["host"] = start.host;
    manifest["vector_path"] = start.vectorPath;
    if (end != nullptr) {
        // A time that is zero, negative or not a number becomes 0, and both rates are then written
        // as 0 instead of being divided by it.
        const double seconds = end->seconds > 0 ? end->seconds : 0;
        manifest["ended"] = {
            {"how", end->how},
            {"seconds", seconds},
            {"update_steps", end->steps},
            {"animal_steps", end->animalSteps},
            {"update_steps_per_second", seconds > 0 ? static_cast<double>(end->steps) / seconds : 0.0},
            {"animal_steps_per_second", seconds > 0 ? static_cast<double>(end->animalSteps) / seconds : 0.0},
        };
    }
    // Arguments may hold any bytes; bytes that are not UTF-8 are replaced.
    return manifest.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string endedHow(int status) {
    if (status == 0) return "complete";
    // This has to come before the general signal case, which would otherwise take it. Other
    // statuses above 128 give the signal's number, so 130 reads as signal 2.
    if (status == 128 + SIGPIPE) return "stopped: standard output closed";
    if (status > 128) return "stopped by signal " + std::to_string(status - 128);
    return "failed";
}
