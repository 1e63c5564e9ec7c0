#pragma once
#include <cstdint>

#include "base/frame_input.h"
#include "base/key_map.h"

struct AppWindow;
struct DashboardState;
struct FileActionState;
struct World;

// One frame's picture, after the world has stepped: a new ImGui frame with
// the world and the dashboard over it, ready for endUiFrame. The window and
// an off-screen movie draw the same.
void drawFrame(AppWindow& window, const World& world, DashboardState& dashboard, FileActionState& files,
               const FrameInput& input, const FrameCommands& commands, int32_t steps);
