#include "world/world.h"

#include <algorithm>
#include <utility>

#include "base/worker_team.h"
#include "fast/evaluation.h"
#include "fast/feeding.h"
#include "fast/sensing.h"
#include "network/feed_forward.h"
#include "sim/feeding.h"
#include "sim/population.h"
#include "sim/sensing.h"
#include "world/generation_end.h"

StepThreads::StepThreads() = default;
StepThreads::~StepThreads() = default;
StepThreads::StepThreads(StepThreads&&) noexcept = default;
StepThreads& StepThreads::operator=(StepThreads&&) noexcept = default;
StepThreads& StepThreads::operator=(const StepThreads&) {
    team.reset();
    searches.clear();
    return *this;
}

WorkerTeam& StepThreads::teamOf(int32_t size) {
    if (team == nullptr || team->size() != size) {
        team.reset();
        team = std::make_unique<WorkerTeam>(size);
        searches.resize(static_cast<std::size_t>(size - 1));
    }
    return *team;
}

void populateWorld(World& world) {
    spawnFood(world.run.food, world.run.rng, world.run.rules);
    createPopulation(world.run.animals, world.run.rng, world.run.rules);
    forgetLanes(world.scratch.lanes);
    world.run.stats.animalsAlive = static_cast<int32_t>(world.run.animals.size());
    world.run.stats.bestAnimal = 0;
    world.run.generationSteps = 0;
}

void resetWorld(World& world) {
    resetRunStats(world.run.stats);
    world.run.food.clear();
    world.run.animals.clear();
    populateWorld(world);
}

void restartWorld(World& world, const Rules& rules) {
    Run next;
    next.rules = rules;
    next.rng = world.run.rng;
    next.seed = world.run.seed;
    next.controls = world.run.controls;
    next.stats.elapsed = world.run.stats.elapsed;
    world.run = std::move(next);
    world.scratch = StepScratch{};
    world.lastEnd = GenerationEnd{};
    populateWorld(world);
}

namespace {

// The best tracking: strictly greater, so among equal scores the earliest
// animal keeps the title.
// Each network is copied once, after the scan: a later raise within the
// same scan would overwrite an earlier copy anyway.
// The holders settle first, so that the copies hold their latest inputs and
// outputs. `outcomes`, when given, holds the fitness of every animal with a
// lane (the fast step's), which the threads wrote: read there, rather than
// from the animals' records.
void trackBest(std::vector<Animal>& animals, AnimalLanes& lanes, const TurnOutcome* outcomes, RunStats& stats) {
    Animal* generationHolder = nullptr;
    Animal* runHolder = nullptr;
    for (std::size_t i = 0; i < animals.size(); ++i) {
        const int32_t lane = outcomes != nullptr ? lanes.laneOfAnimal[i] : -1;
        const float fitness = lane >= 0 ? outcomes[lane].fitness : animals[i].fitness;
        if (fitness > stats.generationBest) {
            stats.generationBest = fitness;
            stats.bestAnimal = i;
            generationHolder = &animals[i];
        }
        if (fitness > stats.bestScore) {
            stats.bestScore = fitness;
            runHolder = &animals[i];
        }
    }
    for (Animal* holder : {generationHolder, runHolder}) {
        if (holder == nullptr) continue;
        const std::size_t i = static_cast<std::size_t>(holder - animals.data());
        if (i < lanes.laneOfAnimal.size() && lanes.laneOfAnimal[i] >= 0)
            settleLane(lanes, lanes.laneOfAnimal[i], holder->network);
    }
    if (generationHolder != nullptr) stats.currentBest = generationHolder->network;
    if (runHolder != nullptr) stats.allTimeBest = runHolder->network;
}

void move(Animal& animal, SteeringMode mode, bool keepSpeed, const Rules& rules, CosSinMemo* facing = nullptr,
          const float* outputs = nullptr) {
    if (mode == SteeringMode::Momentum)
        moveMomentum(animal, rules, facing, outputs);
    else
        moveKinematic(animal, keepSpeed, rules, facing, outputs);
}

// The threads of this step: the world's, from parallelStepThreshold living
// animals on; their team is started (or started again at another count)
// here.
int32_t stepThreads(World& world) {
    const int32_t wanted = world.scratch.lanes.count >= world.parallelFrom ? std::max(world.threads, 1) : 1;
    if (wanted == 1) return 1;
    world.scratch.threads.teamOf(wanted);
    return wanted;
}

// The lanes of job `job` of `jobs`: nearly equal runs of whole vector
// blocks, in lane order, the last taking what is left.
int32_t jobStart(int32_t lanes, int32_t job, int32_t jobs) {
    const int64_t blocks = (lanes + blockLanes - 1) / blockLanes;
    return static_cast<int32_t>(std::min<int64_t>(lanes, blocks * job / jobs * blockLanes));
}

// Each animal of lanes [begin, end) moves and scores on what it sensed at
// the step's start, keeping in its lane's turn what that changed and where
// its mouth lies. Its move and score depend on nothing but its own state and
// its network's outputs, so they are its turn's unless an earlier turn of the
// step takes away what it sensed.
void moveAndScore(World& world, int32_t begin, int32_t end, SteeringMode mode, bool keepSpeed) {
    AnimalLanes& lanes = world.scratch.lanes;
    for (int32_t lane = begin; lane < end; ++lane) {
        const std::size_t a = static_cast<std::size_t>(lanes.animalOfLane[lane]);
        Animal& animal = world.run.animals[a];
        PendingTurn& turn = world.scratch.turns[static_cast<std::size_t>(lane)];
        turn.before = {animal.position, animal.facing, animal.foodDirection, animal.velocity,
                       animal.heading,  animal.speed,  animal.energy,        animal.fitness};
        float outputs[outputCount];
        move(animal, mode, keepSpeed, world.run.rules, &lanes.facing[lane],
             laneOutputsOf(lanes, lane, animal.network, outputs));
        turn.mouth = scoreTurn(animal, cosSinOf(animal.foodBearing, lanes.foodDirection[lane]), world.run.rules);
        const SensedFood& sensed = world.scratch.sensed[a];
        world.scratch.outcomes[static_cast<std::size_t>(lane)] = {
            static_cast<int32_t>(sensed.pellet),
            static_cast<int32_t>(
                firstTouchedPellet(world.scratch.pelletIndex, turn.mouth.start, turn.mouth.end, &sensed.clearance)),
            animal.fitness, animal.energy <= 0};
    }
}

// Puts back what moveAndScore changed.
void undoMoveAndScore(Animal& animal, const PendingTurn::Before& before) {
    animal.position = before.position;
    animal.facing = before.facing;
    animal.foodDirection = before.foodDirection;
    animal.velocity = before.velocity;
    animal.heading = before.heading;
    animal.speed = before.speed;
    animal.energy = before.energy;
    animal.fitness = before.fitness;
}

// The first half of the fast step: every living animal senses the pellets
// as they stand at the start of the step, its network runs on what it
// sensed, and it moves and scores on that. Each lane's work depends on
// nothing another lane's writes, so the lanes are cut into one job per
// thread of whole vector blocks, in lane order; the same bits come out
// whatever thread takes which job. A thread keeps its lanes from step to
// step (they move only when animals die), and with them the weights in its
// own caches.
void senseAndEvaluate(World& world, SteeringMode mode, bool keepSpeed) {
    AnimalLanes& lanes = world.scratch.lanes;
    const int32_t threads = stepThreads(world);
    if (threads == 1) {
        refreshLaneWeights(lanes, world.run.animals, 0, lanes.count);
        senseLanes(lanes, 0, lanes.count, world.run.animals, world.run.food, world.scratch.pelletIndex,
                   world.scratch.search, world.vectorBearings, world.scratch.sensed);
        evaluateLanes(lanes, world.run.animals, 0, lanes.count, world.simd);
        moveAndScore(world, 0, lanes.count, mode, keepSpeed);
        return;
    }
    StepThreads& team = world.scratch.threads;
    team.team->run(threads, [&](int32_t job, int32_t thread) {
        const int32_t begin = jobStart(lanes.count, job, threads);
        const int32_t end = jobStart(lanes.count, job + 1, threads);
        if (begin == end) return;
        SearchScratch& search = thread == 0 ? world.scratch.search : team.searches[static_cast<std::size_t>(thread - 1)];
        refreshLaneWeights(lanes, world.run.animals, begin, end);
        senseLanes(lanes, begin, end, world.run.animals, world.run.food, world.scratch.pelletIndex, search,
                   world.vectorBearings, world.scratch.sensed);
        evaluateLanes(lanes, world.run.animals, begin, end, world.simd);
        moveAndScore(world, begin, end, mode, keepSpeed);
    });
}

// The animals' turns of a step, as the rules give them: each living animal in
// array order senses, thinks, moves and feeds before the next one starts.
void actOneByOne(World& world, SteeringMode mode, bool keepSpeed) {
    for (Animal& animal : world.run.animals) {
        if (!animal.alive) continue;
        senseFood(animal, world.run.food);
        writeInputs(animal);
        feedForwardReference(animal.network);
        move(animal, mode, keepSpeed, world.run.rules);
        eatAndScore(animal, world.run.food, world.run.stats.animalsAlive, world.run.rng, world.run.rules);
    }
}

// The same turns with every network evaluated in one pass, side by side.
// Every living animal senses the pellets as they stand at the start of the
// step, then all networks run at once (the few that a last, mostly empty
// vector would carry in pairs instead), and every animal moves and scores on
// that; then the animals feed one after another in array order. An animal's
// sensing of the step start is what its turn would sense unless an earlier
// animal of this step ate the pellet it found, or refilled the pellets
// (sensingHolds); such an animal goes back to where it stood, senses again
// and is evaluated, moved and scored again on its own before it feeds. Its
// inputs depend on nothing else that earlier turns change, so every animal
// thinks and acts on exactly what its turn in array order would give it. The
// cosines and sines of each move and meal are worked out ahead too, all at
// once; a meal whose bearing changed by the new sensing computes its own.
// The first half also finds each mouth's meal among the pellets as they
// stood, which is the meal of the turn unless an earlier turn ate it.
void actSideBySide(World& world, SteeringMode mode, bool keepSpeed) {
    PelletIndex& pellets = world.scratch.pelletIndex;
    loadPelletIndex(pellets, world.run.food, world.simd);
    AnimalLanes& lanes = world.scratch.lanes;
    syncLanes(lanes, world.run.animals, world.simd, world.run.rules.network.hidden);
    world.scratch.sensed.resize(world.run.animals.size());

    world.scratch.turns.resize(static_cast<std::size_t>(lanes.count));
    world.scratch.outcomes.resize(static_cast<std::size_t>(lanes.count));
    senseAndEvaluate(world, mode, keepSpeed);

    // Every sensing and mouth test of the first half saw the pellets of this
    // load. Whatever an earlier turn ate since is eaten in the index; a
    // refill loads it again.
    const uint64_t load = pellets.loads;
    const std::size_t pelletCount = world.run.food.size();
    for (std::size_t i = 0; i < world.run.animals.size(); ++i) {
        // The living hold lanes: syncLanes placed them, and only an animal's
        // own turn ends its life.
        const int32_t lane = lanes.laneOfAnimal[i];
        if (lane < 0) continue;
        TurnOutcome& outcome = world.scratch.outcomes[static_cast<std::size_t>(lane)];
        const bool sensed = sensingHolds(static_cast<std::size_t>(outcome.sensedPellet), load, pellets);
        const std::size_t meal = static_cast<std::size_t>(outcome.meal);
        // No pellet touched then is touched now, and one touched then is the
        // first now unless it was eaten since.
        if (sensed && (meal == pelletCount || !pelletEaten(pellets, meal))) {
            if (meal == pelletCount && !outcome.starving) continue;  // nothing to change in the animal
            Animal& animal = world.run.animals[i];
            eatMealAndEndTurn(animal, meal, world.scratch.turns[static_cast<std::size_t>(lane)].mouth.alignment,
                              world.run.food, pellets, world.run.stats.animalsAlive, world.run.rng, world.run.rules);
            outcome.fitness = animal.fitness;
            continue;
        }
        Animal& animal = world.run.animals[i];
        SensedFood& sensing = world.scratch.sensed[i];
        PendingTurn& turn = world.scratch.turns[static_cast<std::size_t>(lane)];
        if (!sensed) {
            undoMoveAndScore(animal, turn.before);
            sensing = senseFood(animal, world.run.food, pellets, world.scratch.search);
            writeInputs(animal);
            evaluateNetwork(animal.network, world.simd);
            lanes.unsettled[static_cast<std::size_t>(lane)] = 0;  // the network holds what the lane held
            move(animal, mode, keepSpeed, world.run.rules, &lanes.facing[lane]);
            turn.mouth =
                scoreTurn(animal, cosSinOf(animal.foodBearing, lanes.foodDirection[lane]), world.run.rules);
        }
        eatAndEndTurn(animal, turn.mouth, world.run.food, pellets, sensing.clearance, world.run.stats.animalsAlive,
                      world.run.rng, world.run.rules);
        outcome.fitness = animal.fitness;
    }
}

}  // namespace

bool advanceStep(World& world, const FrameRequest& request, const FrameHook* hook) {
    RunStats& stats = world.run.stats;
    const float stepSeconds = world.run.rules.stepSeconds();
    stats.generationTime = stepSeconds + stats.generationTime;
    ++world.run.generationSteps;
    const SteeringMode mode = world.run.controls.steeringMode;
    const bool keepSpeed = request.keepSpeed;

    // Animals act one after another in array order: a meal or a refill by
    // one is seen by every later one in this same step.
    if (world.path == StepPath::Fast)
        actSideBySide(world, mode, keepSpeed);
    else
        actOneByOne(world, mode, keepSpeed);

    for (Food& pellet : world.run.food) {
        pellet.position.x = stepSeconds * pellet.velocity.x + pellet.position.x;
        pellet.position.y = stepSeconds * pellet.velocity.y + pellet.position.y;
    }

    if (hook != nullptr) {
        settleNetworks(world);
        hook->call(hook->context, world);
    }

    // A hook may change the animals; the records then tell their fitness.
    const bool outcomesHold = world.path == StepPath::Fast && hook == nullptr;
    trackBest(world.run.animals, world.scratch.lanes, outcomesHold ? world.scratch.outcomes.data() : nullptr, stats);

    if (stats.animalsAlive <= 0 || !(stats.generationTime < world.run.rules.time.generationSeconds)) {
        settleNetworks(world);
        endGeneration(world);
        return true;
    }
    return false;
}

void settleNetworks(World& world) {
    AnimalLanes& lanes = world.scratch.lanes;
    if (lanes.laneOfAnimal.size() == world.run.animals.size()) settleLanes(lanes, world.run.animals);
}

bool updateStep(World& world, const FrameRequest& request, const FrameHook* hook) {
    const bool ended = advanceStep(world, request, hook);
    settleNetworks(world);
    return ended;
}

FrameSteps stepWorld(World& world, const FrameRequest& request, const FrameHook* hook) {
    WorldControls& controls = world.run.controls;
    if (request.toggleFastMode) controls.fastMode = !controls.fastMode;
    if (request.switchModel)
        controls.steeringMode = controls.steeringMode == SteeringMode::Momentum ? SteeringMode::Kinematic
                                                                                 : SteeringMode::Momentum;
    if (request.togglePause) controls.paused = !controls.paused;
    const Rules& rules = world.run.rules;
    controls.stepsPerFrame = controls.fastMode ? rules.time.stepsPerSecond * rules.time.fastFactor : 1;

    FrameSteps frame;
    const int32_t running = request.steps > 0 ? request.steps : controls.stepsPerFrame;
    frame.steps = !controls.paused ? running : request.singleStep ? 1 : 0;
    if (frame.steps == 0) {
        if (hook != nullptr) hook->call(hook->context, world);
        return frame;
    }
    world.run.stats.elapsed = world.run.stats.elapsed + request.frameTime;
    for (int32_t step = 0; step < frame.steps; ++step)
        if (advanceStep(world, request, step == 0 ? hook : nullptr)) {
            frame.ends.push_back(world.lastEnd);
            if (frame.ends.size() > FrameSteps::endsWithWeights)
                std::vector<float>().swap(frame.ends[frame.ends.size() - FrameSteps::endsWithWeights - 1].weights);
        }
    settleNetworks(world);
    return frame;
}
