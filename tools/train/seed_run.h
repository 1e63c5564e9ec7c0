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

// Runs `world` (built from `seed`) for the settings' generations, as the
// window program's fast mode with no file action, and hands each ended
// generation's line (led by the seed when `withSeed`) and log row to `emit`.
// Looks at `stop` before every update step. Returns false when it ended early.
// Adds its work to `counts`, when given, as each generation ends and when it
// stops.
bool runSeed(World& world, uint64_t seed, const TrainSettings& settings, bool withSeed, const GenerationEmitter& emit,
             const std::atomic<int>& stop, StepCounts* counts = nullptr);
