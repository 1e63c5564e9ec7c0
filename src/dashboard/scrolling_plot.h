#pragma once
#include <imgui.h>

// One line of a scrolling plot: `count` points of a ring buffer whose oldest
// point is at `offset`, drawn from the oldest to the newest.
struct PlotSeries {
    const char* label;
    ImU32 color;
    const ImVec2* points;
    int count;
    int offset;
};

// Fixed axis ranges of one frame; neither axis shows tick labels.
struct PlotAxes {
    float xMin, xMax;
    float yMin, yMax;
    const char* xLabel;  // centred under the plot area
};

// A line plot drawn on the current window's draw list: a frame, the plot area
// with grid lines, the lines clipped to the plot area, the x label and a
// legend in the top-left corner. A size component of -1 takes the available
// width (or height). Returns false, having drawn nothing, when the plot
// cannot be seen (collapsed or scrolled-out window).
bool drawScrollingPlot(const char* id, ImVec2 size, const PlotAxes& axes, const PlotSeries* series, int seriesCount);
