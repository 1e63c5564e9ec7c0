#pragma once
#include <imgui.h>

struct DashboardState;

// The set-up every dashboard window shares (fixed position and size, 0.25
// background alpha, the shared close flag), then ImGui::Begin. The caller
// always calls ImGui::End.
bool beginDashboardWindow(DashboardState& state, const char* title, ImVec2 position, ImVec2 size,
                          ImGuiWindowFlags flags);

// A heading: the label followed by a horizontal rule on the same line.
void separatorText(const char* label);
