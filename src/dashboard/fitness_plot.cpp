/*
 * Builds the fitness and diversity plots out of two sources: the history, with one record per
 * generation, and the spreads, which carry their own generation numbers. Nothing is copied: each
 * series points into the caller's vectors and steps from element to element by a byte stride, so
 * the vectors must stay unchanged until drawLinePlot returns. Both plots take their x range from
 * the history, so their generations line up.
 */
#include "dashboard/fitness_plot.h"

#include "dashboard/generation_spread.h"
#include "dashboard/line_plot.h"
#include "dashboard/plot_colors.h"
#include "sim/run_stats.h"

namespace {

// The axes of both plots: x over the generations of the history.
PlotAxes generationAxes(const std::vector<GenerationRecord>& history) {
    PlotAxes axes;
    axes.xLabel = "Generation";
    axes.fitY = true;
    axes.tickLabels = true;
    axes.xStepMin = 1.0f;
    axes.xFormat = "Generation %.0f";
    if (!history.empty()) {
        const float first = static_cast<float>(history.front().generation);
        const float last = static_cast<float>(history.back().generation);
        // A single generation would give an axis of zero width, so it is widened by one on each
        // side: generation 5 runs from 4 to 6. An empty history keeps the range PlotAxes starts
        // with.
        axes.xMin = history.size() > 1 ? first : first - 1.0f;
        axes.xMax = history.size() > 1 ? last : last + 1.0f;
    }
    return axes;
}

// One field of the spreads, at their generations.
PlotSeries spreadSeries(const std::vector<GenerationSpread>& spreads, const float GenerationSpread::*field,
                        const char* label, ImU32 color) {
    // The member pointer picks which field to plot, so one function serves the median, both
    // percentiles and the diversity. With no spreads the series keeps its label and colour but
    // gets no data, as front() of an empty vector is undefined.
    PlotSeries series;
    series.label = label;
    series.color = color;
    if (spreads.empty()) return series;
    series.xs = &spreads.front().generation;
    series.ys = &(spreads.front().*field);
    // The stride is the size of the whole struct, in bytes, because xs and ys each point at one
    // field inside it.
    series.stride = sizeof(GenerationSpread);
    series.count = static_cast<int>(spreads.size());
    return series;
}

}  // namespace

void drawFitnessPlot(const std::vector<GenerationRecord>& history, const std::vector<GenerationSpread>& spreads,
                     int32_t listSelection, bool& logScale, PlotScratch& scratch, float height) {
    // Drawn before the axes are filled in, so that a click changes the scale in the same frame.
    // The new value goes back to the caller through the reference.
    ImGui::Checkbox("Log scale", &logScale);
    PlotAxes axes = generationAxes(history);
    axes.logY = logScale;

    // The green band: the median, and the 10th and 90th percentiles faded.
    const ImU32 band = (plotColors[2] & ~IM_COL32_A_MASK) | IM_COL32(0, 0, 0, 130);
    PlotSeries series[5];
    series[0].label = "Average";
    series[1].label = "Best";
    series[0].color = plotColors[0];
    series[1].color = plotColors[1];
    // The spreads need explicit x values, since a long run thins them and their generations are
    // then no longer consecutive.
    series[2] = spreadSeries(spreads, &GenerationSpread::median, "Median", plotColors[2]);
    series[3] = spreadSeries(spreads, &GenerationSpread::p10, "10 %", band);
    series[4] = spreadSeries(spreads, &GenerationSpread::p90, "90 %", band);
    if (!history.empty()) {
        // One record per generation, numbered from the first one on, so the
        // i-th record's generation is the first's plus i.
        series[0].ys = &history.front().averageFitness;
        series[1].ys = &history.front().generationBest;
        // These two series have no x array and count up from xStart instead: with a first
        // generation of 7, the record at index 3 is drawn at 10.
        for (int i = 0; i < 2; ++i) {
            series[i].count = static_cast<int>(history.size());
            series[i].stride = sizeof(GenerationRecord);
            series[i].xStart = static_cast<float>(history.front().generation);
        }
        // The selection may point past the end of a short history, and then no marker is drawn.
        // The marker goes by the record's generation and not by the row: in a history that starts
        // at 7, row 2 is marked at 9.
        if (listSelection >= 0 && static_cast<std::size_t>(listSelection) < history.size()) {
            axes.marker = true;
            axes.markerX = static_cast<float>(history[static_cast<std::size_t>(listSelection)].generation);
        }
    }
    drawLinePlot("##Fitness", ImVec2(-1, height), axes, series, 5, scratch);
}

void drawDiversityPlot(const std::vector<GenerationRecord>& history, const std::vector<GenerationSpread>& spreads,
                       PlotScratch& scratch, float height) {
    // The range comes from the history even though the points come from the spreads, so a thinned
    // series still spans the same axis as the fitness plot.
    const PlotAxes axes = generationAxes(history);
    const PlotSeries series = spreadSeries(spreads, &GenerationSpread::diversity, "Diversity", plotColors[3]);
    drawLinePlot("##Diversity", ImVec2(-1, height), axes, &series, 1, scratch);
}
