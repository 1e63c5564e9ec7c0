// zelvane-bench: times the real update step (updateStep, as the trainer and
// fast mode run it) on a fixed seed, and reports microseconds per living
// animal per step for the fast path at each vector width and for the plain
// path (plain pellet scans, reference forward pass, tanh through tanhl), all
// measured in this same run on the same workload. Also checks that every
// path produced the same history and counts heap allocations made inside
// steps.
//
// With --scaling it times worlds of three sizes at the default world's
// density of pellets instead: 50 animals and 100 pellets in 1200 x 1200, 500
// and 1000 in 3795 x 3795, 2000 and 4000 in 7589 x 7589, each over its first
// --steps update steps (default 600; --sizes 50/100,2000/100 names others:
// animals/pellets), and reports the cost per living animal
// per step on every path, and how long the steps that end a generation
// (sorting, breeding, the generation's statistics) take beyond the others
// (with generations of two simulated seconds, so that there are some).
//
// With --searches it times the nearest-pellet search alone, on the vector
// paths: each world of --sizes (default 50/100 and 2000/4000) is stepped
// --steps update steps, then the pellet index of its food answers every
// animal's search again and again (the scan over every pellet below 512
// pellets, the grid from there on), and the cost per search is reported
// against the first size's, with a check that every answer is the rule's.
//
//   zelvane-bench [--seed N] [--generations N] [--repeats N] [--momentum] [--fast-only]
//                 [--only avx512|avx2|sse2|plain]
//   zelvane-bench --scaling [--steps N] [--sizes A/P,...] [--seed N] [--repeats N] [--momentum]
//                 [--fast-only] [--only avx512|avx2|sse2|plain]
//   zelvane-bench --searches [--steps N] [--sizes A/P,...] [--seed N] [--repeats N] [--only avx512|avx2|sse2]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/rules.h"
#include "base/simd_level.h"
#include "fast/pellet_index.h"
#include "world/scenario.h"
#include "world_sizes.h"

namespace {

// Heap allocations since start; the step must make none outside generation ends.
long long allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// The over-aligned form (the lanes of the side-by-side pass use it).
void* operator new(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    const std::size_t align = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

struct Path {
    const char* name;
    const char* key;  // for --only
    StepPath step;
    SimdLevel simd;
};

struct TimedRun {
    double seconds = 0;
    long long animalSteps = 0;       // living animals summed over the steps
    long long steps = 0;
    long long firstAllocations = 0;  // in the first generation (buffers and stored networks filled once)
    long long stepAllocations = 0;   // later, in steps that ended no generation
    long long endAllocations = 0;    // later, in steps that ended one (breeding)
    std::vector<GenerationRecord> history;
    float bestScore = 0;
};

TimedRun runOnce(const Path& path, uint64_t seed, int generations, SteeringMode mode, int32_t threads) {
    World world = makeWorld(seed, mode, path.simd);
    world.path = path.step;
    world.threads = threads;
    const FrameRequest noKeys;
    TimedRun run;
    int ended = 0;
    const auto start = std::chrono::steady_clock::now();
    while (ended < generations) {
        run.animalSteps += world.run.stats.animalsAlive;
        ++run.steps;
        const long long before = allocations;
        const bool end = advanceStep(world, noKeys, nullptr);  // as a frame steps
        (ended == 0 ? run.firstAllocations : end ? run.endAllocations : run.stepAllocations) += allocations - before;
        ended += end ? 1 : 0;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.history = world.run.stats.history;
    run.bestScore = world.run.stats.bestScore;
    return run;
}

bool sameHistory(const TimedRun& a, const TimedRun& b) {
    if (a.history.size() != b.history.size() || std::memcmp(&a.bestScore, &b.bestScore, sizeof(float)) != 0)
        return false;
    for (std::size_t i = 0; i < a.history.size(); ++i)
        if (a.history[i].generation != b.history[i].generation ||
            std::memcmp(&a.history[i].averageFitness, &b.history[i].averageFitness, sizeof(float)) != 0)
            return false;
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int usage() {
    std::fputs("usage: zelvane-bench [--seed N] [--generations N] [--repeats N] [--momentum] [--fast-only]\n"
               "                     [--only avx512|avx2|sse2|plain] [--threads N]\n"
               "       zelvane-bench --scaling [--steps N] [--sizes A/P,...] [--seed N] [--repeats N] [--momentum]\n"
               "                     [--fast-only] [--only avx512|avx2|sse2|plain] [--threads N]\n"
               "       zelvane-bench --searches [--steps N] [--sizes A/P,...] [--seed N] [--repeats N]\n"
               "                     [--only avx512|avx2|sse2]\n"
               "  --threads N: the threads of the fast step, 1 to 256 (default 1); the plain path takes one\n",
               stderr);
    return 2;
}

struct ScaledRun {
    double perAnimalStep = 0;      // microseconds per living animal per step, over the steps that ended no generation
    std::vector<double> endExtra;  // per generation end: milliseconds beyond an ordinary step of the run
};

ScaledRun runScaled(const Path& path, const Rules& rules, uint64_t seed, int steps, SteeringMode mode,
                    int32_t threads) {
    World world = makeWorld(rules, seed, mode, path.simd);
    world.path = path.step;
    world.threads = threads;
    const FrameRequest noKeys;
    double ordinarySeconds = 0;
    long long ordinaryAnimalSteps = 0;
    long long ordinarySteps = 0;
    std::vector<double> endSeconds;
    for (int i = 0; i < steps; ++i) {
        const int32_t alive = world.run.stats.animalsAlive;
        const auto start = std::chrono::steady_clock::now();
        const bool end = advanceStep(world, noKeys, nullptr);  // as a frame steps
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (end) {
            endSeconds.push_back(seconds);
        } else {
            ordinarySeconds += seconds;
            ordinaryAnimalSteps += alive;
            ++ordinarySteps;
        }
    }
    ScaledRun run;
    run.perAnimalStep = ordinarySeconds * 1e6 / static_cast<double>(std::max(ordinaryAnimalSteps, 1LL));
    const double ordinaryStep = ordinarySeconds / static_cast<double>(std::max(ordinarySteps, 1LL));
    for (double seconds : endSeconds) run.endExtra.push_back((seconds - ordinaryStep) * 1e3);
    return run;
}

int scalingTable(const std::vector<Path>& paths, const std::vector<WorldSize>& sizes, uint64_t seed, int steps,
                 int repeats, SteeringMode mode, int32_t threads) {
    std::printf("worlds at the default density of pellets, seed %llu, %s, the first %d update steps, %d thread%s"
                " (one below %d living animals), median of %d\n",
                static_cast<unsigned long long>(seed), mode == SteeringMode::Momentum ? "Momentum" : "Kinematic",
                steps, threads, threads == 1 ? "" : "s", parallelStepThreshold, repeats);
    std::printf("  %-16s %-12s", "animals/pellets", "world");
    for (const Path& path : paths) std::printf(" %-24s", path.name);
    std::printf(" generation end, fastest path\n");
    std::vector<double> first(paths.size(), 0);
    for (const WorldSize& size : sizes) {
        const Rules rules = scaledRules(size, 2.0f);
        char label[32];
        char world[32];
        std::snprintf(label, sizeof label, "%d/%d", size.animals, size.pellets);
        std::snprintf(world, sizeof world, "%dx%d", rules.world.width, rules.world.height);
        std::printf("  %-16s %-12s", label, world);
        std::vector<double> ends;
        for (std::size_t p = 0; p < paths.size(); ++p) {
            std::vector<double> perAnimalStep;
            for (int r = 0; r < repeats; ++r) {
                const ScaledRun run = runScaled(paths[p], rules, seed, steps, mode, threads);
                perAnimalStep.push_back(run.perAnimalStep);
                if (p == 0) ends.insert(ends.end(), run.endExtra.begin(), run.endExtra.end());
            }
            const double us = median(perAnimalStep);
            if (first[p] == 0) first[p] = us;
            char cell[48];
            std::snprintf(cell, sizeof cell, "%.3f us (%.2fx)", us, us / first[p]);
            std::printf(" %-24s", cell);
        }
        if (ends.empty())
            std::printf(" none in these steps\n");
        else
            std::printf(" %.2f ms more than a step (median of %zu)\n", median(ends), ends.size());
        std::fflush(stdout);
    }
    std::printf("(x: the cost per animal-step against the 50/100 world on the same path)\n");
    return 0;
}

// Nanoseconds per nearest-pellet search, over the places of every living
// animal of a world after `steps` steps, searched again and again for a
// tenth of a second or more. False in `same` when an answer differs from
// the rule's.
double timedSearches(const Path& path, const World& world, bool& same) {
    PelletIndex index;
    loadPelletIndex(index, world.run.food, path.simd);
    SearchScratch scratch;
    std::vector<float> x, y;
    for (const Animal& animal : world.run.animals) {
        if (!animal.alive) continue;
        x.push_back(animal.position.x);
        y.push_back(animal.position.y);
    }
    const std::size_t count = x.size();
    x.resize(count + 16);  // readable up to a multiple of 16
    y.resize(count + 16);
    std::vector<NearestPellet> nearest(count);
    nearestPellets(index, x.data(), y.data(), count, nearest.data(), scratch);
    for (std::size_t i = 0; i < count; ++i) {
        const NearestPellet rule = nearestUneatenPellet(world.run.food, {x[i], y[i]});
        same = same && rule.index == nearest[i].index &&
               std::memcmp(&rule.distance, &nearest[i].distance, sizeof(float)) == 0;
    }
    long long searches = 0;
    double seconds = 0;
    const auto start = std::chrono::steady_clock::now();
    while (seconds < 0.1) {
        for (int r = 0; r < 16; ++r) nearestPellets(index, x.data(), y.data(), count, nearest.data(), scratch);
        searches += 16 * static_cast<long long>(count);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds * 1e9 / static_cast<double>(searches);
}

int searchTable(const std::vector<Path>& paths, const std::vector<WorldSize>& sizes, uint64_t seed, int steps,
                int repeats, SteeringMode mode) {
    std::printf("the nearest-pellet search alone, after the first %d update steps at the default density of pellets,"
                " seed %llu, median of %d\n",
                steps, static_cast<unsigned long long>(seed), repeats);
    std::printf("  %-16s %-12s", "animals/pellets", "world");
    for (const Path& path : paths) std::printf(" %-24s", path.name);
    std::printf("\n");
    std::vector<World> worlds;
    for (const WorldSize& size : sizes) {
        World world = makeWorld(scaledRules(size, 2.0f), seed, mode, paths.front().simd);
        const FrameRequest noKeys;
        for (int i = 0; i < steps; ++i) advanceStep(world, noKeys, nullptr);
        settleNetworks(world);
        worlds.push_back(std::move(world));
    }
    // Interleaved, so that a busy moment of the machine hits every size alike.
    std::vector<std::vector<std::vector<double>>> ns(sizes.size(), std::vector<std::vector<double>>(paths.size()));
    bool same = true;
    for (int r = 0; r < repeats; ++r)
        for (std::size_t s = 0; s < sizes.size(); ++s)
            for (std::size_t p = 0; p < paths.size(); ++p) ns[s][p].push_back(timedSearches(paths[p], worlds[s], same));
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        char label[32];
        char size[32];
        std::snprintf(label, sizeof label, "%d/%d", sizes[s].animals, sizes[s].pellets);
        std::snprintf(size, sizeof size, "%dx%d", worlds[s].run.rules.world.width, worlds[s].run.rules.world.height);
        std::printf("  %-16s %-12s", label, size);
        for (std::size_t p = 0; p < paths.size(); ++p) {
            char cell[48];
            std::snprintf(cell, sizeof cell, "%.1f ns (%.2fx)", median(ns[s][p]), median(ns[s][p]) / median(ns[0][p]));
            std::printf(" %-24s", cell);
        }
        std::printf("\n");
    }
    std::printf("(x: the cost per search against the first world on the same path)\n");
    std::printf("every answer the rule's: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    int generations = 8;
    int repeats = 3;
    bool momentum = false;
    bool fastOnly = false;
    std::string only;  // one path alone, for profiling it
    bool scaling = false;
    bool searches = false;
    bool sizesGiven = false;
    int32_t threads = 1;
    int steps = 600;
    std::vector<WorldSize> sizes = {{50, 100}, {500, 1000}, {2000, 4000}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--generations" && hasValue) generations = std::atoi(argv[++i]);
        else if (arg == "--repeats" && hasValue) repeats = std::atoi(argv[++i]);
        else if (arg == "--momentum") momentum = true;
        else if (arg == "--fast-only") fastOnly = true;
        else if (arg == "--only" && hasValue) only = argv[++i];
        else if (arg == "--scaling") scaling = true;
        else if (arg == "--searches") searches = true;
        else if (arg == "--threads" && hasValue) threads = std::atoi(argv[++i]);
        else if (arg == "--steps" && hasValue) steps = std::atoi(argv[++i]);
        else if (arg == "--sizes" && hasValue) {
            if (!parseSizes(argv[++i], sizes)) return usage();
            sizesGiven = true;
        }
        else return usage();
    }
    if (generations < 1 || repeats < 1 || steps < 1 || threads < 1 || threads > 256) return usage();

    std::vector<Path> paths;
    if (supportedSimdLevel() >= SimdLevel::Avx512)
        paths.push_back({"fast, AVX-512", "avx512", StepPath::Fast, SimdLevel::Avx512});
    if (supportedSimdLevel() >= SimdLevel::Avx2)
        paths.push_back({"fast, AVX2", "avx2", StepPath::Fast, SimdLevel::Avx2});
    paths.push_back({"fast, SSE2 (portable)", "sse2", StepPath::Fast, SimdLevel::Portable});
    if (!fastOnly || !only.empty())
        paths.push_back({"plain (reference)", "plain", StepPath::Plain, SimdLevel::Portable});
    if (!only.empty()) {
        std::vector<Path> chosen;
        for (const Path& path : paths)
            if (only == path.key) chosen.push_back(path);
        if (chosen.empty()) return usage();  // unknown, or not supported here
        paths = chosen;
        fastOnly = true;  // no plain path to compare with
    }

    const SteeringMode mode = momentum ? SteeringMode::Momentum : SteeringMode::Kinematic;
    if (searches) {
        std::vector<Path> vectorPaths;
        for (const Path& path : paths)
            if (path.step == StepPath::Fast) vectorPaths.push_back(path);
        if (vectorPaths.empty()) return usage();
        return searchTable(vectorPaths, sizesGiven ? sizes : std::vector<WorldSize>{{50, 100}, {2000, 4000}}, seed,
                           steps, repeats, mode);
    }
    if (scaling) return scalingTable(paths, sizes, seed, steps, repeats, mode, threads);
    std::vector<std::vector<double>> perAnimalStep(paths.size());
    std::vector<TimedRun> last(paths.size());
    // Interleaved, so that a busy moment of the machine hits every path alike.
    for (int r = 0; r < repeats; ++r) {
        for (std::size_t p = 0; p < paths.size(); ++p) {
            last[p] = runOnce(paths[p], seed, generations, mode, threads);
            perAnimalStep[p].push_back(last[p].seconds * 1e6 / static_cast<double>(last[p].animalSteps));
        }
    }

    std::printf("seed %llu, %d generations, %s, %lld steps, %lld living-animal steps per run, median of %d\n",
                static_cast<unsigned long long>(seed), generations, momentum ? "Momentum" : "Kinematic",
                last[0].steps, last[0].animalSteps, repeats);
    const double plain = fastOnly ? 0 : median(perAnimalStep.back());
    bool identical = true;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        const double us = median(perAnimalStep[p]);
        std::printf("  %-22s %6.3f us per living animal per step", paths[p].name, us);
        if (!fastOnly) std::printf("  (%5.1fx)", plain / us);
        std::printf("  allocations after the first generation: %lld in steps, %lld at %d generation ends\n",
                    last[p].stepAllocations, last[p].endAllocations, generations - 1);
        identical = identical && sameHistory(last[p], last[0]);
    }
    std::printf("histories of all paths identical: %s\n", identical ? "yes" : "NO");
    return identical ? 0 : 1;
}
