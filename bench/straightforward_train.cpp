// zelvane-straightforward: the yardstick for timing zelvane-train from
// outside. It runs the same world as the trainer (same population, the same
// pellet scans, moves, meals and breeding of the core) but steps it the
// straightforward way: one animal after another, each network evaluated by
// walking every neuron's incoming references with the C library's tanhf.
// tanhf differs from the exact tanh in the last bit now and then, so its
// history drifts from the trainer's: it is a measure of time, not of results.
// It prints the trainer's lines, and on standard error the living-animal
// steps it simulated, so that runs of different lengths can be compared.
//
//   zelvane-straightforward [--seed N] [--generations N] [--momentum] [--hold-key]

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "evolution/breeding.h"
#include "sim/feeding.h"
#include "sim/population.h"
#include "sim/sensing.h"
#include "world/scenario.h"

namespace {

void feedForwardTanhf(Network& network) {
    std::vector<Layer>& layers = network.layers;
    for (std::size_t i = 1; i < layers.size(); ++i) {
        for (Neuron& neuron : layers[i].neurons) {
            float sum = 0.0f;
            for (const Connection* link : neuron.incoming)
                sum += layers[link->fromLayer].neurons[link->fromIndex].value * link->weight;
            neuron.value = std::tanh(sum);
        }
    }
    const std::vector<Neuron>& last = layers.back().neurons;
    for (std::size_t j = 0; j < last.size(); ++j) network.outputs[j] = last[j].value;
}

// One update step; true when it ended a generation.
bool step(World& world, bool keepSpeed, long long& animalSteps) {
    RunStats& stats = world.run.stats;
    const Rules& rules = world.run.rules;
    const float stepSeconds = rules.stepSeconds();
    stats.generationTime = stepSeconds + stats.generationTime;
    for (Animal& animal : world.run.animals) {
        if (!animal.alive) continue;
        ++animalSteps;
        senseFood(animal, world.run.food);
        writeInputs(animal);
        feedForwardTanhf(animal.network);
        if (world.run.controls.steeringMode == SteeringMode::Momentum)
            moveMomentum(animal, rules);
        else
            moveKinematic(animal, keepSpeed, rules);
        eatAndScore(animal, world.run.food, stats.animalsAlive, world.run.rng, rules);
    }
    for (Food& pellet : world.run.food) {
        pellet.position.x = stepSeconds * pellet.velocity.x + pellet.position.x;
        pellet.position.y = stepSeconds * pellet.velocity.y + pellet.position.y;
    }
    for (std::size_t i = 0; i < world.run.animals.size(); ++i) {
        const Animal& animal = world.run.animals[i];
        if (animal.fitness > stats.generationBest) {
            stats.generationBest = animal.fitness;
            stats.bestAnimal = i;
            stats.currentBest = animal.network;
        }
        if (animal.fitness > stats.bestScore) {
            stats.bestScore = animal.fitness;
            stats.allTimeBest = animal.network;
        }
    }
    if (stats.animalsAlive > 0 && stats.generationTime < rules.time.generationSeconds) return false;

    const float generationBest = stats.generationBest;
    stats.generation = stats.generation + 1;
    stats.animalsAlive = static_cast<int32_t>(world.run.animals.size());
    stats.generationTime = 0.0f;
    stats.generationBest = 0.0f;
    float sum = 0.0f;
    for (const Animal& animal : world.run.animals) sum += animal.fitness;
    stats.history.push_back({stats.generation, sum / static_cast<float>(world.run.animals.size()), generationBest});
    breedNextGeneration(world.run.animals, world.run.rng, rules);
    respawnFood(world.run.food, world.run.rng, rules);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    long long generations = 10;
    bool momentum = false;
    bool holdKey = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--generations" && i + 1 < argc) generations = std::atoll(argv[++i]);
        else if (arg == "--momentum") momentum = true;
        else if (arg == "--hold-key") holdKey = true;
        else {
            std::fputs("usage: zelvane-straightforward [--seed N] [--generations N] [--momentum] [--hold-key]\n", stderr);
            return 2;
        }
    }

    World world = makeWorld(seed, momentum ? SteeringMode::Momentum : SteeringMode::Kinematic);
    long long animalSteps = 0;
    for (long long ended = 0; ended < generations;) {
        if (!step(world, holdKey, animalSteps)) continue;
        ++ended;
        const GenerationRecord& record = world.run.stats.history.back();
        std::printf("%" PRId32 " %.9g %.9g\n", record.generation, static_cast<double>(record.averageFitness),
                    static_cast<double>(world.run.stats.bestScore));
    }
    std::fprintf(stderr, "living-animal steps: %lld\n", animalSteps);
    return 0;
}
