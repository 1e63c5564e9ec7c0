/*
 * Opens a dashboard window, puts its heading in it and closes it, leaving the state untouched.
 */
#include "files/file_settings_window.h"

#include <imgui.h>

#include "dashboard/dashboard.h"
#include "files/file_actions.h"

void drawFileSettingsWindow(FileActionState& state) {
    (void)state;
    beginDashboardWindow("File Settings", ImVec2(400, 0), ImVec2(300, 200), 14);
    separatorText("File Settings");
    ImGui::End();
}
