// zelvane-dashboard-bench: the time one dashboard frame takes with a long run
// behind it. Draws the whole dashboard (Statistics; Graphs with the output
// plot, the generation list, the fitness plot with its median and band, and
// the diversity plot, scrolled down so that the plots are drawn, with the
// mouse over the plots for a readout; File Settings; the help) into
// a Dear ImGui context without a window: a new frame, the dashboard, and
// ImGui::Render, which builds the draw data that a backend would then send to
// the graphics card. Then the inspector alone, on an animal of the default
// network shape: a new frame, the inspector (evaluating its copy of the
// network and drawing it, its edges from the cache), and ImGui::Render; and
// for comparison the network drawn afresh each frame. Then the world as the window
// draws it (the pellets, and the animals with their two labels each, the
// labels from a font atlas of their own as in the window), in the default
// world and in one of 2000 animals and 4000 pellets on 7589 x 7589 drawn
// scaled: a new frame, drawWorld and ImGui::Render, with the vertices and
// draw commands a backend would then send to the graphics card.
//
//   zelvane-dashboard-bench [--generations N] [--frames N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>  // ImGuiWindow, to scroll the Graphs window from outside

#include "actions/file_actions.h"
#include "app/world_renderer.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "dashboard/inspector.h"
#include "platform/label_font.h"
#include "sim/run_stats.h"
#include "world/scenario.h"

namespace {

// A history shaped like a long run's: averages and bests that wander upward
// with noise.
std::vector<GenerationRecord> makeHistory(int generations) {
    std::mt19937 random(12345);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<GenerationRecord> history;
    history.reserve(static_cast<std::size_t>(generations));
    float trend = 10.0f;
    for (int g = 1; g <= generations; ++g) {
        trend = std::max(0.0f, trend + 0.05f * noise(random));
        const float average = trend + 2.0f * noise(random);
        history.push_back({g, average, average + 40.0f + 20.0f * std::abs(noise(random))});
    }
    return history;
}

// A spread for every generation of the history, around its average.
std::vector<GenerationSpread> makeSpreads(const std::vector<GenerationRecord>& history) {
    std::vector<GenerationSpread> spreads;
    spreads.reserve(history.size());
    for (const GenerationRecord& record : history) {
        const float a = record.averageFitness;
        spreads.push_back({static_cast<float>(record.generation), a - 5.0f, a - 1.0f, a + 20.0f, 30.0f + a * 0.1f});
    }
    return spreads;
}

double inspectorFrameSeconds(DashboardState& state, const World& world) {
    const auto start = std::chrono::steady_clock::now();
    ImGui::NewFrame();
    drawInspector(state, world);
    ImGui::Render();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median, mean, 90th percentile and maximum of `times`, sorted on the way.
void printTimes(std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    std::printf("median %.3f ms, mean %.3f ms, 90th percentile %.3f ms, max %.3f ms per frame\n",
                times[times.size() / 2] * 1e3, sum / static_cast<double>(times.size()) * 1e3,
                times[times.size() * 9 / 10] * 1e3, times.back() * 1e3);
}

// One frame of the world alone; adds its vertices and draw commands.
double worldFrameSeconds(const World& world, ImFont* labelFont, float scale, long long& vertices, long long& commands) {
    const auto start = std::chrono::steady_clock::now();
    ImGui::NewFrame();
    drawWorld(world.run.animals, world.run.food, FrameInput{}, labelFont, scale);
    ImGui::Render();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const ImDrawData* data = ImGui::GetDrawData();
    vertices = data->TotalVtxCount;
    commands = 0;
    for (int i = 0; i < data->CmdListsCount; ++i) commands += data->CmdLists[i]->CmdBuffer.Size;
    return seconds;
}

double frameSeconds(DashboardState& state, const World& world, FileActionState& files) {
    const auto start = std::chrono::steady_clock::now();
    ImGui::NewFrame();
    drawDashboard(state, world, files, DashboardFrame{1, 1, {}});
    ImGui::Render();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int generations = 100000;
    int frames = 2000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--generations") == 0 && i + 1 < argc) {
            generations = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: zelvane-dashboard-bench [--generations N] [--frames N]\n");
            return 2;
        }
    }
    if (generations < 1 || frames < 1) {
        std::fprintf(stderr, "zelvane-dashboard-bench: --generations and --frames need a number of at least 1\n");
        return 2;
    }

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1200, 1200);
    io.DeltaTime = 1.0f / 120.0f;
    io.IniFilename = nullptr;
    // As the window's OpenGL 3 backend: a draw list may pass 65,536 vertices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    World world = makeWorld(1);
    world.run.stats.history = makeHistory(generations);
    world.run.stats.generation = generations;
    FileActionState files;
    files.files = {"saves/best.json"};
    DashboardState state;
    state.listSelection = generations / 2;
    state.generationSpreads = makeSpreads(world.run.stats.history);
    state.helpShown = true;

    // A few frames to lay the windows out, scroll Graphs to its end and let
    // the buffers grow to their size; then the mouse goes over the plots,
    // which lie at the bottom of the Graphs window.
    for (int i = 0; i < 4; ++i) {
        frameSeconds(state, world, files);
        if (ImGuiWindow* graphs = ImGui::FindWindowByName("Graphs")) graphs->Scroll.y = graphs->ScrollMax.y;
    }
    io.MousePos = ImVec2(950, 200);
    frameSeconds(state, world, files);
    const int diversityPoints = state.plotScratch.points.Size;  // the diversity plot is the last to draw
    if (diversityPoints == 0) {
        std::fprintf(stderr, "zelvane-dashboard-bench: the plots were not drawn\n");
        return 1;
    }

    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) times.push_back(frameSeconds(state, world, files));
    const ImGuiWindow* graphs = ImGui::FindWindowByName("Graphs");
    std::printf("dashboard, %d generations, %d frames: ", generations, frames);
    printTimes(times);
    std::printf("diversity plot: %d points drawn for %d generations, in a window %d pixels wide\n", diversityPoints,
                generations, graphs != nullptr ? static_cast<int>(graphs->Size.x) : 0);

    // The inspector of one animal, as I shows it while the world runs.
    state.inspectorShown = true;
    state.chosenAnimal = 0;
    for (int i = 0; i < 4; ++i) inspectorFrameSeconds(state, world);
    times.clear();
    for (int i = 0; i < frames; ++i) times.push_back(inspectorFrameSeconds(state, world));
    std::printf("inspector, a %zu-connection network, %d frames: ", world.run.animals[0].network.connections.size(),
                frames);
    printTimes(times);
    std::printf("inspector: its edges drawn %lld times in %d frames (once per network and size)\n",
                static_cast<long long>(state.inspectorEdges.redraws), frames + 4);
    // For comparison, the edges drawn afresh every frame, as the cache saves.
    times.clear();
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ImGui::NewFrame();
        ImGui::Begin("Edges");
        drawNetwork(state.inspected, ImVec2(760, 900), ImVec2(1140, 1180));
        ImGui::End();
        ImGui::Render();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("inspector's network drawn afresh, without the cache, %d frames: ", frames);
    printTimes(times);

    // The world, with the labels' atlas as the window has it: a texture of
    // its own, so that the draw commands split where the window's do.
    ImFontAtlas labelAtlas;
    ImFont* labelFont = addLabelFont(labelAtlas, {labelFontPaths.begin(), labelFontPaths.end()});
    labelAtlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    labelAtlas.TexID = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(2));
    io.Fonts->TexID = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1));
    Rules large = defaultRules();
    large.population.size = 2000;
    large.world.pellets = 4000;
    large.world.width = 7589;
    large.world.height = 7589;
    for (const Rules& rules : {defaultRules(), large}) {
        World drawn = makeWorld(rules, 1);
        for (int step = 0; step < 120; ++step) updateStep(drawn, FrameRequest{}, nullptr);  // a second on
        const float scale = worldScale(rules, 1200.0f);
        long long vertices = 0;
        long long commands = 0;
        for (int i = 0; i < 4; ++i) worldFrameSeconds(drawn, labelFont, scale, vertices, commands);
        times.clear();
        for (int i = 0; i < frames; ++i) times.push_back(worldFrameSeconds(drawn, labelFont, scale, vertices, commands));
        std::printf("world, %d animals and %d pellets on %d x %d drawn at %.3g:1, %lld vertices, %lld draw commands: ",
                    rules.population.size, rules.world.pellets, rules.world.width, rules.world.height, scale, vertices,
                    commands);
        printTimes(times);
    }
    ImGui::DestroyContext();
    return 0;
}
