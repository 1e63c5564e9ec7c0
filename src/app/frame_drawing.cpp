#include "app/frame_drawing.h"

#include "app/world_renderer.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "platform/window.h"
#include "world/world.h"

void drawFrame(AppWindow& window, const World& world, DashboardState& dashboard, FileActionState& files,
               const FrameInput& input, const FrameCommands& commands, int32_t steps) {
    beginUiFrame(window, input.frameTime);
    // The world fills the square picture.
    const float scale = worldScale(world.rules, static_cast<float>(window.pictureWidth));
    drawWorld(world.animals, world.food, input, window.labelFont, scale);
    drawDashboard(dashboard, world, files,
                  DashboardFrame{world.seed, steps, commands, input.mouse, input.mouseClicked, scale});
}
