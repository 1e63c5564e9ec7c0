#include "world/run_file.h"

#include <string>

#include "base/caught_error.h"
#include "base/printable.h"
#include "files/file_io.h"

// The text of a run is made in run_writer.cpp and read in run_reader.cpp;
// here it meets the disk.

namespace {

// The longest texts the writer gives: a float widened to double in its
// shortest form ("-1.1754943508222875e-38", 23 bytes) and an int32, each
// with its separator.
constexpr std::size_t floatText = 26;
constexpr std::size_t integerText = 12;

// The rules a run file's start names, or the default rules when it names
// none (a version 1 file) or none that can be read: the rules come straight
// after the version and hold only numbers and lists of numbers.
Rules rulesOfStart(std::string_view start) {
    const std::size_t key = start.find("\"rules\"");
    const std::size_t open = key == std::string_view::npos ? key : start.find('{', key);
    if (open == std::string_view::npos) return defaultRules();
    int depth = 0;
    for (std::size_t i = open; i < start.size(); ++i) {
        if (start[i] == '{') ++depth;
        if (start[i] == '}' && --depth == 0) return rulesOfRunText(start.substr(open, i + 1 - open));
    }
    return defaultRules();
}

}  // namespace

std::size_t runFileBound(const Rules& rules, std::size_t generations) {
    const std::size_t connections = static_cast<std::size_t>(connectionCountOf(networkLayerSizes(rules)));
    // Colour, outputs and weights, and the names around them.
    const std::size_t network = 128 + (4 + outputCount + connections) * floatText;
    const std::size_t animal = network + 512 + 20 * floatText;
    const std::size_t pellet = 384 + 16 * floatText;
    const std::size_t fixed = 16384 + 2 * network + static_cast<std::size_t>(rules.population.size) * animal +
                              static_cast<std::size_t>(rules.world.pellets) * pellet;
    return fixed + generations * (3 + integerText + 2 * floatText);
}

RunFileResult checkedRunText(const World& world, std::string& text) {
    try {
        text = formatRun(world);
        const std::size_t bound = runFileBound(world.run.rules, world.run.stats.history.size());
        if (text.size() > bound)
            return {"internal error: the run's text takes " + std::to_string(text.size()) + " bytes, more than the " +
                    std::to_string(bound) + " its rules and history allow"};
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
    // The file's start names its rules, which bound the rest.
    const FileText start = readFileStart(path, runFileStartBytes);
    if (!start.ok()) return {start.error};
    const FileText file = readSmallFile(path, runFileBound(rulesOfStart(start.text), maxRunGenerations));
    if (!file.ok()) return {file.error};
    RunFileResult result = parseRun(file.text, world);
    if (!result.ok()) result.error = printable(path) + ": " + result.error;
    return result;
}
