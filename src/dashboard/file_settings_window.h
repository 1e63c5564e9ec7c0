#pragma once

struct FileActionState;

// The "File Settings" dashboard window: the file-action settings and, for a
// while after each action, its confirmation. Clears `state.done` when the
// confirmation has run out. Part of the window program (uses Dear ImGui).
void drawFileSettingsWindow(FileActionState& state);
