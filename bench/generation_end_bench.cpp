// zelvane-generation-end-bench: what a generation end costs in a large world,
// against the generation's ordinary steps, and which of its parts cost.
//
// For each size it runs a world (at the default density of pellets, with
// generations of --seconds simulated seconds) through --ends generation ends.
// The step that ends a generation is timed whole (beyond an ordinary step of
// the run), and before it, on a copy of the world as it stands, the parts the
// end is made of are timed one by one on the same threads: the record of the end
// (the fitness sorted, the weights' diversity, the weights copied), the
// ranking and breeding and the pellets' respawn (on one thread: they draw), and
// the genome map that the trainer's log and the window work out from the
// record after the step.
//
//   zelvane-generation-end-bench [--sizes A/P,...] [--ends N] [--seconds S] [--threads N] [--seed N]
//                                [--no-parts] [--no-map]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/rules.h"
#include "base/worker_team.h"
#include "evolution/breeding.h"
#include "evolution/genome_map.h"
#include "sim/population.h"
#include "world/scenario.h"
#include "world_sizes.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds of each part of a generation end, worked on a copy of `world`.
struct Parts {
    std::vector<double> fitnessSort, diversity, weightsCopy, ranking, breeding, respawn, map;
    std::vector<float> weights;  // the copied weights' storage, reused
};

// A volatile sink, so that no part is optimised away.
volatile double sink = 0;

void timeParts(const World& world, Parts& parts, bool withMap, WorkerTeam* team) {
    const std::vector<Animal>& animals = world.run.animals;
    auto start = std::chrono::steady_clock::now();
    std::vector<float> fitness;
    for (const Animal& animal : animals) fitness.push_back(animal.fitness);
    std::sort(fitness.begin(), fitness.end());
    parts.fitnessSort.push_back(secondsSince(start) * 1e3);
    sink = sink + fitness.front();

    start = std::chrono::steady_clock::now();
    std::vector<double> diversityScratch;
    sink = sink + weightDiversity(animals, team, diversityScratch);
    parts.diversity.push_back(secondsSince(start) * 1e3);

    // Into storage kept from the last end, as the world's record reuses its own.
    std::vector<float>& weights = parts.weights;
    weights.clear();
    start = std::chrono::steady_clock::now();
    for (const Animal& animal : animals)
        weights.insert(weights.end(), animal.network.packedWeights.begin(), animal.network.packedWeights.end());
    parts.weightsCopy.push_back(secondsSince(start) * 1e3);

    if (withMap) {
        const std::size_t perNetwork = animals.front().network.packedWeights.size();
        std::vector<const float*> rows;
        for (std::size_t i = 0; i < animals.size(); ++i) rows.push_back(weights.data() + i * perNetwork);
        start = std::chrono::steady_clock::now();
        sink = sink + genomeMap(rows, perNetwork, team).share[0];
        parts.map.push_back(secondsSince(start) * 1e3);
    }

    Run run = world.run;  // copied before the clock starts
    std::vector<Animal> ranked = world.run.animals;
    start = std::chrono::steady_clock::now();
    std::sort(ranked.begin(), ranked.end(), [](const Animal& a, const Animal& b) { return a.fitness > b.fitness; });
    parts.ranking.push_back(secondsSince(start) * 1e3);

    std::vector<Network> parents;
    start = std::chrono::steady_clock::now();
    breedNextGeneration(run.animals, parents, run.rng, run.rules);
    parts.breeding.push_back(secondsSince(start) * 1e3);

    start = std::chrono::steady_clock::now();
    respawnFood(run.food, run.rng, run.rules);
    parts.respawn.push_back(secondsSince(start) * 1e3);
}

int usage() {
    std::fprintf(stderr,
                 "usage: zelvane-generation-end-bench [--sizes A/P,...] [--ends N] [--seconds S] [--threads N]\n"
                 "                                    [--seed N] [--no-parts] [--no-map]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<WorldSize> sizes = {{2000, 4000}, {5000, 12000}};
    int ends = 3;
    float generationSeconds = 2.0f;
    int32_t threads = 1;
    uint64_t seed = 1;
    bool withParts = true;
    bool withMap = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--sizes" && hasValue) {
            if (!parseSizes(argv[++i], sizes)) return usage();
        } else if (arg == "--ends" && hasValue) {
            ends = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && hasValue) {
            generationSeconds = static_cast<float>(std::atof(argv[++i]));
        } else if (arg == "--threads" && hasValue) {
            threads = std::atoi(argv[++i]);
        } else if (arg == "--seed" && hasValue) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--no-parts") {
            withParts = false;
        } else if (arg == "--no-map") {
            withMap = false;
        } else {
            return usage();
        }
    }
    if (ends < 1 || threads < 1 || threads > 256 || !(generationSeconds > 0)) return usage();

    std::printf("seed %llu, generations of %.1f s, %d thread%s, medians of %d generation ends (ms)\n",
                static_cast<unsigned long long>(seed), generationSeconds, threads, threads == 1 ? "" : "s", ends);
    WorkerTeam partsTeam(threads);
    for (const WorldSize& size : sizes) {
        const Rules rules = scaledRules(size, generationSeconds);
        World world = makeWorld(rules, seed);
        world.threads = threads;
        const FrameRequest noKeys;
        double ordinarySeconds = 0;
        long long ordinarySteps = 0;
        std::vector<double> endMs;
        Parts parts;
        while (static_cast<int>(endMs.size()) < ends) {
            // The step about to end the generation by its time (or by the
            // last death, which the parts then miss).
            const float nextTime = rules.stepSeconds() + world.run.stats.generationTime;
            if (withParts && !(nextTime < rules.time.generationSeconds)) timeParts(world, parts, withMap, threads > 1 ? &partsTeam : nullptr);
            const auto start = std::chrono::steady_clock::now();
            const bool end = updateStep(world, noKeys, nullptr);
            const double seconds = secondsSince(start);
            if (end) {
                endMs.push_back(seconds * 1e3);
            } else {
                ordinarySeconds += seconds;
                ++ordinarySteps;
            }
        }
        const double stepMs = ordinarySeconds * 1e3 / static_cast<double>(std::max(ordinarySteps, 1LL));
        const double generationMs = stepMs * static_cast<double>(ordinarySteps) / ends;
        std::printf("%d/%d: ordinary step %.3f, a generation's steps %.1f, generation end %.2f beyond a step"
                    " (%.1f %% of the generation)\n",
                    size.animals, size.pellets, stepMs, generationMs, median(endMs) - stepMs,
                    (median(endMs) - stepMs) / generationMs * 100);
        if (withParts)
            std::printf("  parts: fitness sorted %.2f, diversity %.2f, weights copied (on one thread) %.2f,"
                        " ranking %.2f, ranking and breeding %.2f, pellets respawned %.2f, genome map %s\n",
                        median(parts.fitnessSort), median(parts.diversity), median(parts.weightsCopy),
                        median(parts.ranking), median(parts.breeding), median(parts.respawn),
                        withMap ? std::to_string(median(parts.map)).c_str() : "not timed");
        std::fflush(stdout);
    }
    return 0;
}
