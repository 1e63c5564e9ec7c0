#include "app/frame_drawing.h"

#include "app/world_renderer.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "platform/window.h"
#include "world/world.h"

void drawFrame(AppWindow& window, const World& world, DashboardState& dashboard, FileActionState& files,
               const FrameInput& input, const FrameCommands& commands, int32_t steps) {
    beginUiFrame(window, input.frameTime);
    drawFramePicture(world, dashboard, files, input, commands, steps, window.pictureWidth, window.labelFont);
}

void drawFramePicture(const World& world, DashboardState& dashboard, FileActionState& files, const FrameInput& input,
                      const FrameCommands& commands, int32_t steps, int pictureWidth, ImFont* labelFont) {
    // The world fills the square picture.
    const float scale = worldScale(world.rules, static_cast<float>(pictureWidth));
    drawWorld(world.animals, world.food, input, labelFont, scale);
    drawDashboard(dashboard, world, files,
                  DashboardFrame{world.seed, steps, commands, input.mouse, input.mouseClicked, scale});
}
