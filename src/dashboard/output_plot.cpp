#include "dashboard/output_plot.h"

#include <cassert>

#include "dashboard/scrolling_plot.h"
#include "network/network.h"

OutputHistory::OutputHistory(int32_t capacity) : capacity(capacity) {
    assert(capacity > 0);
    points.reserve(capacity);
}

void OutputHistory::addPoint(float x, float y) {
    if (points.Size < capacity) {
        points.push_back(ImVec2(x, y));
    } else {
        points[offset] = ImVec2(x, y);
        offset = (offset + 1) % capacity;
    }
}

namespace {

// The plot's state for the whole program; the reset leaves it alone.
struct OutputPlotState {
    float plotTime = 0.0f;  // x of the newest points: the sum of ImGui's frame delta times
    // One buffer per series, in the order F, B, R, L (outputs 0, 1, 2, 3).
    OutputHistory series[4] = {OutputHistory(2000), OutputHistory(2000), OutputHistory(2000),
                               OutputHistory(2000)};
};

constexpr const char* seriesLabels[4] = {"F", "B", "R", "L"};

// The plotting library's default colours, taken in the order of plotting.
const ImU32 seriesColors[4] = {IM_COL32(76, 114, 176, 255), IM_COL32(221, 132, 82, 255),
                               IM_COL32(85, 168, 104, 255), IM_COL32(196, 78, 82, 255)};

}  // namespace

void drawOutputPlot(const Network& bestNetwork) {
    static OutputPlotState state;
    state.plotTime += ImGui::GetIO().DeltaTime;
    for (int i = 0; i < 4; ++i) state.series[i].addPoint(state.plotTime, bestNetwork.outputs[i]);

    PlotSeries series[4];
    for (int i = 0; i < 4; ++i) {
        const OutputHistory& history = state.series[i];
        series[i] = {seriesLabels[i], seriesColors[i], history.points.Data, history.points.Size, history.offset};
    }
    const PlotAxes axes = {state.plotTime - 10.0f, state.plotTime, -1.1f, 1.1f, "Time"};
    drawScrollingPlot("##Scrolling", ImVec2(-1, 150), axes, series, 4);
}
