#include "dashboard/fitness_plot.h"

#include "dashboard/line_plot.h"
#include "dashboard/plot_colors.h"
#include "sim/run_stats.h"

void drawFitnessPlot(const std::vector<GenerationRecord>& history, int32_t listSelection, PlotScratch& scratch) {
    PlotAxes axes;
    axes.xLabel = "Generation";
    axes.fitY = true;
    axes.tickLabels = true;
    axes.xStepMin = 1.0f;
    axes.xFormat = "Generation %.0f";

    PlotSeries series[2];
    series[0].label = "Average";
    series[1].label = "Best";
    series[0].color = plotColors[0];
    series[1].color = plotColors[1];
    if (!history.empty()) {
        // One record per generation, numbered from the first one on, so the
        // i-th record's generation is the first's plus i.
        const float first = static_cast<float>(history.front().generation);
        const float last = static_cast<float>(history.back().generation);
        axes.xMin = history.size() > 1 ? first : first - 1.0f;
        axes.xMax = history.size() > 1 ? last : last + 1.0f;
        series[0].ys = &history.front().averageFitness;
        series[1].ys = &history.front().generationBest;
        for (PlotSeries& s : series) {
            s.count = static_cast<int>(history.size());
            s.stride = sizeof(GenerationRecord);
            s.xStart = first;
        }
        if (listSelection >= 0 && static_cast<std::size_t>(listSelection) < history.size()) {
            axes.marker = true;
            axes.markerX = static_cast<float>(history[static_cast<std::size_t>(listSelection)].generation);
        }
    }
    drawLinePlot("##Fitness", ImVec2(-1, 200), axes, series, 2, scratch);
}
