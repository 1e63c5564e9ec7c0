/*
 * Lays out and draws the whole dashboard for one frame from a read-only world. drawDashboard first
 * brings the kept state up to date (step rate, choice, generation spreads, genomes) and then draws
 * the windows, which read that state. The plots in the Graphs and Evolution windows share the same
 * spreads, list selection, log scale switch and scratch room. It needs a begun ImGui frame, and
 * each window it opens here is closed with ImGui::End before the next one begins.
 */
#include "dashboard/dashboard.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

#include "dashboard/animal_choice.h"
#include "dashboard/dashboard_state.h"
#include "dashboard/dashboard_window.h"
#include "dashboard/file_settings_window.h"
#include "dashboard/fitness_plot.h"
#include "dashboard/generation_list.h"
#include "dashboard/genomes_window.h"
#include "dashboard/help_panel.h"
#include "dashboard/inspector.h"
#include "dashboard/lab_windows.h"
#include "dashboard/output_plot.h"
#include "sim/animal.h"
#include "sim/run_stats.h"
#include "world/world.h"

namespace {

// A small badge under the File Settings window while the world is paused,
// whatever else is shown; it says why when the history is full.
void drawPausedBadge(const World& world, std::size_t historyFullAt) {
    if (!world.run.controls.paused) return;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoMouseInputs;
    // The pivot (0.5, 0) centres the badge on x = 550, the middle of the File Settings window,
    // which spans 400 to 700 and ends at y = 200. The width follows the text, so a fixed left edge
    // would not stay centred.
    ImGui::SetNextWindowPos(ImVec2(550, 210), ImGuiCond_Always, ImVec2(0.5f, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(170, 40, 40, 220));
    ImGui::Begin("##Paused", nullptr, flags);
    // Zero means an ordinary pause; any other value is the generation limit to report.
    if (historyFullAt == 0) {
        ImGui::TextUnformatted("Paused");
    } else {
        ImGui::Text("Paused: the history is full at %zu generations,", historyFullAt);
        ImGui::TextUnformatted("all that this window keeps. Ctrl+S saves the run");
        ImGui::TextUnformatted("(zelvane-train --resume goes on with it); F starts anew.");
    }
    ImGui::End();
    ImGui::PopStyleColor();
}

// The Evolution window (G): the fitness plot and the diversity plot large
// enough to read at a glance, where the user moves and sizes it.
void drawEvolutionWindow(DashboardState& state, const World& world) {
    if (!state.evolutionShown) return;
    // FirstUseEver sets just the starting place and size; setting them every frame would undo the
    // user's moving and sizing.
    ImGui::SetNextWindowPos(ImVec2(300, 330), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(640, 480), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(320, 260), ImVec2(FLT_MAX, FLT_MAX));
    ImGui::SetNextWindowBgAlpha(0.85f);
    // ImGui wants End after Begin even when Begin returns false for a collapsed or clipped window.
    // The close button clears evolutionShown, so the next frame returns early.
    if (!ImGui::Begin("Evolution", &state.evolutionShown, ImGuiWindowFlags_NoScrollbar)) {
        ImGui::End();
        return;
    }
    const RunStats& stats = world.run.stats;
    // The room under the headings and the check box, shared 2 : 1.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Three framed rows: the two headings, which are as high as a framed widget, and the log scale
    // check box. The two extra spacings are for the gaps around the plots.
    const float headings = 2.0f * ImGui::GetFrameHeightWithSpacing() + ImGui::GetFrameHeightWithSpacing() +
                           2.0f * style.ItemSpacing.y;
    // The lower bound keeps the plots from shrinking to nothing: a room of 120 gives heights of 80
    // and 40, a room of 300 gives 200 and 100.
    const float room = std::max(120.0f, ImGui::GetContentRegionAvail().y - headings);
    separatorText("Fitness: average, best, median and the 10-90 % band");
    drawFitnessPlot(stats.history, state.generationSpreads, state.listSelection, state.fitnessLogScale,
                    state.plotScratch, std::floor(room * 2.0f / 3.0f));
    separatorText("Diversity: mean distance of the weights from their centroid");
    drawDiversityPlot(stats.history, state.generationSpreads, state.plotScratch, std::floor(room / 3.0f));
    ImGui::End();
}

}  // namespace

void drawDashboard(DashboardState& state, const World& world, FileActionState& files, const DashboardFrame& frame) {
    const RunStats& stats = world.run.stats;
    const std::vector<Animal>& animals = world.run.animals;
    countSteps(state.stepRate, frame.steps, ImGui::GetIO().DeltaTime);
    // Comes before any drawing, so that the marks, the inspector and the Genomes window all show
    // this frame's choice.
    updateChoice(state, animals, frame, ImGui::GetIO().WantCaptureMouse);
    // Stands in for a null generationEnds. The call below is made in every frame, so a reset is
    // passed on even when no generation ended.
    const std::vector<GenerationEnd> noEnds;
    followGenerationEnds(state.generationSpreads, state.spreadSpacing, stats,
                         frame.generationEnds != nullptr ? *frame.generationEnds : noEnds,
                         frame.commands.has(Command::Reset));
    followGenomes(state.genomes, world, frame);
    drawChoiceMarks(state, animals, frame.view);

    // Flags 14: no resize, no move, no scroll bar. 6: no resize, no move.
    const ImGuiWindowFlags fixedNoScroll = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar;
    // Graphs keeps its scroll bar, since its list and two plots need more than its 300 pixels of
    // height.
    const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove;

    // The result of Begin is not needed: ImGui skips the items of a collapsed window, and End
    // follows either way. Statistics, File Settings and Graphs sit side by side from x = 0 to
    // 1200.
    beginDashboardWindow(state, "Statistics", ImVec2(0, 0), ImVec2(400, 300), fixedNoScroll);
    separatorText("Statistics");
    ImGui::Text("%04.2f: Elasped", stats.elapsed);
    ImGui::Text("%04.2f: Time", stats.generationTime);
    ImGui::Text("%04d: Generation", static_cast<int>(stats.generation));
    ImGui::Text("%04d: Animals Alive", static_cast<int>(stats.animalsAlive));
    ImGui::Text("%04.2f: Best Score", stats.bestScore);
    ImGui::Text("%04.2f: Generation Best", stats.generationBest);
    // The speed, once it is other than the mode's or the budget holds it back.
    if (state.speedChanged || (frame.steps > 0 && frame.steps < state.stepsAsked)) {
        // If 8 steps were asked and 5 ran, this shows 5 and the next line adds "of 8 asked". While
        // paused no steps ran, so the asked number is shown, provided the speed was ever changed.
        ImGui::Text("%04d: Steps per Frame", static_cast<int>(frame.steps > 0 ? frame.steps : state.stepsAsked));
        if (frame.steps > 0 && frame.steps < state.stepsAsked)
            ImGui::Text("      of %d asked (held to a quarter second)", static_cast<int>(state.stepsAsked));
    }
    ImGui::End();

    // The world must hold at least one animal and bestAnimal must be a valid index, as the
    // reference below is taken without another check. The assert is gone in builds with NDEBUG.
    assert(stats.bestAnimal < animals.size());
    const Network& best = animals[stats.bestAnimal].network;
    beginDashboardWindow(state, "Graphs", ImVec2(700, 0), ImVec2(500, 300), fixed);
    separatorText("Best Animal Output");
    // Left before right, although left is the last output.
    ImGui::Text("F:%04.2f B:%04.2f L:%04.2f R:%04.2f", best.outputs[0], best.outputs[1], best.outputs[3],
                best.outputs[2]);
    // The last argument says whether the world stepped, since the plot stands still during a
    // pause.
    drawOutputPlot(state, best, frame.steps > 0);
    separatorText("Average Fitness");
    // The same listSelection goes to the fitness plots, which put their marker at that row's
    // generation.
    drawGenerationList(stats.history, state.listSelection);
    // The window scrolls down to the plots under these headings.
    separatorText("Fitness Plot");
    // The height is left to the default here, while the Evolution window passes its own. The plot
    // labels are the same in both windows; ImGui seeds its IDs with the window, so they do not
    // clash.
    drawFitnessPlot(stats.history, state.generationSpreads, state.listSelection, state.fitnessLogScale,
                    state.plotScratch);
    separatorText("Diversity");
    drawDiversityPlot(stats.history, state.generationSpreads, state.plotScratch);
    ImGui::End();

    drawFileSettingsWindow(state, files);
    // Toggled just before the window is drawn, so the key takes effect in the same frame.
    if (frame.commands.has(Command::Evolution)) state.evolutionShown = !state.evolutionShown;
    drawEvolutionWindow(state, world);
    drawInspector(state, world);
    drawGenomesWindow(state.genomes, world, state.chosenAnimal);
    drawPausedBadge(world, state.historyFullAt);
    drawLabWindows(state, world, frame.commands);
    drawHelp(state, world, frame);
}
