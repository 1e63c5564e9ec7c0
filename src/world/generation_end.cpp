#include "world/generation_end.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "base/worker_team.h"
#include "evolution/breeding.h"
#include "sim/population.h"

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

// Part `job` of `jobs` of 0..count: nearly equal runs in order.
std::size_t partStart(std::size_t count, int32_t job, int32_t jobs) {
    return count * static_cast<std::size_t>(job) / static_cast<std::size_t>(jobs);
}

}  // namespace

// The same sums as above, each in the same order: a thread sums the centroid
// of its run of weights over all animals in array order, then the squared
// distances of its run of animals, each over the weights in order; the
// caller adds the distances up in array order.
float weightDiversity(const std::vector<Animal>& animals, WorkerTeam* team, std::vector<double>& scratch) {
    if (team == nullptr || team->size() < 2 || animals.empty()) return weightDiversity(animals);
    const std::size_t count = animals.size();
    const std::size_t weights = animals.front().network.packedWeights.size();
    scratch.assign(weights + count, 0.0);
    double* const centroid = scratch.data();
    double* const distance = scratch.data() + weights;
    const int32_t jobs = team->size();
    team->run(jobs, [&](int32_t job, int32_t) {
        const std::size_t begin = partStart(weights, job, jobs);
        const std::size_t end = partStart(weights, job + 1, jobs);
        for (const Animal& animal : animals) {
            assert(animal.network.packedWeights.size() == weights);
            const float* packed = animal.network.packedWeights.data();
            for (std::size_t w = begin; w < end; ++w) centroid[w] += packed[w];
        }
        for (std::size_t w = begin; w < end; ++w) centroid[w] /= static_cast<double>(count);
    });
    team->run(jobs, [&](int32_t job, int32_t) {
        const std::size_t end = partStart(count, job + 1, jobs);
        for (std::size_t i = partStart(count, job, jobs); i < end; ++i) {
            const float* packed = animals[i].network.packedWeights.data();
            double squared = 0.0;
            for (std::size_t w = 0; w < weights; ++w) {
                const double d = packed[w] - centroid[w];
                squared += d * d;
            }
            distance[i] = std::sqrt(squared);
        }
    });
    double distances = 0.0;
    for (std::size_t i = 0; i < count; ++i) distances += distance[i];  // in array order, as above
    return static_cast<float>(distances / static_cast<double>(count));
}

namespace {

bool sharesOutPopulation(const World& world) {
    const std::size_t animals = world.run.animals.size();
    return world.threads > 1 && animals >= static_cast<std::size_t>(std::max(world.parallelFrom, 0));
}

// The world's threads for its generation end: from its parallel threshold of
// animals on, else none (the caller alone).
WorkerTeam* generationEndTeam(World& world) {
    return sharesOutPopulation(world) ? &world.scratch.threads.teamOf(world.threads) : nullptr;
}

}  // namespace

WorkerTeam* populationTeam(const World& world) {
    WorkerTeam* const team = world.scratch.threads.team.get();
    if (!sharesOutPopulation(world) || team == nullptr || team->size() != world.threads) return nullptr;
    return team;
}

namespace {

void recordGenerationEnd(World& world, WorkerTeam* team) {
    GenerationEnd& end = world.lastEnd;
    const std::vector<Animal>& animals = world.run.animals;
    end.steps = world.run.generationSteps;
    end.animalsAlive = world.run.stats.animalsAlive;
    end.fitness.clear();
    for (const Animal& animal : animals) end.fitness.push_back(animal.fitness);
    std::sort(end.fitness.begin(), end.fitness.end());
    end.diversity = weightDiversity(animals, team, world.scratch.diversity);
    end.weights.clear();
    if (team == nullptr) {
        for (const Animal& animal : animals)
            end.weights.insert(end.weights.end(), animal.network.packedWeights.begin(),
                               animal.network.packedWeights.end());
        return;
    }
    // One network after another, each at its place: every network of one
    // run has one shape.
    const std::size_t weights = animals.front().network.packedWeights.size();
    end.weights.resize(animals.size() * weights);
    const int32_t jobs = team->size();
    team->run(jobs, [&](int32_t job, int32_t) {
        const std::size_t last = partStart(animals.size(), job + 1, jobs);
        for (std::size_t i = partStart(animals.size(), job, jobs); i < last; ++i) {
            const std::vector<float>& packed = animals[i].network.packedWeights;
            assert(packed.size() == weights);
            std::memcpy(end.weights.data() + i * weights, packed.data(), weights * sizeof(float));
        }
    });
}

}  // namespace

void endGeneration(World& world) {
    WorkerTeam* const team = generationEndTeam(world);
    recordGenerationEnd(world, team);
    RunStats& stats = world.run.stats;
    const float generationBest = stats.generationBest;
    stats.generation = stats.generation + 1;
    stats.animalsAlive = static_cast<int32_t>(world.run.animals.size());
    stats.generationTime = 0.0f;
    stats.generationBest = 0.0f;
    float sum = 0.0f;
    for (const Animal& animal : world.run.animals) sum += animal.fitness;
    stats.history.push_back({stats.generation, sum / static_cast<float>(world.run.animals.size()), generationBest});
    // Breeding stays on the caller: nearly all of it is the chain of draws.
    breedNextGeneration(world.run.animals, world.scratch.breedingParents, world.run.rng, world.run.rules);
    respawnFood(world.run.food, world.run.rng, world.run.rules);
    world.run.generationSteps = 0;
}
