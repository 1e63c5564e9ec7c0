#include "app/window_frame.h"

#include <algorithm>
#include <cmath>

#include "actions/file_actions.h"
#include "actions/panel_requests.h"
#include "actions/run_actions.h"
#include "app/frame_speed.h"
#include "dashboard/dashboard_state.h"
#include "world/world.h"

int32_t advanceWorldFrame(World& world, FileActionState& files, const FrameInput& input,
                          const FrameCommands& commands, const std::string& runFolder, FrameSpeed* speed) {
    if (commands.has(Command::SaveRun)) saveRunNow(world, runFolder, files);
    if (commands.has(Command::Reset)) resetWorld(world);
    const FrameHook fileKeys = fileKeysHook(files);
    if (speed == nullptr) return stepWorld(world, input, &fileKeys);
    const bool fastMode = world.controls.fastMode != commands.has(Command::FastMode);
    WorkAhead ahead;
    ahead.alive = world.stats.animalsAlive;
    ahead.population = world.rules.population.size;
    const double left = (static_cast<double>(world.rules.time.generationSeconds) - world.stats.generationTime) /
                        static_cast<double>(world.rules.stepSeconds());
    ahead.stepsLeftInGeneration = static_cast<int64_t>(std::ceil(std::max(0.0, left))) + 1;
    const int32_t limit = frameStepLimit(*speed, commands, fastMode, world.rules, ahead);
    const int32_t steps = stepWorld(world, input, &fileKeys, limit);
    frameStepsDone(*speed, steps, world.stats.animalsAlive);
    return steps;
}

bool performWindowPanels(World& world, FileActionState& files, DashboardState& dashboard) {
    const PanelOutcome outcome = performPanelRequests(world, files, dashboard.experiment, dashboard.open);
    if (!outcome.newWorld) return false;
    dashboard.generationSpreads.clear();
    dashboard.chosenAnimal = noAnimal;
    dashboard.rulesName = outcome.rulesName;
    dashboard.rulesOfName = world.rules;
    return true;
}
