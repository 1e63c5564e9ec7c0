#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <condition_variable>
#include <string>
#include <vector>

#include "generation_log.h"
#include "progress_line.h"
#include "sweep.h"

namespace {

// Generations per seed differ, so that seeds end at different times.
int generationsOf(uint64_t seed) { return static_cast<int>(seed % 4) + 1; }

std::string lineOf(uint64_t seed, int generation) {
    return std::to_string(seed) + " " + std::to_string(generation) + "\n";
}
std::string rowOf(uint64_t seed, int generation) {
    return std::to_string(seed) + "," + std::to_string(generation) + "\n";
}

std::string readAll(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

struct SweepResult {
    int status;
    std::string lines;
    std::string rows;
};

SweepResult sweep(const std::vector<uint64_t>& seeds, unsigned jobs, const SeedRunner& run,
                  const std::atomic<int>& stop) {
    std::FILE* lines = std::tmpfile();
    std::FILE* log = std::tmpfile();
    SweepOutput output;
    output.lines = lines;
    output.log = log;
    const int status = runSweep(seeds, jobs, run, output, stop);
    SweepResult result{status, readAll(lines), readAll(log)};
    std::fclose(lines);
    std::fclose(log);
    return result;
}

}  // namespace

// The first seed's run waits until the last seed has finished, so with two
// threads or more every later seed ends before the first: the order of the
// output must come from the seeds, not from the threads.
TEST(Sweep, OutputIsInSeedOrderWhateverTheThreads) {
    const std::vector<uint64_t> seeds = {2, 3, 5, 8, 13, 21, 34, 55, 89, 144};
    std::string expectedLines;
    std::string expectedRows;
    for (const uint64_t seed : seeds)
        for (int g = 1; g <= generationsOf(seed); ++g) {
            expectedLines += lineOf(seed, g);
            expectedRows += rowOf(seed, g);
        }

    for (const unsigned jobs : {1u, 2u, 3u, 16u}) {
        std::mutex mutex;
        std::condition_variable lastDone;
        bool lastFinished = false;
        const SeedRunner run = [&](uint64_t seed, const GenerationEmitter& emit) {
            if (seed == seeds.front() && jobs > 1) {
                std::unique_lock<std::mutex> lock(mutex);
                lastDone.wait(lock, [&] { return lastFinished; });
            }
            for (int g = 1; g <= generationsOf(seed); ++g)
                if (!emit(lineOf(seed, g), rowOf(seed, g))) return false;
            if (seed == seeds.back()) {
                std::lock_guard<std::mutex> lock(mutex);
                lastFinished = true;
                lastDone.notify_all();
            }
            return true;
        };
        const std::atomic<int> noStop{0};
        const SweepResult result = sweep(seeds, jobs, run, noStop);
        EXPECT_EQ(result.status, 0) << jobs;
        EXPECT_EQ(result.lines, expectedLines) << jobs << " threads";
        EXPECT_EQ(result.rows, expectedRows) << jobs << " threads";
    }
}

// A stop asked for in the middle of a seed ends the sweep with 128 + the
// signal, and what was written is the start of the full output, in whole lines.
TEST(Sweep, StopEndsWithWholeLines) {
    const std::vector<uint64_t> seeds = {1, 2, 3, 4, 5, 6};
    for (const unsigned jobs : {1u, 2u}) {
        std::atomic<int> stop{0};
        const SeedRunner run = [&](uint64_t seed, const GenerationEmitter& emit) {
            for (int g = 1; g <= 3; ++g) {
                if (stop.load() != 0) return false;
                if (!emit(lineOf(seed, g), rowOf(seed, g))) return false;
                if (seed == 3 && g == 2) stop.store(15);
            }
            return true;
        };
        const SweepResult result = sweep(seeds, jobs, run, stop);
        EXPECT_EQ(result.status, 128 + 15);
        std::string full;
        for (const uint64_t seed : seeds)
            for (int g = 1; g <= 3; ++g) full += lineOf(seed, g);
        EXPECT_EQ(full.compare(0, result.lines.size(), result.lines), 0) << result.lines;
        EXPECT_TRUE(result.lines.empty() || result.lines.back() == '\n');
        // Seed 3 never finishes, so nothing of a later seed may appear.
        EXPECT_EQ(result.lines.find(lineOf(4, 1)), std::string::npos) << result.lines;
        // One thread runs the seeds one after another: everything up to the stop.
        if (jobs == 1) {
            EXPECT_EQ(result.lines, full.substr(0, full.find(lineOf(3, 3)))) << result.lines;
        }
    }
}

// Streams without a descriptor (a stream of memory) take the lines too.
TEST(Sweep, WritesToAStreamOfMemory) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&text, &size);
    ASSERT_NE(memory, nullptr);
    const SeedRunner run = [&](uint64_t seed, const GenerationEmitter& emit) {
        for (int g = 1; g <= 2; ++g)
            if (!emit(lineOf(seed, g), rowOf(seed, g))) return false;
        return true;
    };
    SweepOutput output;
    output.lines = memory;
    const std::atomic<int> noStop{0};
    EXPECT_EQ(runSweep({4, 5}, 2, run, output, noStop), 0);
    std::fclose(memory);
    EXPECT_EQ(std::string(text, size), lineOf(4, 1) + lineOf(4, 2) + lineOf(5, 1) + lineOf(5, 2));
    std::free(text);
}

// The trainer and Python's sweep share the CPUs alike: a sweep never runs
// more threads than CPUs unless both counts are given.
TEST(Sweep, SharesTheCpusBetweenRunsAndTheirThreads) {
    struct Case {
        unsigned cpus;
        bool manyRuns;
        unsigned jobs;
        int32_t threads;
        unsigned wantJobs;
        int32_t wantThreads;
    };
    const Case cases[] = {
        {8, false, 0, 0, 1, 8},    // one run takes every CPU
        {8, false, 0, 3, 1, 3},    // or its --threads
        {400, false, 0, 0, 1, 256},
        {8, true, 0, 0, 8, 1},     // a sweep: a run on each CPU
        {8, true, 0, 4, 2, 4},     // each run's threads given: as many runs as fit
        {8, true, 0, 3, 2, 3},
        {8, true, 0, 16, 1, 16},   // more threads than CPUs: still one run
        {8, true, 2, 0, 2, 4},     // the runs given: the CPUs left to each
        {8, true, 3, 0, 3, 2},
        {8, true, 16, 0, 16, 1},
        {8, true, 4, 4, 4, 4},     // both given: as given
        {0, true, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const ThreadShare share = shareCpus(c.cpus, c.manyRuns, c.jobs, c.threads);
        EXPECT_EQ(share.jobs, c.wantJobs) << c.cpus << " CPUs, jobs " << c.jobs << ", threads " << c.threads;
        EXPECT_EQ(share.threads, c.wantThreads) << c.cpus << " CPUs, jobs " << c.jobs << ", threads " << c.threads;
    }
}

TEST(GenerationLog, NearestRankOfFiftyValues) {
    std::vector<float> sorted;
    for (int i = 1; i <= 50; ++i) sorted.push_back(static_cast<float>(i) * 0.5f);
    const struct {
        int percent;
        float expected;
    } cases[] = {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 1.0f}, {10, 2.5f}, {50, 12.5f}, {51, 13.0f}, {90, 22.5f}, {100, 25.0f}};
    for (const auto& c : cases) EXPECT_EQ(nearestRank(sorted, c.percent), c.expected) << c.percent;
    EXPECT_EQ(nearestRank({7.0f}, 0), 7.0f);
    EXPECT_EQ(nearestRank({7.0f}, 90), 7.0f);
}

TEST(GenerationLog, LineAndRowText) {
    GenerationSummary summary;
    summary.seed = 18446744073709551615ull;
    summary.generation = 3;
    summary.steps = 7200;
    summary.alive = 12;
    summary.averageFitness = 8.46451569f;
    summary.generationBest = 69.4112473f;
    summary.bestScore = 172.905777f;
    setFitnessPercentiles(summary, {-1.5f, 0.1f, 2.0f, 3.0f, 4.0f});
    summary.diversity = 12.25f;
    summary.pc1 = 0.625f;
    summary.pc2 = 0.125f;
    std::string text;
    appendOutputLine(text, summary, false);
    appendOutputLine(text, summary, true);
    EXPECT_EQ(text, "3 8.46451569 172.905777\n18446744073709551615 3 8.46451569 172.905777\n");
    std::string row;
    appendLogRow(row, summary);
    EXPECT_EQ(row, "18446744073709551615,3,7200,12,8.46451569,69.4112473,172.905777,-1.5,-1.5,2,4,4,12.25,0.625,0.125\n");
    EXPECT_EQ(std::string(generationLogHeader),
              "seed,generation,steps,alive,average_fitness,generation_best,best_score,"
              "fitness_min,fitness_p10,fitness_p50,fitness_p90,fitness_max,diversity,pc1,pc2");
}

// ---------------------------------------------------------------- the progress line

TEST(ProgressLine, SaysHowFarHowFastAndHowLong) {
    struct Case {
        long long done, total;
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, 0.0, "0 of 10 generations"},
        {0, 10, 3.0, "0 of 10 generations"},
        {5, 10, 2.0, "5 of 10 generations, 2.5 per second, 0:02 left"},
        {1, 3, 0.5, "1 of 3 generations, 2.0 per second, 0:01 left"},
        {100, 7300, 1.0, "100 of 7300 generations, 100 per second, 1:12 left"},
        {1, 3602, 1.0, "1 of 3602 generations, 1.0 per second, 1:00:01 left"},
        {10, 10, 4.0, "10 of 10 generations, 2.5 per second, 0:00 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText(c.done, c.total, c.seconds), c.text) << c.done << " of " << c.total;
}
