/*
 * Records four network outputs against a clock that advances only when the world steps, then lets
 * drawLinePlot read the stored rings in place. Recording comes first, so the newest point lies at
 * the right edge.
 */
#include "dashboard/output_plot.h"

#include "dashboard/dashboard_state.h"
#include "dashboard/line_plot.h"
#include "dashboard/plot_colors.h"
#include "network/network.h"

void drawOutputPlot(DashboardState& state, const Network& bestNetwork, bool worldStepped) {
    if (worldStepped) {
        state.plotTime += ImGui::GetIO().DeltaTime;
        for (int i = 0; i < 4; ++i) state.outputSeries[i].addPoint(state.plotTime, bestNetwork.outputs[i]);
    }

    // In the order F, B, R, L: outputs 0, 1, 2, 3.
    constexpr const char* labels[4] = {"F", "B", "R", "L"};
    PlotSeries series[4];
    for (int i = 0; i < 4; ++i) {
        const OutputHistory& history = state.outputSeries[i];
        series[i].label = labels[i];
        series[i].color = plotColors[i];
        // Both pointers below lead into the same ImVec2 array, so stepping by a whole point skips
        // the other coordinate.
        series[i].stride = sizeof(ImVec2);
        series[i].count = history.points.Size;
        if (history.points.Size == 0) continue;  // paused from the first frame on
        series[i].xs = &history.points.Data[0].x;
        series[i].ys = &history.points.Data[0].y;
        series[i].offset = history.offset;
    }
    // The last 10 seconds; y from -1.1 to 1.1, each output lying in [-1, 1].
    PlotAxes axes;
    // At plotTime 3 the range is -7 to 3, so the line starts partway across.
    axes.xMin = state.plotTime - 10.0f;
    axes.xMax = state.plotTime;
    axes.yMin = -1.1f;
    axes.yMax = 1.1f;
    axes.xLabel = "Time";
    axes.xFormat = "Time %.2f s";
    drawLinePlot("##Scrolling", ImVec2(-1, 150), axes, series, 4, state.plotScratch);
}
