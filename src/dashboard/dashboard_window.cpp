#include "dashboard/dashboard_window.h"

#include <cmath>

#include "dashboard/dashboard_state.h"

bool beginDashboardWindow(DashboardState& state, const char* title, ImVec2 position, ImVec2 size,
                          ImGuiWindowFlags flags) {
    ImGui::SetNextWindowPos(position, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.25f);
    return ImGui::Begin(title, &state.windowOpen, flags);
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
