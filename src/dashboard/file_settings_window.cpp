#include "dashboard/file_settings_window.h"

#include <imgui.h>

#include "actions/file_actions.h"
#include "actions/file_settings_view.h"
#include "dashboard/dashboard_state.h"
#include "dashboard/dashboard_window.h"

void drawFileSettingsWindow(DashboardState& state, FileActionState& files) {
    beginDashboardWindow(state, "File Settings", ImVec2(400, 0), ImVec2(300, 200), 14);
    separatorText("File Settings");
    // The countdown runs even while the window is collapsed.
    const FileSettingsLines frame = fileSettingsFrame(files, state.doneCountdown);
    // Unformatted, so that a '%' in a file name shows as itself; wrapped at
    // the window's edge, so that a long name or a reason shows whole.
    ImGui::PushTextWrapPos(0.0f);
    for (std::size_t i = 0; i < frame.count; ++i)
        ImGui::TextUnformatted(frame.lines[i].data(), frame.lines[i].data() + frame.lines[i].size());
    ImGui::PopTextWrapPos();
    ImGui::End();
}
