#include "seed_run.h"

#include <string>

GenerationSummary summarizeGeneration(uint64_t seed, const World& world) {
    const GenerationRecord& record = world.run.stats.history.back();
    GenerationSummary summary;
    summary.seed = seed;
    summary.generation = record.generation;
    summary.steps = world.lastEnd.steps;
    summary.alive = world.lastEnd.animalsAlive;
    summary.averageFitness = record.averageFitness;
    summary.generationBest = record.generationBest;
    summary.bestScore = world.run.stats.bestScore;
    setFitnessPercentiles(summary, world.lastEnd.fitness);
    summary.diversity = world.lastEnd.diversity;
    return summary;
}

bool runSeed(World& world, uint64_t seed, const TrainSettings& settings, bool withSeed, const GenerationEmitter& emit,
             const std::atomic<int>& stop, StepCounts* counts) {
    FrameRequest request;
    request.keepSpeed = settings.keepSpeed;
    std::string line;
    std::string row;
    long long ended = 0;
    long long steps = 0;
    long long animalSteps = 0;
    const auto count = [&] {
        if (counts == nullptr) return;
        counts->steps += steps;
        counts->animalSteps += animalSteps;
        steps = animalSteps = 0;
    };
    while (ended < settings.generations) {
        if (stop.load(std::memory_order_relaxed) != 0) {
            count();
            return false;
        }
        ++steps;
        animalSteps += world.run.stats.animalsAlive;
        if (!updateStep(world, request, nullptr)) continue;
        count();
        ++ended;
        const GenerationSummary summary = summarizeGeneration(seed, world);
        line.clear();
        row.clear();
        appendOutputLine(line, summary, withSeed);
        appendLogRow(row, summary);
        if (!emit(line, row)) return false;
    }
    return true;
}
