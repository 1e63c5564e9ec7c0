/*
 * Draws one frame from a world that has already stepped. The camera is updated first, the world is
 * drawn through the view it returns, and the dashboard comes last with that same view. The world
 * is only read, while the dashboard state, which holds the camera, can change. An ImGui frame must
 * be open before the picture is drawn.
 */
#include "app/frame_drawing.h"

#include <imgui.h>

#include "app/world_renderer.h"
#include "dashboard/camera.h"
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
    // The world fills the square picture until the camera moves.
    const auto size = static_cast<float>(pictureWidth);
    const Run& run = world.run;
    WorldCamera& camera = dashboard.camera;
    WorldPicture picture;
    // Runs before the camera's labels and moved flags are read below. WantCaptureMouse is ImGui's
    // word that it is using the mouse itself, as over one of its windows.
    picture.view = updateCamera(camera, run.rules, run.animals, dashboard.chosenAnimal, run.stats.bestAnimal, input,
                                commands, size, ImGui::GetIO().WantCaptureMouse);
    picture.size = size;
    picture.worldWidth = static_cast<float>(run.rules.world.width);
    picture.worldHeight = static_cast<float>(run.rules.world.height);
    picture.labels = camera.labelsShown;
    picture.edgeMarks = camera.moved;
    picture.chosen = dashboard.chosenAnimal;
    drawWorld(run.animals, run.food, input, labelFont, picture);
    DashboardFrame frame{run.seed, steps.steps, commands, input.mouse, input.mouseClicked};
    frame.view = picture.view;
    // Points into the caller's `steps` rather than copying, so it must not be kept after that
    // object is gone.
    frame.generationEnds = &steps.ends;
    drawDashboard(dashboard, world, files, frame);
}
