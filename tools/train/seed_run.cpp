/*
 * Drives one world through its generations and hands each one's output to a callback, stopping
 * early on a stop flag or when the callback refuses. A snapshot taken at the start and after each
 * accepted generation lets the world go back by one when its last output was not written. The
 * remaining functions name the files of a sweep's runs and make their folder.
 */
#include "seed_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "base/printable.h"
#include "evolution/genome_map.h"

GenerationSummary summarizeGeneration(uint64_t seed, const World& world, bool withComponents) {
    // At least one generation must have ended, since back() on an empty history is undefined.
    const GenerationRecord& record = world.run.stats.history.back();
    GenerationSummary summary;
    summary.seed = seed;
    summary.generation = record.generation;
    summary.steps = world.lastEnd.steps;
    summary.alive = world.lastEnd.animalsAlive;
    summary.averageFitness = record.averageFitness;
    summary.generationBest = record.generationBest;
    summary.bestScore = world.run.stats.bestScore;
    setFitnessPercentiles(summary, world.lastEnd.fitness);
    summary.diversity = world.lastEnd.diversity;
    if (!withComponents) return summary;
    // The components of the weights as they were before breeding, worked out
    // here, after the step, from its record.
    const std::vector<float>& weights = world.lastEnd.weights;
    const std::size_t count = world.run.animals.size();
    // The weights of all animals lie end to end in one array, so its length divided by the number
    // of animals is one network's share, and row i starts at i * perNetwork.
    const std::size_t perNetwork = count == 0 ? 0 : weights.size() / count;
    std::vector<const float*> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) rows.push_back(weights.data() + i * perNetwork);
    const GenomeMap map = genomeMap(rows, perNetwork, populationTeam(world));
    summary.pc1 = static_cast<float>(map.share[0]);
    summary.pc2 = static_cast<float>(map.share[1]);
    return summary;
}

void RunSnapshot::keep(World& world) {
    // The history stays out of the copy: only its length is kept.
    std::vector<GenerationRecord> history;
    // Swapping moves the history out without copying it, so a snapshot does not grow dearer with
    // each generation. It is swapped back right after the copy, which is why the world is not
    // const here.
    history.swap(world.run.stats.history);
    run_ = world.run;
    history.swap(world.run.stats.history);
    historyLength_ = world.run.stats.history.size();
    kept_ = true;
}

bool RunSnapshot::restore(World& world) const {
    if (!kept_) return false;
    std::vector<GenerationRecord> history;
    history.swap(world.run.stats.history);
    // The live history is cut to the kept length and set aside while the run is assigned, because
    // the kept run has an empty one. This relies on the history having only grown since keep.
    history.resize(historyLength_);
    world.run = run_;
    world.run.stats.history.swap(history);
    return true;
}

bool runSeed(World& world, uint64_t seed, const TrainSettings& settings, bool withSeed, const GenerationEmitter& emit,
             const std::atomic<int>& stop, StepCounts* counts, RunSnapshot* snapshot) {
    if (snapshot != nullptr) snapshot->keep(world);
    FrameRequest request;
    request.keepSpeed = settings.keepSpeed;
    std::string line;
    std::string row;
    long long ended = 0;
    long long steps = 0;
    long long animalSteps = 0;
    // Steps are gathered in plain locals and added to the shared atomics once per generation or at
    // a stop; zeroing them keeps a step from being added twice.
    const auto count = [&] {
        if (counts == nullptr) return;
        counts->steps += steps;
        counts->animalSteps += animalSteps;
        steps = animalSteps = 0;
    };
    while (ended < settings.generations) {
        if (stop.load(std::memory_order_relaxed) != 0) {
            // A stop can fall in the middle of a generation, where the networks are not yet
            // settled, so they are settled here before the caller gets the world.
            settleNetworks(world);
            count();
            return false;
        }
        ++steps;
        // Read before the step, so it counts the animals alive going into it.
        animalSteps += world.run.stats.animalsAlive;
        // Nothing reads the networks between generation ends, which settle them.
        if (!advanceStep(world, request, nullptr)) continue;
        count();
        ++ended;
        const GenerationSummary summary = summarizeGeneration(seed, world, settings.logRows);
        line.clear();
        row.clear();
        appendOutputLine(line, summary, withSeed);
        if (settings.logRows) appendLogRow(row, summary);
        // A refusal returns before the snapshot is renewed, so it still holds the run as of the
        // generation before.
        if (!emit(line, row)) return false;
        if (snapshot != nullptr) snapshot->keep(world);
    }
    return true;
}

bool runAsWritten(World& world, const RunSnapshot& snapshot, long long handed, long long written) {
    if (written == handed) return true;
    // Only one earlier state is held: with 8 handed over and 7 written the snapshot is put back,
    // but with 6 written the answer is false and the world is left alone.
    return written + 1 == handed && snapshot.restore(world);
}

bool namesFolder(const std::string& path) { return !path.empty() && path.back() == '/'; }

std::string runFileName(std::size_t combination, uint64_t seed) {
    return (combination > 0 ? std::to_string(combination) + "-" : std::string()) + "seed-" + std::to_string(seed) +
           ".json";
}

std::string makeRunFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    struct stat info {};
    // What is at the path decides, not the error from making it: a folder already there counts as
    // success. The error only serves to explain a failure.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
    if (!error) return printable(path) + ": not a folder";
    return printable(path) + ": cannot make the folder: " + error.message();
}
