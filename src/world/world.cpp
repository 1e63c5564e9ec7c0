#include "world/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "evolution/breeding.h"
#include "network/feed_forward.h"
#include "network/forward_block.h"
#include "sim/feeding.h"
#include "sim/population.h"
#include "sim/sensing.h"
#include "sim/sensing_block.h"

void populateWorld(World& world) {
    spawnFood(world.food, world.rng, world.rules);
    createPopulation(world.animals, world.rng, world.rules);
    forgetLanes(world.lanes);
    world.stats.animalsAlive = static_cast<int32_t>(world.animals.size());
    world.stats.bestAnimal = 0;
    world.generationSteps = 0;
}

void resetWorld(World& world) {
    resetRunStats(world.stats);
    world.food.clear();
    world.animals.clear();
    populateWorld(world);
}

void restartWorld(World& world, const Rules& rules) {
    World next;
    next.rules = rules;
    next.rng = world.rng;
    next.seed = world.seed;
    next.controls = world.controls;
    next.path = world.path;
    next.simd = world.simd;
    next.vectorBearings = world.vectorBearings;
    next.stats.elapsed = world.stats.elapsed;
    populateWorld(next);
    world = std::move(next);
}

namespace {

// The best tracking: strictly greater, so among equal scores the earliest
// animal keeps the title.
// Each network is copied once, after the scan: a later raise within the
// same scan would overwrite an earlier copy anyway.
void trackBest(const std::vector<Animal>& animals, RunStats& stats) {
    const Animal* generationHolder = nullptr;
    const Animal* runHolder = nullptr;
    for (std::size_t i = 0; i < animals.size(); ++i) {
        const Animal& animal = animals[i];
        if (animal.fitness > stats.generationBest) {
            stats.generationBest = animal.fitness;
            stats.bestAnimal = i;
            generationHolder = &animal;
        }
        if (animal.fitness > stats.bestScore) {
            stats.bestScore = animal.fitness;
            runHolder = &animal;
        }
    }
    if (generationHolder != nullptr) stats.currentBest = generationHolder->network;
    if (runHolder != nullptr) stats.allTimeBest = runHolder->network;
}

void move(Animal& animal, SteeringMode mode, bool keepSpeed, const Rules& rules, CosSinMemo* facing = nullptr) {
    if (mode == SteeringMode::Momentum)
        moveMomentum(animal, rules, facing);
    else
        moveKinematic(animal, keepSpeed, rules, facing);
}

}  // namespace

// Summed in double precision, in array order.
float weightDiversity(const std::vector<Animal>& animals) {
    if (animals.empty()) return 0.0f;
    const std::size_t weights = animals.front().network.packedWeights.size();
    std::vector<double> centroid(weights, 0.0);
    for (const Animal& animal : animals) {
        assert(animal.network.packedWeights.size() == weights);
        for (std::size_t w = 0; w < weights; ++w) centroid[w] += animal.network.packedWeights[w];
    }
    for (double& c : centroid) c /= static_cast<double>(animals.size());
    double distances = 0.0;
    for (const Animal& animal : animals) {
        double squared = 0.0;
        for (std::size_t w = 0; w < weights; ++w) {
            const double d = animal.network.packedWeights[w] - centroid[w];
            squared += d * d;
        }
        distances += std::sqrt(squared);
    }
    return static_cast<float>(distances / static_cast<double>(animals.size()));
}

namespace {

void recordGenerationEnd(World& world) {
    GenerationEnd& end = world.lastEnd;
    end.steps = world.generationSteps;
    end.animalsAlive = world.stats.animalsAlive;
    end.fitness.clear();
    for (const Animal& animal : world.animals) end.fitness.push_back(animal.fitness);
    std::sort(end.fitness.begin(), end.fitness.end());
    end.diversity = weightDiversity(world.animals);
}

void endGeneration(World& world) {
    recordGenerationEnd(world);
    RunStats& stats = world.stats;
    const float generationBest = stats.generationBest;
    stats.generation = stats.generation + 1;
    stats.animalsAlive = static_cast<int32_t>(world.animals.size());
    stats.generationTime = 0.0f;
    stats.generationBest = 0.0f;
    float sum = 0.0f;
    for (const Animal& animal : world.animals) sum += animal.fitness;
    stats.history.push_back({stats.generation, sum / static_cast<float>(world.animals.size()), generationBest});
    breedNextGeneration(world.animals, world.breedingParents, world.rng, world.rules);
    respawnFood(world.food, world.rng, world.rules);
    world.generationSteps = 0;
}

// The animals' turns of a step, as the rules give them: each living animal in
// array order senses, thinks, moves and feeds before the next one starts.
void actOneByOne(World& world, SteeringMode mode, bool keepSpeed) {
    for (Animal& animal : world.animals) {
        if (!animal.alive) continue;
        senseFood(animal, world.food);
        writeInputs(animal);
        feedForwardReference(animal.network);
        move(animal, mode, keepSpeed, world.rules);
        eatAndScore(animal, world.food, world.stats.animalsAlive, world.rng, world.rules);
    }
}

// The same turns with every network evaluated in one pass, side by side.
// Every living animal senses the pellets as they stand at the start of the
// step, then all networks run at once (the few that a last, mostly empty
// vector would carry in pairs instead); then the animals move and feed one
// after another in array order. An animal's sensing of the step start is what
// its turn would sense unless an earlier animal of this step ate the pellet
// it found, or refilled the pellets (sensingHolds); such an animal senses
// again and is evaluated again on its own before it moves. Its inputs depend
// on nothing else that earlier turns change, so every animal thinks and acts
// on exactly what its turn in array order would give it. The cosines and
// sines of each move and meal are worked out ahead too, all at once; a meal
// whose bearing changed by the new sensing computes its own.
void actSideBySide(World& world, SteeringMode mode, bool keepSpeed) {
    PelletColumns& columns = world.pelletColumns;
    loadPelletColumns(columns, world.food);
    AnimalLanes& lanes = world.lanes;
    syncLanes(lanes, world.animals, world.simd, world.rules.network.hidden);
    world.sensed.resize(world.animals.size());

    senseLanes(lanes, world.animals, world.food, columns, world.simd, world.vectorBearings, world.sensed);
    const int32_t evaluated = feedForwardBlock(lanes.networks, lanes.count, world.simd);
    // The few lanes the pass left, two at a time where it can.
    int32_t left = evaluated;
    for (; left + 2 <= lanes.count; left += 2)
        feedForwardPair(world.animals[lanes.animalOfLane[left]].network,
                        world.animals[lanes.animalOfLane[left + 1]].network, world.simd);
    if (left < lanes.count) feedForward(world.animals[lanes.animalOfLane[left]].network, world.simd);

    for (std::size_t i = 0; i < world.animals.size(); ++i) {
        Animal& animal = world.animals[i];
        if (!animal.alive) continue;
        const int32_t lane = lanes.laneOfAnimal[i];
        SensedFood& sensed = world.sensed[i];
        const bool holds = sensingHolds(sensed, columns);
        if (!holds) {
            sensed = senseFood(animal, world.food, columns, world.simd);
            writeInputs(animal);
            feedForward(animal.network, world.simd);
        } else if (lane < evaluated) {
            readLaneResults(lanes.networks, lane, animal.network);
        }
        move(animal, mode, keepSpeed, world.rules, &lanes.facing[lane]);
        eatAndScore(animal, world.food, columns, sensed.clearance, world.stats.animalsAlive, world.rng, world.rules,
                    world.simd, &lanes.foodDirection[lane]);
    }
}

}  // namespace

bool updateStep(World& world, const FrameCommands& commands, const FrameHook* hook) {
    RunStats& stats = world.stats;
    const float stepSeconds = world.rules.stepSeconds();
    stats.generationTime = stepSeconds + stats.generationTime;
    ++world.generationSteps;
    const SteeringMode mode = world.controls.steeringMode;
    const bool keepSpeed = commands.has(Command::KeepSpeed);

    // Animals act one after another in array order: a meal or a refill by
    // one is seen by every later one in this same step.
    if (world.path == StepPath::Fast)
        actSideBySide(world, mode, keepSpeed);
    else
        actOneByOne(world, mode, keepSpeed);

    for (Food& pellet : world.food) {
        pellet.position.x = stepSeconds * pellet.velocity.x + pellet.position.x;
        pellet.position.y = stepSeconds * pellet.velocity.y + pellet.position.y;
    }

    if (hook != nullptr) hook->call(hook->context, world, commands);

    trackBest(world.animals, stats);

    if (stats.animalsAlive <= 0 || !(stats.generationTime < world.rules.time.generationSeconds)) {
        endGeneration(world);
        return true;
    }
    return false;
}

int32_t stepWorld(World& world, const FrameInput& input, const FrameHook* hook, int32_t stepsAsked) {
    const FrameCommands commands = frameCommands(input);
    world.frameEnds.clear();
    WorldControls& controls = world.controls;
    if (commands.has(Command::FastMode)) controls.fastMode = !controls.fastMode;
    if (commands.has(Command::SwitchModel))
        controls.steeringMode = controls.steeringMode == SteeringMode::Momentum ? SteeringMode::Kinematic
                                                                                 : SteeringMode::Momentum;
    if (commands.has(Command::Pause)) controls.paused = !controls.paused;
    controls.stepsPerFrame = controls.fastMode ? world.rules.time.stepsPerSecond * world.rules.time.fastFactor : 1;

    const int32_t running = stepsAsked > 0 ? stepsAsked : controls.stepsPerFrame;
    const int32_t steps = !controls.paused                        ? running
                          : commands.has(Command::SingleStep) ? 1
                                                                  : 0;
    if (steps == 0) {
        if (hook != nullptr) hook->call(hook->context, world, commands);
        return 0;
    }
    world.stats.elapsed = world.stats.elapsed + input.frameTime;
    for (int32_t step = 0; step < steps; ++step)
        if (updateStep(world, commands, step == 0 ? hook : nullptr)) world.frameEnds.push_back(world.lastEnd);
    return steps;
}
