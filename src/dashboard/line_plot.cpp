#include "dashboard/line_plot.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <initializer_list>

float symmetricLog(float y) { return std::copysign(std::log10(1.0f + std::fabs(y)), y); }

float symmetricLogInverse(float v) { return std::copysign(std::pow(10.0f, std::fabs(v)) - 1.0f, v); }

namespace {

// Spacing of the plot's parts in pixels, the usual plotting-library defaults.
const ImVec2 plotPadding(10, 10);    // frame edge to plot area and x label
const float labelPadding = 5;        // plot area to x label, tick labels to plot area
const ImVec2 legendPadding(10, 10);  // plot area corner to legend
const ImVec2 legendInner(5, 5);      // legend border to its entries
const float minGridSpacingX = 80;    // pixels between vertical grid lines, at least
const float minGridSpacingY = 40;    // pixels between horizontal grid lines, at least
const int maxSeries = 8;

// Where the plot area lies on the screen and what it shows.
struct PlotArea {
    ImVec2 min, max;
    float xMin, xMax, yMin, yMax;

    float mapX(float x) const { return min.x + (x - xMin) / (xMax - xMin) * (max.x - min.x); }
    float mapY(float y) const { return max.y - (y - yMin) / (yMax - yMin) * (max.y - min.y); }
    float unmapX(float px) const { return xMin + (px - min.x) / (max.x - min.x) * (xMax - xMin); }
};

// A grid step of 1, 2 or 5 times a power of ten, so that lines lie at least
// `spacing` pixels apart, and never below `minStep`.
float gridStep(float range, float pixels, float spacing, float minStep) {
    const float wanted = std::max(range * spacing / (pixels > 1 ? pixels : 1), minStep);
    if (!(wanted > 0)) return 1.0f;
    const float power = std::pow(10.0f, std::floor(std::log10(wanted)));
    for (float factor : {1.0f, 2.0f, 5.0f})
        if (factor * power >= wanted) return factor * power;
    return 10.0f * power;
}

// The grid lines of an axis: first*step, (first+1)*step, ... up to `max`.
struct Ticks {
    float step;
    long long first, last;
    int decimals;  // enough to tell neighbouring ticks apart
    bool logValues = false;  // the axis is symmetricLog of the values: label them unmapped

    float value(long long k) const { return static_cast<float>(static_cast<double>(k) * step); }
};

Ticks ticksFor(float min, float max, float pixels, float spacing, float minStep) {
    Ticks t = {1.0f, 1, 0, 0};  // no tick
    if (!std::isfinite(min) || !std::isfinite(max) || !(max - min < INFINITY)) return t;
    t.step = gridStep(max - min, pixels, spacing, minStep);
    t.first = static_cast<long long>(std::ceil(static_cast<double>(min) / t.step));
    t.last = static_cast<long long>(std::floor(static_cast<double>(max) / t.step));
    t.decimals = t.step >= 1.0f ? 0 : static_cast<int>(std::ceil(-std::log10(t.step) - 1e-4f));
    return t;
}

void tickLabel(const Ticks& t, long long k, char* text, int size) {
    const float v = t.value(k);
    if (t.logValues) {
        std::snprintf(text, size, "%.3g", static_cast<double>(v == 0.0f ? 0.0f : symmetricLogInverse(v)));
        return;
    }
    std::snprintf(text, size, "%.*f", t.decimals, static_cast<double>(v == 0.0f ? 0.0f : v));  // no "-0"
}

// The first index whose x is at least `x`; x rises along the line.
int lowerBoundX(const PlotSeries& series, float x) {
    if (series.xs == nullptr) {
        const float index = std::ceil(x - series.xStart);
        return index <= 0 ? 0 : index >= series.count ? series.count : static_cast<int>(index);
    }
    int low = 0;
    int high = series.count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (plotPoint(series, mid).x < x)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The index of the point nearest to `x` along the line; the series holds one
// at least.
int nearestIndex(const PlotSeries& series, float x) {
    const int after = lowerBoundX(series, x);
    if (after == 0) return 0;
    if (after == series.count) return series.count - 1;
    return x - plotPoint(series, after - 1).x <= plotPoint(series, after).x - x ? after - 1 : after;
}

void drawGrid(ImDrawList* draw, const PlotArea& area, const Ticks& xTicks, const Ticks& yTicks, ImU32 color) {
    for (long long k = xTicks.first; k <= xTicks.last; ++k) {
        const float px = std::round(area.mapX(xTicks.value(k)));
        draw->AddLine(ImVec2(px, area.min.y), ImVec2(px, area.max.y), color);
    }
    for (long long k = yTicks.first; k <= yTicks.last; ++k) {
        const float py = std::round(area.mapY(yTicks.value(k)));
        draw->AddLine(ImVec2(area.min.x, py), ImVec2(area.max.x, py), color);
    }
}

void drawTickLabels(ImDrawList* draw, const PlotArea& area, const Ticks& xTicks, const Ticks& yTicks,
                    const ImVec2& frameMin, const ImVec2& frameMax, ImU32 color) {
    const float lineHeight = ImGui::GetTextLineHeight();
    char text[32];
    for (long long k = yTicks.first; k <= yTicks.last; ++k) {
        tickLabel(yTicks, k, text, sizeof text);
        const ImVec2 size = ImGui::CalcTextSize(text);
        const float y = std::clamp(std::round(area.mapY(yTicks.value(k)) - lineHeight * 0.5f), frameMin.y,
                                   frameMax.y - lineHeight);
        draw->AddText(ImVec2(area.min.x - labelPadding - size.x, y), color, text);
    }
    for (long long k = xTicks.first; k <= xTicks.last; ++k) {
        tickLabel(xTicks, k, text, sizeof text);
        const float width = ImGui::CalcTextSize(text).x;
        const float x = std::clamp(std::round(area.mapX(xTicks.value(k)) - width * 0.5f), frameMin.x,
                                   frameMax.x - width);
        draw->AddText(ImVec2(x, area.max.y + labelPadding), color, text);
    }
}

void drawLegend(ImDrawList* draw, const PlotSeries* series, int count, const ImVec2& plotMin) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float lineHeight = ImGui::GetTextLineHeight();
    float labelWidth = 0;
    for (int i = 0; i < count; ++i) labelWidth = std::max(labelWidth, ImGui::CalcTextSize(series[i].label).x);

    const ImVec2 min(plotMin.x + legendPadding.x, plotMin.y + legendPadding.y);
    const ImVec2 max(min.x + legendInner.x * 2 + lineHeight + style.ItemInnerSpacing.x + labelWidth,
                     min.y + legendInner.y * 2 + lineHeight * count);
    draw->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_PopupBg));
    draw->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border));
    for (int i = 0; i < count; ++i) {
        const ImVec2 entry(min.x + legendInner.x, min.y + legendInner.y + lineHeight * i);
        draw->AddRectFilled(ImVec2(entry.x + 2, entry.y + 2), ImVec2(entry.x + lineHeight - 2, entry.y + lineHeight - 2),
                            series[i].color);
        draw->AddText(ImVec2(entry.x + lineHeight + style.ItemInnerSpacing.x, entry.y),
                      ImGui::GetColorU32(ImGuiCol_Text), series[i].label);
    }
}

// The readout under the mouse: a faint line at the nearest point's x, and a
// tooltip with that x and every series' value there.
void drawHover(ImDrawList* draw, const PlotArea& area, const PlotAxes& axes, const PlotSeries* series, int count) {
    const float mouseX = area.unmapX(ImGui::GetIO().MousePos.x);
    int withPoints = 0;
    while (withPoints < count && series[withPoints].count == 0) ++withPoints;
    if (withPoints == count) return;
    const float x = plotPoint(series[withPoints], nearestIndex(series[withPoints], mouseX)).x;
    if (x < area.xMin || x > area.xMax) return;

    const float px = std::round(area.mapX(x));
    draw->AddLine(ImVec2(px, area.min.y), ImVec2(px, area.max.y), ImGui::GetColorU32(ImGuiCol_Text, 0.35f));
    ImGui::BeginTooltip();
    ImGui::Text(axes.xFormat, static_cast<double>(x));
    for (int i = 0; i < count; ++i) {
        if (series[i].count == 0) continue;
        const ImVec2 p = plotPoint(series[i], nearestIndex(series[i], x));
        ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(series[i].color), "%s: %.2f", series[i].label,
                           static_cast<double>(p.y));
    }
    ImGui::EndTooltip();
}

// Gathers the points of one pixel column after another: the lowest and the
// highest of each, in the order they came.
struct ColumnGatherer {
    ImVector<ImVec2>& out;
    float xMin, xMax, scale;
    int columns;
    int column = -1;  // the column being gathered; -1 before the first point
    ImVec2 low, high;
    int lowAt = 0, highAt = 0;  // their places along the line

    ColumnGatherer(ImVector<ImVec2>& out, float xMin, float xMax, int columns)
        : out(out), xMin(xMin), xMax(xMax), scale(static_cast<float>(columns) / (xMax - xMin)), columns(columns) {}

    void flush() {
        if (column < 0) return;
        if (lowAt == highAt) {
            out.push_back(low);
        } else {
            out.push_back(lowAt < highAt ? low : high);
            out.push_back(lowAt < highAt ? high : low);
        }
        column = -1;
    }

    // A series whose x is its place (xStart + index), from index `first`
    // on: a column's points are a run of indices, searched for their
    // extremes without a branch per point. This is the loop a long history
    // costs every frame.
    void gatherPlaces(const PlotSeries& series, int first) {
        const std::size_t stride = static_cast<std::size_t>(series.stride);
        const char* ys = reinterpret_cast<const char*>(series.ys);
        auto yAt = [&](int index) { return *reinterpret_cast<const float*>(ys + static_cast<std::size_t>(index) * stride); };
        auto xAt = [&](int index) { return series.xStart + static_cast<float>(index); };
        auto columnOf = [&](int index) { return std::min(static_cast<int>((xAt(index) - xMin) * scale), columns - 1); };
        // The first index right of xMax.
        const float past = std::floor(xMax - series.xStart) + 1.0f;
        const int stop = past <= 0 ? 0 : past >= static_cast<float>(series.count) ? series.count : static_cast<int>(past);

        for (int index = first; index < stop;) {
            // The end of this column's run: estimated, then moved to where
            // the column of a point, by the same formula as everywhere, changes.
            const int c = columnOf(index);
            int end = static_cast<int>(std::ceil(static_cast<float>(c + 1) / scale + xMin - series.xStart));
            end = std::clamp(end, index + 1, stop);
            while (end > index + 1 && columnOf(end - 1) != c) --end;
            while (end < stop && columnOf(end) == c) ++end;

            float lowY = yAt(index);
            float highY = lowY;
            int lowIndex = index;
            int highIndex = index;
            for (int i = index + 1; i < end; ++i) {
                const float y = yAt(i);
                lowIndex = y < lowY ? i : lowIndex;
                lowY = y < lowY ? y : lowY;
                highIndex = y > highY ? i : highIndex;
                highY = y > highY ? y : highY;
            }
            column = c;
            low = ImVec2(xAt(lowIndex), lowY);
            high = ImVec2(xAt(highIndex), highY);
            lowAt = lowIndex;
            highAt = highIndex;
            flush();
            index = end;
        }
        if (stop < series.count) out.push_back(ImVec2(xAt(stop), yAt(stop)));
    }

    // A series with x stored beside y: the stored points from `from` up to
    // `to`, the first of them `index` places along the line, one by one.
    // Returns true once a point right of xMax has been added, which ends
    // the line.
    bool gatherStored(const PlotSeries& series, int from, int to, int index) {
        const std::size_t stride = static_cast<std::size_t>(series.stride);
        const char* x = reinterpret_cast<const char*>(series.xs) + static_cast<std::size_t>(from) * stride;
        const char* y = reinterpret_cast<const char*>(series.ys) + static_cast<std::size_t>(from) * stride;
        for (int at = from; at < to; ++at, ++index, x += stride, y += stride) {
            const ImVec2 p(*reinterpret_cast<const float*>(x), *reinterpret_cast<const float*>(y));
            if (p.x > xMax) {
                flush();
                out.push_back(p);
                return true;
            }
            const int c = std::min(static_cast<int>((p.x - xMin) * scale), columns - 1);
            if (c != column) {
                flush();
                column = c;
                low = high = p;
                lowAt = highAt = index;
            } else if (p.y < low.y) {
                low = p;
                lowAt = index;
            } else if (p.y > high.y) {
                high = p;
                highAt = index;
            }
        }
        return false;
    }
};

}  // namespace

ImVec2 plotPoint(const PlotSeries& series, int index) {
    assert(index >= 0 && index < series.count);
    int at = series.offset + index;
    if (at >= series.count) at -= series.count;
    const std::size_t bytes = static_cast<std::size_t>(at) * static_cast<std::size_t>(series.stride);
    const float y = *reinterpret_cast<const float*>(reinterpret_cast<const char*>(series.ys) + bytes);
    const float x = series.xs != nullptr
                        ? *reinterpret_cast<const float*>(reinterpret_cast<const char*>(series.xs) + bytes)
                        : series.xStart + static_cast<float>(index);
    return ImVec2(x, y);
}

void decimateSeries(const PlotSeries& series, float xMin, float xMax, int columns, ImVector<ImVec2>& out) {
    if (series.count <= 0 || columns <= 0 || !(xMax > xMin)) return;
    assert(series.xs != nullptr || series.offset == 0);
    const int first = lowerBoundX(series, xMin);
    if (first > 0) out.push_back(plotPoint(series, first - 1));
    ColumnGatherer gather(out, xMin, xMax, columns);
    if (series.xs == nullptr) {
        gather.gatherPlaces(series, first);
        return;
    }
    // The ring in its two stored runs: from the first point shown to the
    // end of the storage, then from its start to the oldest point.
    const int firstAt = (series.offset + first) % series.count;
    const bool inFirstRun = firstAt >= series.offset;
    if (inFirstRun) {
        if (!gather.gatherStored(series, firstAt, series.count, first) && series.offset > 0)
            gather.gatherStored(series, 0, series.offset, first + (series.count - firstAt));
    } else {
        gather.gatherStored(series, firstAt, series.offset, first);
    }
    gather.flush();
}

void fitRange(float low, float high, float& rangeMin, float& rangeMax) {
    const float margin = high > low ? (high - low) * 0.05f : 1.0f;
    rangeMin = low - margin;
    rangeMax = high + margin;
}

bool drawLinePlot(const char* id, ImVec2 size, const PlotAxes& axes, const PlotSeries* series, int seriesCount,
                  PlotScratch& scratch) {
    assert(seriesCount <= maxSeries);
    const ImVec2 available = ImGui::GetContentRegionAvail();
    if (size.x < 0) size.x = std::max(available.x, 1.0f);
    if (size.y < 0) size.y = std::max(available.y, 1.0f);
    ImGui::PushID(id);
    ImGui::Dummy(size);
    ImGui::PopID();
    if (!ImGui::IsItemVisible()) return false;
    const bool itemHovered = ImGui::IsItemHovered();

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 frameMin = ImGui::GetItemRectMin();
    const ImVec2 frameMax = ImGui::GetItemRectMax();
    draw->AddRectFilled(frameMin, frameMax, ImGui::GetColorU32(ImGuiCol_FrameBg), ImGui::GetStyle().FrameRounding);

    // Rows from the bottom: the x label, then the x tick labels.
    const float lineHeight = ImGui::GetTextLineHeight();
    const float labelTop = frameMax.y - plotPadding.y - lineHeight;
    const float plotBottom = labelTop - labelPadding - (axes.tickLabels ? lineHeight + labelPadding : 0.0f);
    const float plotTop = frameMin.y + plotPadding.y;
    if (plotBottom <= plotTop) return true;

    // The series' points for the widest the plot area can be (two per
    // column at most), so that the y range is known before the tick labels
    // beside it take their room.
    const int widest = std::max(1, static_cast<int>(frameMax.x - frameMin.x - 2 * plotPadding.x));
    int gatheredEnds[maxSeries];
    scratch.gathered.resize(0);
    for (int i = 0; i < seriesCount; ++i) {
        decimateSeries(series[i], axes.xMin, axes.xMax, widest, scratch.gathered);
        gatheredEnds[i] = scratch.gathered.Size;
    }
    // The scale is monotonic, so each column's extremes stay its extremes.
    if (axes.logY)
        for (ImVec2& p : scratch.gathered) p.y = symmetricLog(p.y);

    PlotArea area = {ImVec2(0, plotTop), ImVec2(frameMax.x - plotPadding.x, plotBottom), axes.xMin, axes.xMax,
                     axes.yMin, axes.yMax};
    if (axes.fitY) {
        // Every column's lowest and highest point is among those gathered,
        // so their range is the range of every point in the x range.
        float low = INFINITY;
        float high = -INFINITY;
        for (const ImVec2& p : scratch.gathered) {
            if (p.x < axes.xMin || p.x > axes.xMax) continue;
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
        if (low <= high && std::isfinite(low) && std::isfinite(high)) fitRange(low, high, area.yMin, area.yMax);
    }

    // On the logarithmic scale, grid lines a whole power of ten apart.
    Ticks yTicks = ticksFor(area.yMin, area.yMax, plotBottom - plotTop, minGridSpacingY, axes.logY ? 1.0f : 0.0f);
    yTicks.logValues = axes.logY;
    float yLabelWidth = 0;
    if (axes.tickLabels) {
        char text[32];
        for (long long k = yTicks.first; k <= yTicks.last; ++k) {
            tickLabel(yTicks, k, text, sizeof text);
            yLabelWidth = std::max(yLabelWidth, ImGui::CalcTextSize(text).x);
        }
    }
    area.min.x = frameMin.x + plotPadding.x + (axes.tickLabels ? yLabelWidth + labelPadding : 0.0f);
    if (area.max.x <= area.min.x) return true;
    const Ticks xTicks = ticksFor(area.xMin, area.xMax, area.max.x - area.min.x, minGridSpacingX, axes.xStepMin);

    // Down to two points per pixel column of the plot area as laid out. The
    // gathered points hold every extreme of the series to within a column of
    // the widest area, and so to within a pixel here.
    const int columns = std::max(1, static_cast<int>(area.max.x - area.min.x));
    scratch.points.resize(0);
    scratch.seriesEnds.resize(0);
    for (int i = 0, begin = 0; i < seriesCount; begin = gatheredEnds[i++]) {
        if (gatheredEnds[i] == begin) {
            scratch.seriesEnds.push_back(scratch.points.Size);
            continue;
        }
        PlotSeries gathered;
        gathered.xs = &scratch.gathered.Data[begin].x;
        gathered.ys = &scratch.gathered.Data[begin].y;
        gathered.stride = sizeof(ImVec2);
        gathered.count = gatheredEnds[i] - begin;
        decimateSeries(gathered, axes.xMin, axes.xMax, columns, scratch.points);
        scratch.seriesEnds.push_back(scratch.points.Size);
    }

    const ImU32 textColor = ImGui::GetColorU32(ImGuiCol_Text);
    draw->AddRectFilled(area.min, area.max, ImGui::GetColorU32(ImGuiCol_WindowBg));
    draw->PushClipRect(area.min, area.max, true);
    drawGrid(draw, area, xTicks, yTicks, ImGui::GetColorU32(ImGuiCol_Text, 0.25f));
    if (axes.marker && axes.markerX >= area.xMin && axes.markerX <= area.xMax) {
        const float px = std::round(area.mapX(axes.markerX));
        draw->AddLine(ImVec2(px, area.min.y), ImVec2(px, area.max.y), ImGui::GetColorU32(ImGuiCol_Text, 0.8f));
    }
    int begin = 0;
    for (int i = 0; i < seriesCount; ++i) {
        const int end = scratch.seriesEnds[i];
        for (int k = begin; k < end; ++k)
            scratch.points[k] = ImVec2(area.mapX(scratch.points[k].x), area.mapY(scratch.points[k].y));
        if (end - begin >= 2)
            draw->AddPolyline(scratch.points.Data + begin, end - begin, series[i].color, ImDrawFlags_None, 1.0f);
        begin = end;
    }
    drawLegend(draw, series, seriesCount, area.min);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool overArea = itemHovered && mouse.x >= area.min.x && mouse.x <= area.max.x && mouse.y >= area.min.y &&
                          mouse.y <= area.max.y;
    if (overArea) drawHover(draw, area, axes, series, seriesCount);
    draw->PopClipRect();
    draw->AddRect(area.min, area.max, ImGui::GetColorU32(ImGuiCol_Border));

    if (axes.tickLabels) drawTickLabels(draw, area, xTicks, yTicks, frameMin, frameMax, textColor);
    const float labelWidth = ImGui::CalcTextSize(axes.xLabel).x;
    draw->AddText(ImVec2(std::round((area.min.x + area.max.x - labelWidth) * 0.5f), labelTop), textColor,
                  axes.xLabel);
    return true;
}
