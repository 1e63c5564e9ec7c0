/*
 * Turns the summary of one ended generation into text: a space-separated line for standard output
 * and a comma-separated row for the CSV log. Both are appended to the caller's string, and writing
 * it out is left to the caller. The percentile fields must be set from sorted fitness before a row
 * is made, or they print as 0.
 */
#include "generation_log.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>

const char* const generationLogHeader =
    "seed,generation,steps,alive,average_fitness,generation_best,best_score,"
    "fitness_min,fitness_p10,fitness_p50,fitness_p90,fitness_max,diversity,pc1,pc2";

std::string manifestPathOf(const std::string& logPath) {
    const std::string csv = ".csv";
    // The strict comparison leaves a log named just ".csv" its whole name, giving
    // ".csv.manifest.json", while "run.csv" gives "run.manifest.json".
    if (logPath.size() > csv.size() && logPath.compare(logPath.size() - csv.size(), csv.size(), csv) == 0)
        return logPath.substr(0, logPath.size() - csv.size()) + ".manifest.json";
    return logPath + ".manifest.json";
}

namespace {

void appendFloat(std::string& text, float value) {
    char buffer[32];
    // Nine significant digits are enough to read back the same float.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    text += buffer;
}

}  // namespace

float nearestRank(const std::vector<float>& sorted, int percent) {
    assert(!sorted.empty() && percent >= 0 && percent <= 100);
    const std::size_t n = sorted.size();
    // ceil(percent * n / 100) in whole numbers.
    const std::size_t rank = (static_cast<std::size_t>(percent) * n + 99) / 100;
    // With 5 values, 90 percent gives (450 + 99) / 100 = 5, so index 4. Zero percent gives rank 0,
    // where subtracting 1 would wrap around.
    return sorted[rank == 0 ? 0 : rank - 1];
}

void setFitnessPercentiles(GenerationSummary& summary, const std::vector<float>& sorted) {
    summary.fitnessMin = nearestRank(sorted, 0);
    summary.fitnessP10 = nearestRank(sorted, 10);
    summary.fitnessP50 = nearestRank(sorted, 50);
    summary.fitnessP90 = nearestRank(sorted, 90);
    summary.fitnessMax = nearestRank(sorted, 100);
}

void appendOutputLine(std::string& text, const GenerationSummary& summary, bool withSeed) {
    char buffer[48];
    if (withSeed) {
        std::snprintf(buffer, sizeof buffer, "%" PRIu64 " ", summary.seed);
        text += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%" PRId32 " ", summary.generation);
    text += buffer;
    appendFloat(text, summary.averageFitness);
    text += ' ';
    appendFloat(text, summary.bestScore);
    text += '\n';
}

void appendLogRow(std::string& text, const GenerationSummary& summary) {
    // The four integers at their longest take 62 characters, plus 4 commas and the terminator.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64 ",%" PRId32 ",%" PRId64 ",%" PRId32 ",", summary.seed,
                  summary.generation, summary.steps, summary.alive);
    text += buffer;
    // This order must match the header's columns from average_fitness on, as nothing checks it.
    const float floats[] = {summary.averageFitness, summary.generationBest, summary.bestScore,
                            summary.fitnessMin,     summary.fitnessP10,     summary.fitnessP50,
                            summary.fitnessP90,     summary.fitnessMax,     summary.diversity,
                            summary.pc1,            summary.pc2};
    for (std::size_t i = 0; i < sizeof floats / sizeof floats[0]; ++i) {
        if (i > 0) text += ',';
        appendFloat(text, floats[i]);
    }
    text += '\n';
}
