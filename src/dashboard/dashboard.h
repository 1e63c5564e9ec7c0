#pragma once
#include <vector>

#include <imgui.h>

struct Animal;
struct FileActionState;
struct RunStats;

// The three translucent windows over the world: "Statistics", "Graphs" and
// "File Settings". Only reads the simulation.
void drawDashboard(const RunStats& stats, const std::vector<Animal>& animals, FileActionState& files);

// The set-up every dashboard window shares (fixed position and size, 0.25
// background alpha, the shared close flag), then ImGui::Begin. The caller
// always calls ImGui::End.
bool beginDashboardWindow(const char* title, ImVec2 position, ImVec2 size, ImGuiWindowFlags flags);

// A heading: the label followed by a horizontal rule on the same line.
void separatorText(const char* label);
