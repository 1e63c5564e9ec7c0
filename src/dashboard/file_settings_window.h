#pragma once

struct DashboardState;
struct FileActionState;

// The "File Settings" dashboard window: the file-action settings and, for a
// while after each action, its confirmation. Clears `files.done` when the
// confirmation has run out.
void drawFileSettingsWindow(DashboardState& state, FileActionState& files);
