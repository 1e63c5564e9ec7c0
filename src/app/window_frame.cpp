#include "app/window_frame.h"

#include "actions/file_actions.h"
#include "actions/panel_requests.h"
#include "actions/run_actions.h"
#include "dashboard/dashboard_state.h"
#include "world/world.h"

int32_t advanceWorldFrame(World& world, FileActionState& files, const FrameInput& input,
                          const FrameCommands& commands, const std::string& runFolder) {
    if (commands.has(Command::SaveRun)) saveRunNow(world, runFolder, files);
    if (commands.has(Command::Reset)) resetWorld(world);
    const FrameHook fileKeys = fileKeysHook(files);
    return stepWorld(world, input, &fileKeys);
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
