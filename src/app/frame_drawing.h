#pragma once
#include <cstdint>

#include "platform/frame_input.h"
#include "platform/key_map.h"

struct AppWindow;
struct DashboardState;
struct FileActionState;
struct ImFont;
struct World;
struct FrameSteps;

// One frame's picture, after the world has stepped: a new ImGui frame with
// the world and the dashboard over it, ready for endUiFrame. The window and
// an off-screen movie draw the same.
void drawFrame(AppWindow& window, const World& world, DashboardState& dashboard, FileActionState& files,
               const FrameInput& input, const FrameCommands& commands, const FrameSteps& steps);

// The same picture, `pictureWidth` pixels square, into an ImGui frame already
// begun (by drawFrame, or by a test with no window), the labels in
// `labelFont` (ImGui's current font when null).
void drawFramePicture(const World& world, DashboardState& dashboard, FileActionState& files, const FrameInput& input,
                      const FrameCommands& commands, const FrameSteps& steps, int pictureWidth, ImFont* labelFont);
