#pragma once
#include <cstdint>
#include <vector>

struct GenerationRecord;
struct GenerationSpread;
struct PlotScratch;

// The plot under the "Fitness Plot" heading: every ended generation's average
// fitness and best score against its number, and for the generations whose
// end the dashboard saw (`spreads`) the median with the band from the 10th
// to the 90th percentile; the y range fitted to them, the generation selected
// in the list (`listSelection`, an index into `history`) marked by a vertical
// line, and a readout of the generation under the mouse. A check box above it
// switches `logScale`, the y axis on symmetricLog.
// `height` is the plot's in pixels, the check box's line not counted.
void drawFitnessPlot(const std::vector<GenerationRecord>& history, const std::vector<GenerationSpread>& spreads,
                     int32_t listSelection, bool& logScale, PlotScratch& scratch, float height = 200.0f);

// A small plot of the networks' diversity (GenerationSpread::diversity) at
// each generation end the dashboard saw, over the same generations as the
// fitness plot.
void drawDiversityPlot(const std::vector<GenerationRecord>& history, const std::vector<GenerationSpread>& spreads,
                       PlotScratch& scratch, float height = 120.0f);
