/*
 * Turns a frame's keys into a number of update steps and runs them. In a step the living animals
 * sense, think, move and eat in turn, then the pellets drift, file keys are handled and the best
 * scores are tracked. Ending a generation comes last, because breeding and respawning must not
 * start before the final fitness values have been tracked.
 */
#include "sim/world.h"

#include "evolution/breeding.h"
#include "files/file_actions.h"

void populateWorld(World& world) {
    spawnFood(world.food);
    createPopulation(world.animals);
    world.stats.animalsAlive = static_cast<int32_t>(world.animals.size());
    world.stats.bestAnimal = 0;
}

void resetWorld(World& world) {
    resetRunStats(world.stats);
    // Emptied before populating, which adds to what the vectors already hold.
    world.food.clear();
    world.animals.clear();  // keeps its storage: bestAnimal is a place in it
    populateWorld(world);
}

namespace {

// The best tracking: strictly greater, so among equal scores the earliest
// animal keeps the title.
void trackBest(const std::vector<Animal>& animals, RunStats& stats) {
    for (std::size_t i = 0; i < animals.size(); ++i) {
        const Animal& animal = animals[i];
        if (animal.fitness > stats.generationBest) {
            stats.generationBest = animal.fitness;
            stats.bestAnimal = i;
            stats.currentBest = animal.network;
        }
        // Tested apart from the generation's best, which restarts at 0: with bestScore at 9, a
        // fitness of 4 can lead its generation and leave this one alone.
        if (animal.fitness > stats.bestScore) {
            stats.bestScore = animal.fitness;
            stats.allTimeBest = animal.network;
        }
    }
}

void move(Animal& animal, SteeringMode mode, const FrameInput& input) {
    if (mode == SteeringMode::Momentum)
        moveMomentum(animal);
    else
        moveKinematic(animal, input);
}

void endGeneration(World& world) {
    RunStats& stats = world.stats;
    stats.generation = stats.generation + 1;
    // Back to the full count; left at 0 after the last death, it would end the next generation in
    // its first step.
    stats.animalsAlive = static_cast<int32_t>(world.animals.size());
    stats.generationTime = 0.0f;
    stats.generationBest = 0.0f;
    float sum = 0.0f;
    for (const Animal& animal : world.animals) sum += animal.fitness;
    stats.history.push_back({stats.generation, sum / static_cast<float>(world.animals.size())});
    breedNextGeneration(world.animals, world.breedingParents);
    respawnFood(world.food);
}

}  // namespace

bool updateStep(World& world, SteeringMode mode, const FrameInput& input, FileActionState* files) {
    RunStats& stats = world.stats;
    stats.generationTime = stepSeconds + stats.generationTime;

    // Animals act one after another in array order: a meal or a refill by
    // one is seen by every later one in this same step.
    if (world.path == StepPath::Fast) {
        // Reloaded before anyone senses, because the previous step moved the pellets after its
        // scans.
        loadFoodLanes(world.foodLanes, world.food);
        for (Animal& animal : world.animals) {
            if (!animal.alive) continue;
            senseFood(animal, world.food, world.foodLanes);
            writeInputs(animal);
            animal.network.feedForward();
            move(animal, mode, input);
            eatAndScore(animal, world.food, world.foodLanes, stats.animalsAlive);
        }
    } else {
        for (Animal& animal : world.animals) {
            // The dead no longer act, but trackBest and the generation's mean still count their
            // fitness.
            if (!animal.alive) continue;
            senseFood(animal, world.food);
            writeInputs(animal);
            animal.network.feedForwardReference();
            move(animal, mode, input);
            eatAndScore(animal, world.food, stats.animalsAlive);
        }
    }

    // Moved after the animals, so within a step all of them sense pellets that have not drifted
    // yet.
    for (Food& pellet : world.food) {
        pellet.position.x = stepSeconds * pellet.velocity.x + pellet.position.x;
        pellet.position.y = stepSeconds * pellet.velocity.y + pellet.position.y;
    }

    if (files != nullptr) handleFileKeys(input, *files, world.animals, stats);

    trackBest(world.animals, stats);

    // Written as a negated comparison so that 60 ends the generation and a NaN time does too.
    if (stats.animalsAlive <= 0 || !(stats.generationTime < 60.0f)) {
        endGeneration(world);
        return true;
    }
    return false;
}

void stepWorld(World& world, WorldControls& controls, const FrameInput& input, FileActionState* files) {
    // Keys are read once per frame, outside the step loop, so a press toggles once even in fast
    // mode.
    if (input.isPressed(Key::Space)) controls.fastMode = !controls.fastMode;
    if (input.isPressed(Key::R))
        controls.steeringMode = controls.steeringMode == SteeringMode::Momentum ? SteeringMode::Kinematic
                                                                                 : SteeringMode::Momentum;
    controls.stepsPerFrame = controls.fastMode ? ticksPerSecond * fastStepFactor : 1;
    world.stats.elapsed = world.stats.elapsed + input.frameTime;

    for (int32_t step = 0; step < controls.stepsPerFrame; ++step)
        updateStep(world, controls.steeringMode, input, step == 0 ? files : nullptr);
}
