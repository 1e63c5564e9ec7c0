#pragma once
#include <imgui.h>

// One line of a plot. Its values are read where they lie, `stride` bytes
// apart, so a series can be an array of points or one field of an array of
// records. The points form a ring whose oldest is at `offset` (0 for a plain
// array); the line runs from the oldest to the newest, and x must not fall
// along it.
struct PlotSeries {
    const char* label = "";
    ImU32 color = 0;
    const float* ys = nullptr;  // y of the point at index 0
    int count = 0;
    int offset = 0;
    int stride = sizeof(float);
    // x of the point at index 0, at the same stride; null: the point at index
    // i lies at x = xStart + i (a plain array, offset 0).
    const float* xs = nullptr;
    float xStart = 0.0f;
};

// The axes of one frame's plot.
struct PlotAxes {
    float xMin = 0.0f, xMax = 1.0f;  // the x range shown
    float yMin = 0.0f, yMax = 1.0f;  // the y range shown, unless fitY
    const char* xLabel = "";         // centred under the plot area
    bool fitY = false;               // y range fitted to the points shown, with a margin
    bool tickLabels = false;         // numbers beside the grid lines of both axes
    float xStepMin = 0.0f;           // smallest x grid step: 1 keeps whole generations
    const char* xFormat = "%.2f";    // x in the hover readout
    bool marker = false;             // a vertical line at markerX
    float markerX = 0.0f;
    // y drawn as symmetricLog(y), labelled with the values themselves; the
    // readout under the mouse still says the values.
    bool logY = false;
};

// A logarithmic scale that keeps the sign and passes through 0, for values
// that may be negative: sign(y) * log10(1 + |y|); and its inverse.
float symmetricLog(float y);
float symmetricLogInverse(float v);

// Room the plot reuses every frame, so that drawing does not allocate once
// it has grown to its size.
struct PlotScratch {
    PlotScratch() = default;
    // A copy starts empty and an assignment keeps what it has: this is only
    // room to reuse (and ImVector's own copy hands memcpy a null pointer when
    // empty).
    PlotScratch(const PlotScratch&) {}
    PlotScratch& operator=(const PlotScratch&) { return *this; }

    ImVector<ImVec2> gathered;  // every series' points for the widest plot area, in data coordinates
    ImVector<ImVec2> points;    // the same for the plot area as laid out, then in screen coordinates
    ImVector<int> seriesEnds;   // where each series' points end in `points`
};

// The point `index` places after the oldest of a series.
ImVec2 plotPoint(const PlotSeries& series, int index);

// Appends to `out` the points that a line over `columns` pixel columns for x
// from xMin to xMax needs: of the points in each column the lowest and the
// highest, in the order they come (one, when that is the same point); the
// last point left of xMin and the first right of xMax, so the line runs to
// the plot's edges. At most two points per column, however many the series
// holds.
void decimateSeries(const PlotSeries& series, float xMin, float xMax, int columns, ImVector<ImVec2>& out);

// The y range for values from `low` to `high`: widened by 5 % of their span
// on each side (by 1 when they are all equal), so that no line runs along the
// plot's edge.
void fitRange(float low, float high, float& rangeMin, float& rangeMax);

// A line plot on the current window's draw list: a frame, the plot area with
// grid lines (and tick labels), the lines clipped to the plot area, the
// marker line, the x label and a legend in the top-left corner. While the
// mouse is over the plot area, a readout lists the x under it and each
// series' value there. A size component of -1 takes the available width (or
// height). Returns false, having drawn nothing, when the plot cannot be seen
// (collapsed or scrolled-out window).
bool drawLinePlot(const char* id, ImVec2 size, const PlotAxes& axes, const PlotSeries* series, int seriesCount,
                  PlotScratch& scratch);
