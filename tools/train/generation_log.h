#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the trainer reports of one ended generation of one seed: its line on
// standard output and its row in the CSV log.
struct GenerationSummary {
    uint64_t seed = 0;
    int32_t generation = 0;      // 1, 2, ...
    int64_t steps = 0;           // update steps the generation took
    int32_t alive = 0;           // animals alive when it ended
    float averageFitness = 0.0f;
    float generationBest = 0.0f;  // the generation's best score
    float bestScore = 0.0f;       // the run's best score after it
    // The animals' fitness when the generation ended, before breeding, by
    // nearest rank (see nearestRank).
    float fitnessMin = 0.0f;
    float fitnessP10 = 0.0f;
    float fitnessP50 = 0.0f;
    float fitnessP90 = 0.0f;
    float fitnessMax = 0.0f;
    // The mean distance of the networks' weights from their centroid when
    // the generation ended (GenerationEnd::diversity): how alike the brains
    // have become.
    float diversity = 0.0f;
    // The shares of the weights' variance that the first two principal
    // components of the population's weights explain when the generation
    // ended, before breeding (genomeMap): near 1 for pc1 when the networks
    // differ along one direction only, both 0 when they are all the same.
    float pc1 = 0.0f;
    float pc2 = 0.0f;
};

// The path of the manifest that goes beside the log `logPath`: FILE.csv has
// FILE.manifest.json, any other name its own name with ".manifest.json"
// added. Reserved now, so that no other output may take it.
std::string manifestPathOf(const std::string& logPath);

// The log's first line, without its line end.
extern const char* const generationLogHeader;

// The p-th percentile (0 to 100) of ascending values by nearest rank: the
// value at place ceil(p/100 * n), counted from 1, and the smallest for p = 0.
// Always one of the values, so it prints as exactly as they do. `sorted` must
// not be empty.
float nearestRank(const std::vector<float>& sorted, int percent);

// Fills the five fitness fields from the ascending fitness of every animal.
void setFitnessPercentiles(GenerationSummary& summary, const std::vector<float>& sorted);

// "<generation> <averageFitness> <bestScore>\n", with "<seed> " in front when
// `withSeed`; the floats as "%.9g".
void appendOutputLine(std::string& text, const GenerationSummary& summary, bool withSeed);

// The summary as one CSV row in the header's order, ending in "\n"; floats as
// on standard output.
void appendLogRow(std::string& text, const GenerationSummary& summary);
