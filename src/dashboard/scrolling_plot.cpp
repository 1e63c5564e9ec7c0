#include "dashboard/scrolling_plot.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Spacing of the plot's parts in pixels, the usual plotting-library defaults.
const ImVec2 plotPadding(10, 10);    // frame edge to plot area and x label
const float labelPadding = 5;        // plot area to x label
const ImVec2 legendPadding(10, 10);  // plot area corner to legend
const ImVec2 legendInner(5, 5);      // legend border to its entries
const float minGridSpacing = 80;     // pixels between grid lines, at least

// A grid step of 1, 2 or 5 times a power of ten, so that lines lie at
// least `minGridSpacing` pixels apart.
float gridStep(float range, float pixels) {
    const float wanted = range * minGridSpacing / (pixels > 1 ? pixels : 1);
    const float power = std::pow(10.0f, std::floor(std::log10(wanted)));
    for (float factor : {1.0f, 2.0f, 5.0f})
        if (factor * power >= wanted) return factor * power;
    return 10.0f * power;
}

float mapX(float x, const PlotAxes& axes, const ImVec2& min, const ImVec2& max) {
    return min.x + (x - axes.xMin) / (axes.xMax - axes.xMin) * (max.x - min.x);
}

float mapY(float y, const PlotAxes& axes, const ImVec2& min, const ImVec2& max) {
    return max.y - (y - axes.yMin) / (axes.yMax - axes.yMin) * (max.y - min.y);
}

void drawGrid(ImDrawList* draw, const PlotAxes& axes, const ImVec2& min, const ImVec2& max, ImU32 color) {
    const float xStep = gridStep(axes.xMax - axes.xMin, max.x - min.x);
    for (float x = std::ceil(axes.xMin / xStep) * xStep; x <= axes.xMax; x += xStep) {
        const float px = std::round(mapX(x, axes, min, max));
        draw->AddLine(ImVec2(px, min.y), ImVec2(px, max.y), color);
    }
    const float yStep = gridStep(axes.yMax - axes.yMin, max.y - min.y);
    for (float y = std::ceil(axes.yMin / yStep) * yStep; y <= axes.yMax; y += yStep) {
        const float py = std::round(mapY(y, axes, min, max));
        draw->AddLine(ImVec2(min.x, py), ImVec2(max.x, py), color);
    }
}

// Oldest to newest: the ring from `offset` to its end, then from its start.
// Points left of the x range are skipped, all but the last of them, so the
// line still enters the plot from its left edge.
void drawLine(ImDrawList* draw, const PlotSeries& line, const PlotAxes& axes, const ImVec2& min, const ImVec2& max) {
    static ImVector<ImVec2> screen;  // reused every frame
    screen.resize(0);
    for (int i = 0; i < line.count; ++i) {
        const ImVec2& p = line.points[(line.offset + i) % line.count];
        const ImVec2 q(mapX(p.x, axes, min, max), mapY(p.y, axes, min, max));
        if (p.x < axes.xMin && screen.Size > 0) screen.resize(0);
        screen.push_back(q);
    }
    if (screen.Size >= 2) draw->AddPolyline(screen.Data, screen.Size, line.color, ImDrawFlags_None, 1.0f);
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

}  // namespace

bool drawScrollingPlot(const char* id, ImVec2 size, const PlotAxes& axes, const PlotSeries* series, int seriesCount) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    if (size.x < 0) size.x = std::max(available.x, 1.0f);
    if (size.y < 0) size.y = std::max(available.y, 1.0f);
    ImGui::PushID(id);
    ImGui::Dummy(size);
    ImGui::PopID();
    if (!ImGui::IsItemVisible()) return false;

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 frameMin = ImGui::GetItemRectMin();
    const ImVec2 frameMax = ImGui::GetItemRectMax();
    draw->AddRectFilled(frameMin, frameMax, ImGui::GetColorU32(ImGuiCol_FrameBg), ImGui::GetStyle().FrameRounding);

    const float lineHeight = ImGui::GetTextLineHeight();
    const float labelTop = frameMax.y - plotPadding.y - lineHeight;
    const ImVec2 plotMin(frameMin.x + plotPadding.x, frameMin.y + plotPadding.y);
    const ImVec2 plotMax(frameMax.x - plotPadding.x, labelTop - labelPadding);
    if (plotMax.x <= plotMin.x || plotMax.y <= plotMin.y) return true;

    draw->AddRectFilled(plotMin, plotMax, ImGui::GetColorU32(ImGuiCol_WindowBg));
    draw->PushClipRect(plotMin, plotMax, true);
    drawGrid(draw, axes, plotMin, plotMax, ImGui::GetColorU32(ImGuiCol_Text, 0.25f));
    for (int i = 0; i < seriesCount; ++i) drawLine(draw, series[i], axes, plotMin, plotMax);
    drawLegend(draw, series, seriesCount, plotMin);
    draw->PopClipRect();
    draw->AddRect(plotMin, plotMax, ImGui::GetColorU32(ImGuiCol_Border));

    const float labelWidth = ImGui::CalcTextSize(axes.xLabel).x;
    draw->AddText(ImVec2(std::round((plotMin.x + plotMax.x - labelWidth) * 0.5f), labelTop),
                  ImGui::GetColorU32(ImGuiCol_Text), axes.xLabel);
    return true;
}
