/*
 * Clears history and scores; populateWorld sets animalsAlive and bestAnimal afterwards.
 */
#include "sim/run_stats.h"

void resetRunStats(RunStats& stats) {
    stats.history.clear();
    stats.generation = 0;
    stats.bestScore = 0.0f;
    stats.generationBest = 0.0f;
    stats.generationTime = 0.0f;
}
