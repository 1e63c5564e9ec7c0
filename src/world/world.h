#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/rng.h"
#include "base/simd_level.h"
#include "fast/animal_lanes.h"
#include "fast/pellet_index.h"
#include "fast/sensing.h"
#include "sim/animal.h"
#include "sim/feeding.h"
#include "sim/locomotion.h"
#include "sim/run_stats.h"

// How the update step computes: the vector scans and forward pass, or the
// plain pellet scans and the reference forward pass (walking the incoming
// references, tanh through tanhl). Both give the same bits; the plain one is
// there to hold the fast one to it, in the tests and in the benchmark.
enum class StepPath { Fast, Plain };

// How the frames of the run step, for the whole run; only the frame's requests
// change it (the reset leaves it alone).
struct WorldControls {
    bool fastMode = false;  // a frame runs stepsPerFrame update steps instead of one
    SteeringMode steeringMode = SteeringMode::Kinematic;  // how every animal moves
    int32_t stepsPerFrame = 1;  // 1, or the rules' steps per second times the fast factor in fast mode
    bool paused = false;        // frames run no update step, unless one asks for a single step
};

// What one frame asks of the step: the window turns its keys into this, the
// trainer asks the same of every frame of a run. Each toggle flips its
// control once for the frame.
struct FrameRequest {
    bool toggleFastMode = false;
    bool switchModel = false;  // Kinematic to Momentum and back
    bool togglePause = false;
    bool singleStep = false;  // while paused: exactly one update step
    bool keepSpeed = false;   // no Kinematic slow-down in this frame's update steps
    float frameTime = 0.0f;   // seconds the previous frame took: added to the elapsed time when steps run
    // When above 0, the update steps the frame runs while not paused, in
    // place of the mode's own (the window's speed keys and its budget set
    // it); it changes when steps run, not what they do.
    int32_t steps = 0;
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
    // Every animal's weights (packedWeights) before breeding, in array order,
    // one network after another: for what is worked out from them after the
    // step, such as the principal components of the trainer's log.
    std::vector<float> weights;
};

// Everything that decides a run's future, and nothing else: what a run file
// holds (run_records.h lists it field by field). Two runs equal here go on
// equal, whatever the scratch of their steps holds.
struct Run {
    Rules rules;  // every number of the world; fixed for the whole run
    Rng rng;  // every draw of this world, in the order the rules give
    uint64_t seed = 0;  // the seed the run started from, for the record; the reset keeps it
    std::vector<Animal> animals;
    std::vector<Food> food;
    RunStats stats;
    WorldControls controls;
    int32_t generationSteps = 0;  // update steps of the current generation so far
};

// The update step's scratch, kept to reuse its storage. It never decides the
// future: thrown away and replaced by a fresh one before any step, the run
// goes on bit for bit (the tests do so at random steps). Nothing in it
// outlives a step or a generation end, except what the step checks against
// the run before it trusts it (the lanes' copy of the weights, which
// syncLanes compares at every step, and the lanes' cosine memos, which
// carry the angle they were worked out for).
class WorkerTeam;

// The threads of the fast step: a team started by the first step that uses
// it, and a search scratch for each of its workers (the caller searches with
// StepScratch::search). A copy starts with none: threads belong to the world
// that started them, and a copy starts its own when it steps.
struct StepThreads {
    StepThreads();
    ~StepThreads();
    StepThreads(const StepThreads&) : StepThreads() {}
    StepThreads& operator=(const StepThreads&);
    StepThreads(StepThreads&&) noexcept;
    StepThreads& operator=(StepThreads&&) noexcept;

    // The team of `size` threads (2 or more), started here, or started again
    // when it has another size, with a search scratch for each worker.
    WorkerTeam& teamOf(int32_t size);

    std::unique_ptr<WorkerTeam> team;
    std::vector<SearchScratch> searches;  // per worker
};

// Below this many living animals the fast step runs on one thread whatever
// the world may use: sharing out a step costs more than it gains there.
constexpr int32_t parallelStepThreshold = 256;

// An animal's turn as the first half of the fast step works it out, beside
// its lanes' sensing: its move and score on what it sensed at the step's
// start. `before` holds what they changed as it stood before them, for a turn
// whose sensing does not hold to go back to.
struct PendingTurn {
    struct Before {
        Vector2 position;
        Vector2 facing;
        Vector2 foodDirection;
        Vector2 velocity;
        float heading;
        float speed;
        float energy;
        float fitness;
    } before;
    Mouth mouth;
};

// What the caller's ordered pass of the fast step reads of a turn that the
// step's start settles, packed small, since the threads wrote it: the pellet
// the animal sensed, the meal its mouth finds among the pellets as they stood
// (firstTouchedPellet), whether it starves without a meal, and its fitness
// (kept equal to the animal's by the ordered pass, for the best tracking).
struct TurnOutcome {
    int32_t sensedPellet;
    int32_t meal;
    float fitness;
    bool starving;
};

struct StepScratch {
    PelletIndex pelletIndex;
    SearchScratch search;  // the pellet searches' scratch
    AnimalLanes lanes;
    std::vector<SensedFood> sensed;  // per animal: its sensing of this step
    std::vector<PendingTurn> turns;  // per lane: its animal's turn as the step's start gave it
    std::vector<TurnOutcome> outcomes;  // per lane, beside `turns`
    std::vector<Network> breedingParents;
    std::vector<double> diversity;  // the generation end's sums of the weights' diversity
    StepThreads threads;
};

// One simulation: the run, the scratch its step works in, and how the step
// computes. Two worlds run side by side (on two threads, say) without
// knowing of each other.
struct World {
    Run run;
    StepScratch scratch;
    StepPath path = StepPath::Fast;
    SimdLevel simd = SimdLevel::Portable;  // the vector path of the fast step; one the processor runs
    bool vectorBearings = false;  // the fast step takes bearings by atan2Array (where the C library allows)
    // Threads the fast step may use, the caller's among them: 1 to 256. The
    // same bits at every count.
    int32_t threads = 1;
    // The fewest living animals whose step is shared out over the threads
    // (the tests share out the smallest worlds).
    int32_t parallelFrom = parallelStepThreshold;
    // What the step reports, beside the run: how the generation that ended
    // last ended.
    GenerationEnd lastEnd;
};

// What one frame of steps did.
struct FrameSteps {
    int32_t steps = 0;  // update steps run
    // Every generation end of the frame, in order: a fast-mode frame may end
    // several (thousands, when generations last a step or two). For the
    // dashboard; nothing in the step reads it. Only the last
    // endsWithWeights of them keep their weights, so that such a frame does
    // not hold a copy of every network per end.
    std::vector<GenerationEnd> ends;
    static constexpr std::size_t endsWithWeights = 32;
};

// The mean Euclidean distance of the animals' weights (packedWeights) from
// their centroid; 0 for none or for identical networks. The networks must
// have one shape.
float weightDiversity(const std::vector<Animal>& animals);

// The same, its sums shared out over `team` (null: on the caller), with
// `scratch` for storage to reuse; the same bits at every thread count.
float weightDiversity(const std::vector<Animal>& animals, WorkerTeam* team, std::vector<double>& scratch);

// The threads for work over the world's whole population after a step, such
// as the genome map of its generation end's record: the team its generation
// ends share out over, once one has; null below its parallel threshold, on
// one thread, or before its first generation end.
WorkerTeam* populationTeam(const World& world);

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
    void (*call)(void* context, World& world) = nullptr;
    void* context = nullptr;
};

// One frame of simulation: the request's toggles of fast mode, the model and
// the pause, in that order, the elapsed time, then one update step, or a
// fast-mode frame's (the rules' steps per second times the fast factor: 7200
// by default). `hook` may be null.
//
// Paused, a frame runs no update step, so the elapsed and the generation
// time stand still; a single step runs exactly one (and adds the frame's time). The hook
// runs all the same, as in a frame's first step. Nothing else differs: a run
// paused and resumed keeps the history of one never paused, given the same
// requests in each update step.
FrameSteps stepWorld(World& world, const FrameRequest& request, const FrameHook* hook = nullptr);

// One update step in `world.run.controls.steeringMode`, keeping the speed
// when the request says so. Runs `hook` at its point when it is not null (the
// frame's first step). Returns true when it ended a generation (then
// `world.lastEnd` tells how).
bool updateStep(World& world, const FrameRequest& request, const FrameHook* hook = nullptr);

// updateStep for loops of many steps that read nothing of the animals'
// networks between them (a frame, the trainer): the fast step leaves the
// step's network inputs and outputs in its lanes, and the networks take them
// at settleNetworks, which must come before anything reads the animals'
// networks. The hook, the best networks' copies and a generation end settle
// first on their own.
bool advanceStep(World& world, const FrameRequest& request, const FrameHook* hook = nullptr);
void settleNetworks(World& world);
