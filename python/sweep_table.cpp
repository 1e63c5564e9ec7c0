/*
 * Runs many worlds, one for each pair of a rule combination and a seed, and returns their log rows
 * as numpy columns. sweepColumns first turns the Python arguments into plain C++ values, then
 * gives up the GIL and lets runSweep write the rows as text into a stream in memory. With the GIL
 * back, columnsOf parses that text. The order matters: Python objects may be touched only before
 * the GIL is released or after it is taken back.
 */
#include "sweep_table.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include "generation_log.h"
#include "python_values.h"
#include "rule_grid.h"
#include "seed_list.h"
#include "seed_run.h"
#include "sweep.h"
#include "base/worker_team.h"
#include "world/scenario.h"

namespace py = pybind11;

namespace {


// Accepts a seed-list text, one int, or an iterable of whole numbers. The text must be tested
// first, since a str can be iterated too and would be taken apart into characters.
std::vector<uint64_t> seedsOf(py::handle seeds) {
    if (py::isinstance<py::str>(seeds)) {
        const SeedList list = parseSeedList(seeds.cast<std::string>());
        if (!list.ok()) throw py::value_error("seeds: " + list.error);
        return list.seeds;
    }
    if (py::isinstance<py::int_>(seeds)) return {seeds.cast<uint64_t>()};
    std::vector<uint64_t> list;
    for (py::handle seed : seeds) {
        // __index__ is what Python's and numpy's integers offer and floats lack, so 3 passes,
        // while 3.0 raises an error instead of being rounded.
        const py::int_ whole(py::reinterpret_borrow<py::object>(seed.attr("__index__")()));
        if (whole < py::int_(0)) throw py::value_error("seeds: whole numbers from 0");
        list.push_back(whole.cast<uint64_t>());
    }
    // The caller divides by the number of seeds, so an empty list must not get through.
    if (list.empty()) throw py::value_error("seeds: at least one");
    if (list.size() > maxSweepSeeds) throw py::value_error("seeds: at most 1000000");
    return list;
}

// A stream of text written in memory.
struct MemoryFile {
    // open_memstream keeps the addresses of text and size and fills them in when the stream is
    // flushed or closed, so the object must stay where it is while the stream is open. The buffer
    // comes from malloc and belongs to this struct, hence the free() in the destructor.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = nullptr;
    MemoryFile() {
        file = open_memstream(&text, &size);
        if (file == nullptr) throw std::bad_alloc();
    }
    ~MemoryFile() {
        if (file != nullptr) std::fclose(file);
        std::free(text);
    }
    // Closing comes before reading, because text and size are only up to date after it. The null
    // pointer keeps the destructor from closing the stream a second time. To be called once.
    std::string close() {
        std::fclose(file);
        file = nullptr;
        return std::string(text, size);
    }
};

// Empty fields are kept, so positions stay in line with the header: "4,,7" gives "4", "" and "7",
// and an empty text gives one empty field.
std::vector<std::string> splitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

bool isWholeColumn(const std::string& name) {
    return name == "seed" || name == "generation" || name == "steps" || name == "alive";
}

// The log's rows, each led by its combination, as columns: whole numbers as
// int64 (the seed as uint64), the rest float32 (read back exactly: they are
// written with 9 significant digits).
py::dict columnsOf(const std::string& rows) {
    std::vector<std::string> names = splitFields(generationLogHeader);
    // The combination's number was put in front of each row by sweepColumns, so its name has to
    // lead the header's names here as well.
    names.insert(names.begin(), "combination");
    std::vector<std::vector<std::string>> table(names.size());
    std::size_t start = 0;
    while (start < rows.size()) {
        const std::size_t end = rows.find('\n', start);
        const std::vector<std::string> fields = splitFields(rows.substr(start, end - start));
        // Fields are matched to columns by position alone; a row with one field too many or too
        // few would shift values into the wrong column, or out of the table.
        if (fields.size() != names.size()) throw std::runtime_error("a log row of another width: " + rows.substr(start, end - start));
        for (std::size_t k = 0; k < fields.size(); ++k) table[k].push_back(fields[k]);
        start = end + 1;
    }
    py::dict columns;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::vector<std::string>& texts = table[k];
        const std::size_t n = texts.size();
        const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(n)};
        // A seed may use all 64 bits: one of 2^63 or more does not fit in an int64.
        if (names[k] == "seed") {
            py::array_t<uint64_t> column(shape);
            for (std::size_t i = 0; i < n; ++i) column.mutable_data()[i] = std::strtoull(texts[i].c_str(), nullptr, 10);
            columns[names[k].c_str()] = column;
        } else if (names[k] == "combination" || isWholeColumn(names[k])) {
            py::array_t<int64_t> column(shape);
            for (std::size_t i = 0; i < n; ++i) column.mutable_data()[i] = std::strtoll(texts[i].c_str(), nullptr, 10);
            columns[names[k].c_str()] = column;
        } else {
            py::array_t<float> column(shape);
            for (std::size_t i = 0; i < n; ++i) column.mutable_data()[i] = std::strtof(texts[i].c_str(), nullptr);
            columns[names[k].c_str()] = column;
        }
    }
    return columns;
}

}  // namespace

py::dict sweepColumns(py::handle seedsGiven, long long generations, py::handle vary, py::handle rulesGiven,
                      py::handle experiment, bool momentum, bool keepSpeed, long long jobsGiven,
                      long long threads) {
    const std::vector<uint64_t> seeds = seedsOf(seedsGiven);
    if (generations < 1) throw py::value_error("generations: at least 1");
    if (jobsGiven < 0) throw py::value_error("jobs: 0 (every CPU) or more");
    if (threads < 1 || threads > 256) throw py::value_error("threads: 1 to 256, not " + std::to_string(threads));
    const Rules rules = rulesFromPython(experiment, rulesGiven);

    // Each varied rule as the trainer's --vary KEY=V1,V2,... takes it.
    RuleGrid grid;
    std::string error;
    if (!vary.is_none()) {
        if (!py::isinstance<py::dict>(vary)) throw py::value_error("vary: a dict of rule names to lists of values");
        for (const auto item : vary.cast<py::dict>()) {
            if (!py::isinstance<py::str>(item.first)) throw py::value_error("vary: each name a str, such as \"energy.drain\"");
            const std::string key = item.first.cast<std::string>();
            // A str is iterable, so it is refused by name; otherwise "0.1" would be read as the
            // three values "0", "." and "1".
            if (py::isinstance<py::str>(item.second) || !py::isinstance<py::iterable>(item.second))
                throw py::value_error("vary: " + key + ": a list of values");
            // The dict item "energy.drain": [0.1, 0.2] becomes energy.drain=0.1,0.2.
            std::string argument = key + "=";
            bool first = true;
            for (py::handle value : item.second) {
                if (!first) argument += ",";
                first = false;
                argument += tomlValueText(key, value);
            }
            if (!addVariedRule(argument, rules, grid, error)) throw py::value_error(error);
        }
    }
    const std::size_t combinations = grid.combinations();
    // Dividing avoids the overflow that combinations * seeds.size() could have. With 3 seeds and a
    // limit of 1000000 the quotient is 333333: that many combinations make 999999 runs and pass,
    // one more makes 1000002 and is refused.
    if (combinations > maxSweepSeeds / seeds.size())
        throw py::value_error("vary: too many runs; a sweep runs at most 1000000 (combinations times seeds)");
    // Every combination starts as a copy of the base rules, and without varied rules it stays one,
    // as the loop is then skipped. Working the rules out here lets a bad combination raise
    // ValueError before any world runs.
    std::vector<Rules> combinationRules(combinations, rules);
    for (std::size_t c = 0; c < combinations && !grid.rules.empty(); ++c) {
        if (!rulesOfCombination(rules, grid, c, combinationRules[c], error)) throw py::value_error(error);
    }

    TrainSettings settings;
    settings.generations = generations;
    settings.momentum = momentum;
    settings.keepSpeed = keepSpeed;
    const SteeringMode mode = momentum ? SteeringMode::Momentum : SteeringMode::Kinematic;
    // As the trainer shares the CPUs: with jobs=0, as many runs at once as
    // leave each its `threads`.
    const unsigned jobs = shareCpus(static_cast<unsigned>(usableCpus()), true, static_cast<unsigned>(jobsGiven),
                                    static_cast<int32_t>(threads))
                              .jobs;
    // Shared by the waiting thread, which sets it on Ctrl+C, and by runSweep and the runs, which
    // are handed it to look at.
    std::atomic<int> stop{0};
    bool interrupted = false;
    std::string rows;
    int result = 0;
    {
        py::gil_scoped_release release;
        // Each run is known by its place in the sweep, as in the trainer:
        // each combination with each seed in turn. Every thread builds the
        // world of each run it takes.
        std::vector<uint64_t> places(combinations * seeds.size());
        for (std::size_t r = 0; r < places.size(); ++r) places[r] = r;
        const SeedRunner run = [&](uint64_t place, const GenerationEmitter& emit) {
            // The seed varies fastest. With 2 combinations and 3 seeds, place 4 is combination 4 /
            // 3 = 1 with seed number 4 % 3 = 1, the second of each. A place is unique even where a
            // seed is given twice.
            const std::size_t c = static_cast<std::size_t>(place) / seeds.size();
            const uint64_t seed = seeds[static_cast<std::size_t>(place) % seeds.size()];
            World world = makeWorld(combinationRules[c], seed, mode);
            world.threads = static_cast<int32_t>(threads);
            const std::string combination = std::to_string(c) + ",";
            const GenerationEmitter withCombination = [&](const std::string& line, const std::string& row) {
                return emit(line, combination + row);
            };
            return runSeed(world, seed, settings, true, withCombination, stop);
        };
        // The streams are declared before the runner, which writes to them through output, so they
        // outlive it. The text in lines is not read; it goes when the block ends.
        MemoryFile lines;
        MemoryFile log;
        SweepOutput output;
        output.lines = lines.file;
        output.linesName = "the sweep's lines";
        output.log = log.file;
        output.logName = "the sweep's table";
        output.generations = generations;
        std::future<int> runner = std::async(std::launch::async, [&] { return runSweep(places, jobs, run, output, stop); });
        interrupted = waitLookingForSignals(runner, stop);
        // Needed after Ctrl+C too: the sweep's thread uses this block's variables by reference,
        // and the log may be closed only when runSweep has returned.
        result = runner.get();
        rows = log.close();
    }
    // PyErr_CheckSignals has left KeyboardInterrupt set in this thread, and error_already_set
    // picks it up, which takes the GIL. This test comes before the one on result, so that a sweep
    // cut short reports the interrupt and not a failed status.
    if (interrupted) throw py::error_already_set();
    if (result != 0) throw std::runtime_error("the sweep failed (exit status " + std::to_string(result) + ")");
    return columnsOf(rows);
}
