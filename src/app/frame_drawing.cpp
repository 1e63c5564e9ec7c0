#include "app/frame_drawing.h"

#include <imgui.h>

#include "app/world_renderer.h"
#include "dashboard/camera.h"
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
    // The world fills the square picture until the camera moves.
    const auto size = static_cast<float>(pictureWidth);
    WorldCamera& camera = dashboard.camera;
    WorldPicture picture;
    picture.view = updateCamera(camera, world.rules, world.animals, dashboard.chosenAnimal, world.stats.bestAnimal,
                                input, commands, size, ImGui::GetIO().WantCaptureMouse);
    picture.size = size;
    picture.worldWidth = static_cast<float>(world.rules.world.width);
    picture.worldHeight = static_cast<float>(world.rules.world.height);
    picture.labels = camera.labelsShown;
    picture.edgeMarks = camera.moved;
    picture.chosen = dashboard.chosenAnimal;
    drawWorld(world.animals, world.food, input, labelFont, picture);
    DashboardFrame frame{world.seed, steps, commands, input.mouse, input.mouseClicked};
    frame.view = picture.view;
    drawDashboard(dashboard, world, files, frame);
}
