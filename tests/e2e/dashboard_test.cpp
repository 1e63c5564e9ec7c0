// The dashboard without a display: its state, the plots' thinning of long
// series to pixel columns, the fitted y range, and the fitness plot.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>  // GImGui->LogEnabled

#include "headless_frame.h"

#include "actions/file_actions.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "dashboard/fitness_plot.h"
#include "dashboard/generation_spread.h"
#include "dashboard/help_panel.h"
#include "dashboard/line_plot.h"
#include "dashboard/step_rate.h"
#include "sim/animal.h"
#include "sim/run_stats.h"
#include "world/world.h"

namespace {

// A wandering line: the same values for the same n.
std::vector<float> wander(int n) {
    std::vector<float> ys(static_cast<std::size_t>(n));
    uint32_t state = 12345;
    float y = 0;
    for (float& v : ys) {
        state = state * 1664525u + 1013904223u;
        y += static_cast<float>(static_cast<int32_t>(state >> 8) % 2001 - 1000) / 100.0f;
        v = y;
    }
    return ys;
}

std::vector<ImVec2> decimated(const PlotSeries& series, float xMin, float xMax, int columns) {
    ImVector<ImVec2> out;
    decimateSeries(series, xMin, xMax, columns, out);
    return std::vector<ImVec2>(out.begin(), out.end());
}

TEST(LinePlot, DecimationKeepsAtMostTwoPointsPerColumnAndEveryExtreme) {
    const struct {
        const char* name;
        int count;
        int offset;       // ring offset of the explicit-x series
        float xMin, xMax;  // the x range shown, x being 1, 2, ..., count
        int columns;
    } cases[] = {
        {"fewer points than columns", 10, 0, 1, 10, 400},
        {"a long history", 100000, 0, 1, 100000, 430},
        {"one column", 1000, 0, 1, 1000, 1},
        {"a wrapped ring, part of it shown", 2000, 700, 600.5f, 1800.25f, 480},
    };
    for (const auto& c : cases) {
        const std::vector<float> ys = wander(c.count);
        // The same points stored two ways: x as the place (a history), and
        // as a ring of (x, y) whose oldest point is at `offset`.
        PlotSeries places;
        places.ys = ys.data();
        places.count = c.count;
        places.xStart = 1.0f;
        std::vector<ImVec2> ring(static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i)
            ring[static_cast<std::size_t>((c.offset + i) % c.count)] = ImVec2(static_cast<float>(i + 1), ys[i]);
        PlotSeries stored;
        stored.xs = &ring[0].x;
        stored.ys = &ring[0].y;
        stored.stride = sizeof(ImVec2);
        stored.count = c.count;
        stored.offset = c.offset;

        const std::vector<ImVec2> out = decimated(places, c.xMin, c.xMax, c.columns);
        const std::vector<ImVec2> fromRing = decimated(stored, c.xMin, c.xMax, c.columns);
        ASSERT_EQ(out.size(), fromRing.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].x, fromRing[i].x) << c.name << " " << i;
            EXPECT_EQ(out[i].y, fromRing[i].y) << c.name << " " << i;
        }

        // Points of the series, in their order; in range but for one point
        // on each side that carries the line to the edge.
        const int first = static_cast<int>(std::ceil(c.xMin));  // first x shown
        const int last = static_cast<int>(std::floor(c.xMax));
        std::vector<int> perColumn(static_cast<std::size_t>(c.columns), 0);
        float previousX = -INFINITY;
        for (const ImVec2& p : out) {
            const int index = static_cast<int>(p.x) - 1;
            ASSERT_EQ(p.x, static_cast<float>(index + 1)) << c.name;
            EXPECT_EQ(p.y, ys[static_cast<std::size_t>(index)]) << c.name;
            EXPECT_GT(p.x, previousX) << c.name;
            previousX = p.x;
            if (p.x < c.xMin) {
                EXPECT_EQ(index + 1, first - 1) << c.name;
            } else if (p.x > c.xMax) {
                EXPECT_EQ(index + 1, last + 1) << c.name;
            } else {
                const int column = std::min(static_cast<int>((p.x - c.xMin) * (c.columns / (c.xMax - c.xMin))),
                                            c.columns - 1);
                ++perColumn[static_cast<std::size_t>(column)];
            }
        }
        EXPECT_LE(*std::max_element(perColumn.begin(), perColumn.end()), 2) << c.name;
        if (c.count <= c.columns) {
            EXPECT_EQ(out.size(), static_cast<std::size_t>(c.count)) << c.name;
        }

        const auto shownBegin = ys.begin() + (first - 1);
        const auto shownEnd = ys.begin() + last;
        const float low = *std::min_element(shownBegin, shownEnd);
        const float high = *std::max_element(shownBegin, shownEnd);
        const auto hasY = [&](float y) {
            return std::any_of(out.begin(), out.end(),
                               [&](const ImVec2& p) { return p.x >= c.xMin && p.x <= c.xMax && p.y == y; });
        };
        EXPECT_TRUE(hasY(low)) << c.name;
        EXPECT_TRUE(hasY(high)) << c.name;
    }
}

TEST(LinePlot, FittedRangeHasAMargin) {
    const struct {
        float low, high, rangeMin, rangeMax;
    } cases[] = {{0.0f, 100.0f, -5.0f, 105.0f}, {-20.0f, -10.0f, -20.5f, -9.5f}, {7.0f, 7.0f, 6.0f, 8.0f}};
    for (const auto& c : cases) {
        float rangeMin = 0;
        float rangeMax = 0;
        fitRange(c.low, c.high, rangeMin, rangeMax);
        EXPECT_FLOAT_EQ(rangeMin, c.rangeMin) << c.low << ".." << c.high;
        EXPECT_FLOAT_EQ(rangeMax, c.rangeMax) << c.low << ".." << c.high;
    }
}

// Draws the fitness plot in a window of the Graphs window's width and
// returns the vertices it added.
int fitnessPlotVertices(const std::vector<GenerationRecord>& history, int32_t selection, PlotScratch& scratch,
                        const std::vector<GenerationSpread>& spreads = {}, bool logScale = false) {
    ImGui::SetNextWindowPos(ImVec2(700, 0));
    ImGui::SetNextWindowSize(ImVec2(500, 400));
    ImGui::Begin("Plot");
    ImGui::SetCursorPos(ImVec2(8, 30));  // each call draws at the top of the window
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const int before = draw->VtxBuffer.Size;
    drawFitnessPlot(history, spreads, selection, logScale, scratch);
    const int added = draw->VtxBuffer.Size - before;
    ImGui::End();
    return added;
}

TEST_F(HeadlessFrame, FitnessPlotDrawsAverageAndBestOfEveryGeneration) {
    PlotScratch scratch;
    const std::vector<GenerationRecord> few = {{1, 8.5f, 60.0f}, {2, 9.0f, 80.0f}, {3, 12.5f, 70.0f}};
    fitnessPlotVertices(few, 0, scratch);
    ASSERT_EQ(scratch.seriesEnds.Size, 5);
    const int averageCount = scratch.seriesEnds[0];
    ASSERT_EQ(averageCount, 3);
    ASSERT_EQ(scratch.seriesEnds[1] - averageCount, 3);
    EXPECT_EQ(scratch.seriesEnds[4], scratch.seriesEnds[1]) << "no generation end seen: no spread";

    // Screen y of the average's first two points and the best's second:
    // up is higher, and the y range fits the data (60..80 and 8.5..12.5
    // share one plot, so the averages lie low).
    const ImVec2* points = scratch.points.Data;
    EXPECT_GT(points[0].y, points[1].y);                  // 8.5 below 9.0
    EXPECT_LT(points[averageCount + 1].y, points[1].y);   // 80 above 9.0
    EXPECT_LT(points[0].x, points[1].x);

    // The selected generation is marked by one more line; a selection past
    // the end marks nothing.
    const int marked = fitnessPlotVertices(few, 1, scratch);
    const int unmarked = fitnessPlotVertices(few, 3, scratch);
    EXPECT_GT(marked, unmarked);

    // A long history: at most two points per pixel column for each series.
    std::vector<GenerationRecord> longHistory;
    const std::vector<float> ys = wander(100000);
    for (int g = 1; g <= 100000; ++g)
        longHistory.push_back({g, ys[static_cast<std::size_t>(g - 1)], ys[static_cast<std::size_t>(g - 1)] + 50.0f});
    fitnessPlotVertices(longHistory, 0, scratch);
    ASSERT_EQ(scratch.seriesEnds.Size, 5);
    EXPECT_LE(scratch.seriesEnds[0], 2 * 500);
    EXPECT_LE(scratch.seriesEnds[1] - scratch.seriesEnds[0], 2 * 500);
    EXPECT_GT(scratch.seriesEnds[0], 100);

    // Before the first generation ends the plot has axes but no lines.
    fitnessPlotVertices({}, 0, scratch);
    EXPECT_EQ(scratch.points.Size, 0);
}

// The median and the 10-90 % band of the generations whose end was seen, at
// their generations; on the log scale 0, 9 and 99 lie evenly apart.
TEST_F(HeadlessFrame, FitnessPlotSpreadAndLogScale) {
    PlotScratch scratch;
    const std::vector<GenerationRecord> history = {{1, 0.0f, 0.0f}, {2, 9.0f, 9.0f}, {3, 99.0f, 99.0f}};
    std::vector<GenerationSpread> spreads(2);
    spreads[0] = {1.0f, -1.0f, 0.0f, 1.0f, 2.0f};
    spreads[1] = {3.0f, 50.0f, 99.0f, 120.0f, 1.0f};  // generation 2's end was not seen
    for (const bool logScale : {false, true}) {
        fitnessPlotVertices(history, 0, scratch, spreads, logScale);
        ASSERT_EQ(scratch.seriesEnds.Size, 5);
        const ImVec2* p = scratch.points.Data;
        const int median = scratch.seriesEnds[1];
        for (int s = 2; s < 5; ++s) EXPECT_EQ(scratch.seriesEnds[s] - scratch.seriesEnds[s - 1], 2) << s;
        EXPECT_EQ(p[median].x, p[0].x) << "the median of generation 1 at generation 1";
        EXPECT_EQ(p[median + 1].x, p[2].x) << "the median of generation 3 at generation 3";
        EXPECT_EQ(p[median + 1].y, p[2].y) << "both 99";
        const float low = p[0].y - p[1].y;   // 0 to 9, in pixels upward
        const float high = p[1].y - p[2].y;  // 9 to 99
        if (logScale)
            EXPECT_NEAR(low, high, 0.01f);
        else
            EXPECT_NEAR(high, 10.0f * low, 0.01f);
    }
    EXPECT_FLOAT_EQ(symmetricLog(-99.0f), -2.0f);
    EXPECT_FLOAT_EQ(symmetricLogInverse(symmetricLog(-12.5f)), -12.5f);
}

// A world with one animal whose outputs are known, for the dashboard.
World oneAnimalWorld() {
    World world;
    world.run.animals.resize(1);
    world.run.animals[0].network.outputs = {0.5f, -0.25f, 0.75f, -1.0f};
    return world;
}

DashboardFrame frameOf(int32_t steps, std::initializer_list<Key> pressed = {}) {
    FrameInput input;
    for (Key key : pressed) input.press(key);
    return DashboardFrame{20240611, steps, frameCommands(input)};
}

// The dashboard keeps everything it carries between frames in the state it
// is handed: a frame of one state leaves another alone.
TEST_F(HeadlessFrame, DashboardStateLivesInTheStructItIsHanded) {
    const World world = oneAnimalWorld();
    FileActionState files;
    files.files = {"saves/a.json"};
    files.done = true;

    DashboardState drawn;
    drawn.listSelection = 3;
    const DashboardState untouched;
    drawDashboard(drawn, world, files, frameOf(1));
    drawDashboard(drawn, world, files, frameOf(7200));

    const float delta = ImGui::GetIO().DeltaTime;
    EXPECT_FLOAT_EQ(drawn.plotTime, delta + delta);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(drawn.outputSeries[i].points.Size, 2) << i;
        EXPECT_EQ(drawn.outputSeries[i].points[1].y, world.run.animals[0].network.outputs[i]) << i;
        EXPECT_EQ(untouched.outputSeries[i].points.Size, 0) << i;
    }
    EXPECT_EQ(drawn.doneCountdown, confirmationStart - 2 * ((1.0f / 120.0f) * 45.0f));
    EXPECT_TRUE(files.done);
    EXPECT_EQ(drawn.listSelection, 3);
    EXPECT_EQ(drawn.stepRate.steps, 7201);
    EXPECT_EQ(untouched.plotTime, 0.0f);
    EXPECT_EQ(untouched.doneCountdown, confirmationStart);
}

// While the world is paused the output plot stands still, and the dashboard
// still draws (the confirmation keeps counting down, frame by frame).
TEST_F(HeadlessFrame, OutputPlotStandsStillWhileTheWorldIsPaused) {
    const World world = oneAnimalWorld();
    FileActionState files;
    files.done = true;
    DashboardState state;
    drawDashboard(state, world, files, frameOf(1));
    const float plotTime = state.plotTime;
    for (int frame = 0; frame < 3; ++frame) drawDashboard(state, world, files, frameOf(0));
    EXPECT_EQ(state.plotTime, plotTime);
    for (const OutputHistory& series : state.outputSeries) EXPECT_EQ(series.points.Size, 1);
    EXPECT_EQ(state.doneCountdown, confirmationStart - 4 * ((1.0f / 120.0f) * 45.0f));
}

// The "Paused" badge shows in every frame of a paused world, whatever else
// is shown, and in no other.
TEST_F(HeadlessFrame, PausedBadgeWhileThePauseLasts) {
    World world = oneAnimalWorld();
    FileActionState files;
    DashboardState state;
    state.helpShown = true;
    for (const bool paused : {true, false, true}) {
        world.run.controls.paused = paused;
        drawDashboard(state, world, files, frameOf(paused ? 0 : 1));
        const ImGuiWindow* badge = ImGui::FindWindowByName("##Paused");
        EXPECT_EQ(badge != nullptr && badge->Active, paused) << paused;
        ImGui::Render();
        ImGui::NewFrame();
    }
}

TEST(StepRate, CountsStepsPerSecondOfWallTime) {
    const struct {
        const char* name;
        int32_t stepsPerFrame;
        float frameSeconds;
        int frames;
        float perSecond;
    } cases[] = {
        {"one step per frame at 120 frames per second", 1, 1.0f / 120.0f, 120, 120.0f},
        {"fast mode at 20 frames per second", 7200, 0.05f, 20, 144000.0f},
        {"paused", 0, 1.0f / 120.0f, 120, 0.0f},
        {"less than half a second: no count yet", 1, 0.01f, 40, 0.0f},
    };
    for (const auto& c : cases) {
        StepRate rate;
        for (int f = 0; f < c.frames; ++f) countSteps(rate, c.stepsPerFrame, c.frameSeconds);
        EXPECT_NEAR(rate.perSecond, c.perSecond, c.perSecond * 1e-3f) << c.name;
    }
}

// The text the help shows after a frame, read through ImGui's log in the
// frame after it (a window lays itself out, unseen, in its first frame). The
// log of a window goes to ImGui's clipboard when the window ends.
std::string helpText(DashboardState& state, const World& world, const DashboardFrame& frame) {
    drawHelp(state, world, frame);
    ImGui::Render();
    ImGui::NewFrame();
    ImGui::SetClipboardText("");
    ImGui::LogToClipboard();
    drawHelp(state, world, DashboardFrame{frame.seed, frame.steps, {}});
    if (GImGui->LogEnabled) ImGui::LogFinish();  // no window was drawn
    return ImGui::GetClipboardText();
}

TEST_F(HeadlessFrame, HelpShowsOnHAndTellsKeysSeedAndRun) {
    World world = oneAnimalWorld();
    world.run.controls.steeringMode = SteeringMode::Momentum;
    world.run.controls.paused = true;
    world.simd = SimdLevel::Avx2;
    DashboardState state;
    state.stepRate.perSecond = 144000.0f;

    EXPECT_EQ(helpText(state, world, frameOf(1)), "H: help\n") << "the hint, until H is first pressed";
    const std::string shown = helpText(state, world, frameOf(0, {Key::H}));
    for (const KeyBinding& binding : keyBindings) {
        EXPECT_NE(shown.find(binding.keyName), std::string::npos) << binding.keyName;
        EXPECT_NE(shown.find(binding.description), std::string::npos) << binding.description;
    }
    for (const char* line : {"Seed 20240611: run it again with ZELVANE_SEED=20240611", "Locomotion: Momentum",
                             "Fast mode: off", "Paused: yes", "Vector path: AVX2", "Steps per second: 144000"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
    EXPECT_EQ(shown.find("H: help"), std::string::npos);

    EXPECT_EQ(helpText(state, world, frameOf(0)), shown) << "it stays";
    const std::string hidden = helpText(state, world, frameOf(0, {Key::H}));
    EXPECT_EQ(hidden, "H: help\n") << "H hides it, and the hint shows again";
}

}  // namespace
