#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "network/network.h"

struct GenerationRecord {
    int32_t generation;    // RunStats::generation right after that generation ended: 1, 2, ...
    float averageFitness;  // mean fitness of all animals when it ended, before breeding
    float generationBest;  // RunStats::generationBest when it ended: the highest fitness seen in it
};

// The run's record of itself. The world step is its only writer apart from
// construction and the reset; the dashboard and the file actions read it.
struct RunStats {
    std::vector<GenerationRecord> history;  // one per ended generation; cleared by the reset
    int32_t generation = 0;        // generations ended since start or the last reset
    float bestScore = 0.0f;        // highest fitness since start or the last reset
    float generationBest = 0.0f;   // highest fitness of the current generation
    int32_t animalsAlive = 0;
    float generationTime = 0.0f;   // simulated seconds of the current generation
    float elapsed = 0.0f;          // real seconds since start; the reset keeps it
    std::size_t bestAnimal = 0;    // position in the animal array of the latest holder of generationBest
    Network currentBest;           // copy of that animal's network when it last raised generationBest
    Network allTimeBest;           // copy of the network that last raised bestScore; the reset keeps both
};

// The statistics part of the reset: history and the run's counters restart,
// the elapsed time and the two stored networks stay.
void resetRunStats(RunStats& stats);
