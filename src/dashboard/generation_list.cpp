/*
 * Draws the ended generations as a scrolling, selectable list and writes the text of each row. The
 * drawing asks the clipper which rows are in view, formats just those into a stack buffer and
 * writes a clicked row's index back to the caller, who keeps the selection between frames.
 */
#include "dashboard/generation_list.h"

#include <cstdio>

#include <imgui.h>

#include "sim/run_stats.h"

void formatGenerationRow(const std::vector<GenerationRecord>& history, std::size_t index, char* label,
                         std::size_t labelSize) {
    const GenerationRecord& record = history[index];
    // The first row has no predecessor to subtract. With averages 2.5 and then 4.0, row 1 shows
    // 1.500000.
    const float change = index == 0 ? 0.0f : record.averageFitness - history[index - 1].averageFitness;
    std::snprintf(label, labelSize, "Gen:%d   %f   Fit:%f", static_cast<int>(record.generation),
                  static_cast<double>(change), static_cast<double>(record.averageFitness));
}

void drawGenerationList(const std::vector<GenerationRecord>& history, int32_t& listSelection) {
    // The label "\n" shows no text but gives the list box its ID.
    if (!ImGui::BeginListBox("\n")) return;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(history.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const bool selected = row == listSelection;
            // Two "%f" of a float need at most 2 * 47 characters.
            char label[128];
            formatGenerationRow(history, static_cast<std::size_t>(row), label, sizeof label);
            if (ImGui::Selectable(label, selected)) listSelection = row;
            if (selected) ImGui::SetItemDefaultFocus();
        }
    }
    // Reached only when BeginListBox returned true, as ImGui requires of this pair.
    ImGui::EndListBox();
}
