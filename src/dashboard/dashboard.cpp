#include "dashboard/dashboard.h"

#include <cassert>
#include <cmath>

#include "dashboard/generation_list.h"
#include "dashboard/output_plot.h"
#include "sim/run_stats.h"
#include "dashboard/file_settings_window.h"
#include "sim/animal.h"

namespace {

// Handed to ImGui::Begin for all three windows, so each title bar has a close
// button that clears it. Nothing reads it: the windows are drawn every frame.
bool windowOpen = true;

}  // namespace

bool beginDashboardWindow(const char* title, ImVec2 position, ImVec2 size, ImGuiWindowFlags flags) {
    ImGui::SetNextWindowPos(position, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.25f);
    return ImGui::Begin(title, &windowOpen, flags);
}

void separatorText(const char* label) {
    const float thickness = 3.0f;  // of the rule
    // The heading line is as high as a framed widget, so the label has a few
    // pixels of air above and below it.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    const ImVec2 textMin = ImGui::GetItemRectMin();
    const ImVec2 textMax = ImGui::GetItemRectMax();
    const float left = textMax.x + ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (right > left) {
        const float y = std::round((textMin.y + textMax.y) * 0.5f);
        ImGui::GetWindowDrawList()->AddLine(ImVec2(left, y), ImVec2(right, y), ImGui::GetColorU32(ImGuiCol_Separator),
                                            thickness);
    }
}

void drawDashboard(const RunStats& stats, const std::vector<Animal>& animals, FileActionState& files) {
    // Flags 14: no resize, no move, no scroll bar. 6: no resize, no move.
    const ImGuiWindowFlags fixedNoScroll = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar;
    const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove;

    beginDashboardWindow("Statistics", ImVec2(0, 0), ImVec2(400, 300), fixedNoScroll);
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
    beginDashboardWindow("Graphs", ImVec2(700, 0), ImVec2(500, 300), fixed);
    separatorText("Best Animal Output");
    // Left before right, although left is the last output.
    ImGui::Text("F:%04.2f B:%04.2f L:%04.2f R:%04.2f", best.outputs[0], best.outputs[1], best.outputs[3],
                best.outputs[2]);
    drawOutputPlot(best);
    separatorText("Average Fitness");
    drawGenerationList(stats.history);
    separatorText("Fitness Plot");  // a heading with nothing under it
    ImGui::End();

    drawFileSettingsWindow(files);
}
