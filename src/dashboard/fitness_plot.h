#pragma once
#include <cstdint>
#include <vector>

struct GenerationRecord;
struct PlotScratch;

// The plot under the "Fitness Plot" heading: every ended generation's average
// fitness and best score against its number, the y range fitted to them, the
// generation selected in the list (`listSelection`, an index into `history`)
// marked by a vertical line, and a readout of the generation under the mouse.
void drawFitnessPlot(const std::vector<GenerationRecord>& history, int32_t listSelection, PlotScratch& scratch);
