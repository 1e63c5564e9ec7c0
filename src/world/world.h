#pragma once
#include <cstdint>
#include <vector>

#include "base/frame_input.h"
#include "base/key_map.h"
#include "base/rng.h"
#include "base/simd_level.h"
#include "sim/animal.h"
#include "sim/animal_lanes.h"
#include "sim/locomotion.h"
#include "sim/pellet_columns.h"
#include "sim/run_stats.h"
#include "sim/sensing.h"

// How the update step computes: the vector scans and forward pass, or the
// plain pellet scans and the reference forward pass (walking the incoming
// references, tanh through tanhl). Both give the same bits; the plain one is
// there to hold the fast one to it, in the tests and in the benchmark.
enum class StepPath { Fast, Plain };

// The world step's own state for the whole run. Only the keys change it; the
// reset leaves it alone.
struct WorldControls {
    bool fastMode = false;  // Space
    SteeringMode steeringMode = SteeringMode::Kinematic;  // R
    int32_t stepsPerFrame = 1;  // 1, or 7200 in fast mode
    bool paused = false;        // P: frames run no update step, but N one
};

// How the generation that ended last ended, for logs: what the update step
// knew just before breeding. Rewritten at every generation end.
struct GenerationEnd {
    int32_t steps = 0;         // update steps the generation took
    int32_t animalsAlive = 0;  // alive in its last step
    std::vector<float> fitness;  // every animal's fitness before breeding, ascending
    // How far the networks' weights lie apart: the mean Euclidean distance of
    // each animal's weights from the population's mean weights (0 when all
    // networks are the same), before breeding.
    float diversity = 0.0f;
};

// One simulation: everything that decides its future is here, so two worlds
// run side by side (on two threads, say) without knowing of each other.
struct World {
    Rules rules;  // every number of the world; fixed for the whole run
    Rng rng;  // every draw of this world, in the order the rules give
    uint64_t seed = 0;  // the seed the run started from, for the record; the reset keeps it
    std::vector<Animal> animals;
    std::vector<Food> food;
    RunStats stats;
    WorldControls controls;
    StepPath path = StepPath::Fast;
    SimdLevel simd = SimdLevel::Portable;  // the vector path of the fast step; one the processor runs
    bool vectorBearings = false;  // the fast step takes bearings by atan2Array (where the C library allows)
    int32_t generationSteps = 0;           // update steps of the current generation so far
    GenerationEnd lastEnd;
    // Every generation end of the latest stepWorld, in order: a fast-mode
    // frame may end several. For the dashboard; nothing in the step reads it.
    std::vector<GenerationEnd> frameEnds;

    // Scratch of the update step, kept to reuse its storage; nothing in them
    // outlives a step (or a generation end), except the lanes' copy of the
    // weights, which syncLanes checks at every step.
    PelletColumns pelletColumns;
    AnimalLanes lanes;
    std::vector<SensedFood> sensed;  // per animal: its sensing of this step
    std::vector<Network> breedingParents;
};

// The mean Euclidean distance of the animals' weights (packedWeights) from
// their centroid; 0 for none or for identical networks. The networks must
// have one shape.
float weightDiversity(const std::vector<Animal>& animals);

// Creates the pellets, then the animals (so the pellets take the earlier
// draws), and points the statistics at the new population.
void populateWorld(World& world);

// The F key: clears the run's counters and history and creates a new world.
// The elapsed time, the stored best networks and the generator's stream stay.
void resetWorld(World& world);

// A new world under other rules, as the reset makes one, from the generator's
// stream where it stands: the seed, the controls, the elapsed time and the
// step path stay; the counters, the history, the stored best networks (whose
// shape the rules may change) and the step's scratch start afresh. `rules`
// must be valid (see rulesProblem).
void restartWorld(World& world, const Rules& rules);

// What the caller does once per frame at a fixed point of it: in the frame's
// first update step, after the pellets drift and before the best is tracked
// (so an import shapes the networks the best is tracked from), or, while
// paused and no step runs, in place of that step. The window's file keys act
// here; the step itself reads and writes no files. A function and the state
// it acts on (a plain pair: std::function would bring its 35,000 lines of
// headers into every file that includes this one).
struct FrameHook {
    void (*call)(void* context, World& world, const FrameCommands& commands) = nullptr;
    void* context = nullptr;
};

// One frame of simulation: Space, R and P, the elapsed time, then one update
// step, or a fast-mode frame's (the rules' steps per second times the fast
// factor: 7200 by default). `hook` may be null. Returns the number of update
// steps run.
//
// Paused, a frame runs no update step, so the elapsed and the generation
// time stand still; N runs exactly one (and adds the frame's time). The hook
// runs all the same, as in a frame's first step. Nothing else differs: a run
// paused and resumed keeps the history of one never paused, given the same
// keys in each update step.
//
// `steps`, when above 0, is the number of update steps the frame runs while
// not paused, in place of the mode's own (the window's speed keys and its
// budget set it); it changes when steps run, not what they do.
int32_t stepWorld(World& world, const FrameInput& input, const FrameHook* hook = nullptr, int32_t steps = 0);

// One update step in `world.controls.steeringMode`. Runs `hook` at its point
// when it is not null (the frame's first step). Returns true when it ended a
// generation.
bool updateStep(World& world, const FrameCommands& commands, const FrameHook* hook = nullptr);
