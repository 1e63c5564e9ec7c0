#include "dashboard/dashboard.h"

#include <cassert>

#include "dashboard/dashboard_state.h"
#include "dashboard/dashboard_window.h"
#include "dashboard/file_settings_window.h"
#include "dashboard/fitness_plot.h"
#include "dashboard/generation_list.h"
#include "dashboard/help_panel.h"
#include "dashboard/output_plot.h"
#include "sim/animal.h"
#include "sim/run_stats.h"
#include "world/world.h"

void drawDashboard(DashboardState& state, const World& world, FileActionState& files, const DashboardFrame& frame) {
    const RunStats& stats = world.stats;
    const std::vector<Animal>& animals = world.animals;
    countSteps(state.stepRate, frame.steps, ImGui::GetIO().DeltaTime);

    // Flags 14: no resize, no move, no scroll bar. 6: no resize, no move.
    const ImGuiWindowFlags fixedNoScroll = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar;
    const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove;

    beginDashboardWindow(state, "Statistics", ImVec2(0, 0), ImVec2(400, 300), fixedNoScroll);
    separatorText("Statistics");
    ImGui::Text("%04.2f: Elasped", stats.elapsed);
    ImGui::Text("%04.2f: Time", stats.generationTime);
    ImGui::Text("%04d: Generation", static_cast<int>(stats.generation));
    ImGui::Text("%04d: Animals Alive", static_cast<int>(stats.animalsAlive));
    ImGui::Text("%04.2f: Best Score", stats.bestScore);
    ImGui::Text("%04.2f: Generation Best", stats.generationBest);
    ImGui::End();

    assert(stats.bestAnimal < animals.size());
    const Network& best = animals[stats.bestAnimal].network;
    beginDashboardWindow(state, "Graphs", ImVec2(700, 0), ImVec2(500, 300), fixed);
    separatorText("Best Animal Output");
    // Left before right, although left is the last output.
    ImGui::Text("F:%04.2f B:%04.2f L:%04.2f R:%04.2f", best.outputs[0], best.outputs[1], best.outputs[3],
                best.outputs[2]);
    drawOutputPlot(state, best, frame.steps > 0);
    separatorText("Average Fitness");
    drawGenerationList(stats.history, state.listSelection);
    // The last heading; the window scrolls down to the plot under it.
    separatorText("Fitness Plot");
    drawFitnessPlot(stats.history, state.listSelection, state.plotScratch);
    ImGui::End();

    drawFileSettingsWindow(state, files);
    drawHelp(state, world, frame);
}
