#include "dashboard/output_plot.h"

#include "dashboard/dashboard_state.h"
#include "dashboard/scrolling_plot.h"
#include "network/network.h"

namespace {

constexpr const char* seriesLabels[4] = {"F", "B", "R", "L"};

// The plotting library's default colours, taken in the order of plotting.
const ImU32 seriesColors[4] = {IM_COL32(76, 114, 176, 255), IM_COL32(221, 132, 82, 255),
                               IM_COL32(85, 168, 104, 255), IM_COL32(196, 78, 82, 255)};

}  // namespace

void drawOutputPlot(DashboardState& state, const Network& bestNetwork) {
    state.plotTime += ImGui::GetIO().DeltaTime;
    for (int i = 0; i < 4; ++i) state.outputSeries[i].addPoint(state.plotTime, bestNetwork.outputs[i]);

    PlotSeries series[4];
    for (int i = 0; i < 4; ++i) {
        const OutputHistory& history = state.outputSeries[i];
        series[i] = {seriesLabels[i], seriesColors[i], history.points.Data, history.points.Size, history.offset};
    }
    const PlotAxes axes = {state.plotTime - 10.0f, state.plotTime, -1.1f, 1.1f, "Time"};
    drawScrollingPlot("##Scrolling", ImVec2(-1, 150), axes, series, 4);
}
