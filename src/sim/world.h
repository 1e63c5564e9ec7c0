#pragma once
#include <cstdint>
#include <vector>

#include "dashboard/run_stats.h"
#include "platform/frame_input.h"
#include "sim/animal.h"
#include "sim/behaviour.h"

struct FileActionState;

// How the update step computes: the vector scans and forward pass, or the
// plain pellet scans and the reference forward pass (walking the incoming
// references, tanh through tanhl). Both give the same bits; the plain one is
// there to hold the fast one to it, in the tests and in the benchmark.
enum class StepPath { Fast, Plain };

// The live simulation: 50 animals, 100 pellets and the run's statistics.
struct World {
    std::vector<Animal> animals;
    std::vector<Food> food;
    RunStats stats;
    StepPath path = StepPath::Fast;
    FoodLanes foodLanes;  // the update step's view of `food` for its scans; reloaded by every step
    std::vector<Network> breedingParents;  // scratch of every generation end, kept to reuse its storage
};

// The world step's own state for the whole run. Only the keys change it; the
// reset leaves it alone.
struct WorldControls {
    bool fastMode = false;  // Space
    SteeringMode steeringMode = SteeringMode::Kinematic;  // R
    int32_t stepsPerFrame = 1;  // 1, or 7200 in fast mode
};

// Simulated seconds per frame in fast mode.
constexpr int fastStepFactor = 60;

// Creates the pellets, then the animals (so the pellets take the earlier
// draws), and points the statistics at the new population.
void populateWorld(World& world);

// The F key: clears the run's counters and history and creates a new world.
// The elapsed time and the stored best networks stay.
void resetWorld(World& world);

// One frame of simulation: Space and R, the elapsed time, then one update
// step, or 7200 in fast mode. `files` may be null (no file actions).
void stepWorld(World& world, WorldControls& controls, const FrameInput& input, FileActionState* files);

// One update step. The file actions run in it when `files` is not null (the
// frame's first step). Returns true when it ended a generation.
bool updateStep(World& world, SteeringMode mode, const FrameInput& input, FileActionState* files);
