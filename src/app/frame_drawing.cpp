#include "app/frame_drawing.h"

#include "app/world_renderer.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "platform/window.h"
#include "world/world.h"

void drawFrame(AppWindow& window, const World& world, DashboardState& dashboard, FileActionState& files,
               const FrameInput& input, const FrameCommands& commands, const FrameSteps& steps) {
    beginUiFrame(window, input.frameTime);
    drawFramePicture(world, dashboard, files, input, commands, steps, window.pictureWidth, window.labelFont);
}

void drawFramePicture(const World& world, DashboardState& dashboard, FileActionState& files, const FrameInput& input,
                      const FrameCommands& commands, const FrameSteps& steps, int pictureWidth, ImFont* labelFont) {
    // The world fills the square picture.
    const float scale = worldScale(world.run.rules, static_cast<float>(pictureWidth));
    drawWorld(world.run.animals, world.run.food, input, labelFont, scale);
    drawDashboard(dashboard, world, files,
                  DashboardFrame{world.run.seed, steps.steps, commands, input.mouse, input.mouseClicked, scale, &steps.ends});
}
