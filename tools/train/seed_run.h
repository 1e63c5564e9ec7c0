#pragma once
#include <atomic>
#include <cstdint>

#include "generation_log.h"
#include "sweep.h"
#include "world/world.h"

// How the trainer runs each seed.
struct TrainSettings {
    long long generations = 10;  // at least 1
    bool momentum = false;       // the Momentum model instead of Kinematic
    bool keepSpeed = false;      // the Kinematic speed kept for the whole run: no slow-down
    bool logRows = true;         // the log's rows are read: work out all of their columns
};

// What the generation that just ended in `world` reports; the principal
// components of its weights (pc1, pc2) only `withComponents`.
GenerationSummary summarizeGeneration(uint64_t seed, const World& world, bool withComponents = true);

// The work of the runs so far, for the manifest's speeds: update steps, and
// living animals summed over them. Shared by the threads of a sweep.
struct StepCounts {
    std::atomic<long long> steps{0};
    std::atomic<long long> animalSteps{0};
};

// The run as it stood after the last generation whose output was written
// (or as it started): what a save goes back to when the output of the
// generation after it could not be written, so that nothing saved runs ahead
// of the output. The history, which only grows, is kept as its length.
class RunSnapshot {
public:
    // Keeps the run of `world` as it stands now.
    void keep(World& world);
    // Puts the kept run back into `world`; false when none was kept.
    bool restore(World& world) const;

private:
    bool kept_ = false;
    Run run_;  // without its history
    std::size_t historyLength_ = 0;
};

// Runs `world` (built from `seed`) for the settings' generations, as the
// window program's fast mode with no file action, and hands each ended
// generation's line (led by the seed when `withSeed`) and log row to `emit`.
// Looks at `stop` before every update step. Returns false when it ended early.
// Adds its work to `counts`, when given, as each generation ends and when it
// stops. With `snapshot`, keeps the run there at the start and after every
// generation that `emit` took.
bool runSeed(World& world, uint64_t seed, const TrainSettings& settings, bool withSeed, const GenerationEmitter& emit,
             const std::atomic<int>& stop, StepCounts* counts = nullptr, RunSnapshot* snapshot = nullptr);

// Makes `world` the run as of its last generation written whole, given the
// generations `handed` to the writer and those `written`: the world as it
// is when all were written, else the snapshot when only the last was not.
// False when neither is that run.
bool runAsWritten(World& world, const RunSnapshot& snapshot, long long handed, long long written);

// Whether an output names a folder for a sweep's files: it ends in '/'.
bool namesFolder(const std::string& path);

// The name of a sweep run's file in its folder: "seed-7.json", or
// "3-seed-7.json" for the third combination (from 1) of a sweep over rules
// (`combination` 0 when there is none).
std::string runFileName(std::size_t combination, uint64_t seed);

// Makes the folder `path` (ending in '/') when it is missing; empty when it
// is there now, else why not, starting with the path.
std::string makeRunFolder(const std::string& path);
