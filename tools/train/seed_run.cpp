#include "seed_run.h"

#include <string>
#include <vector>

#include "evolution/genome_map.h"

GenerationSummary summarizeGeneration(uint64_t seed, const World& world, bool withComponents) {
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
    if (!withComponents) return summary;
    // The components of the weights as they were before breeding, worked out
    // here, after the step, from its record.
    const std::vector<float>& weights = world.lastEnd.weights;
    const std::size_t count = world.run.animals.size();
    const std::size_t perNetwork = count == 0 ? 0 : weights.size() / count;
    std::vector<const float*> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) rows.push_back(weights.data() + i * perNetwork);
    const GenomeMap map = genomeMap(rows, perNetwork);
    summary.pc1 = static_cast<float>(map.share[0]);
    summary.pc2 = static_cast<float>(map.share[1]);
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
        const GenerationSummary summary = summarizeGeneration(seed, world, settings.logRows);
        line.clear();
        row.clear();
        appendOutputLine(line, summary, withSeed);
        if (settings.logRows) appendLogRow(row, summary);
        if (!emit(line, row)) return false;
    }
    return true;
}
