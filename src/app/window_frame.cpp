/*
 * Turns one frame's commands into changes of the world. performWindowPanels carries out what the
 * dashboard's windows asked for; advanceWorldFrame then saves, resets and steps the world, with
 * the file keys hooked into the step. When a FrameSpeed is given, it chooses the number of steps,
 * holdToHistoryLimit may lower it, and the steps done are reported back for the next choice.
 */
#include "app/window_frame.h"

#include <algorithm>
#include <cmath>

#include "actions/panel_requests.h"
#include "actions/run_actions.h"
#include "app/frame_speed.h"
#include "dashboard/dashboard_state.h"

// Leaves request.steps alone; holdToHistoryLimit reads a count that is not above zero as leaving
// the choice to the mode.
FrameRequest stepRequest(const FrameCommands& commands, float frameTime) {
    FrameRequest request;
    request.toggleFastMode = commands.has(Command::FastMode);
    request.switchModel = commands.has(Command::SwitchModel);
    request.togglePause = commands.has(Command::Pause);
    request.singleStep = commands.has(Command::SingleStep);
    request.keepSpeed = commands.has(Command::KeepSpeed);
    request.frameTime = frameTime;
    return request;
}

FileCommands fileCommands(const FrameCommands& commands) {
    FileCommands files;
    files.toggleNewFile = commands.has(Command::NewFileToggle);
    files.toggleExportMode = commands.has(Command::ExportModeToggle);
    files.nextFile = commands.has(Command::NextFile);
    files.toggleUseCurrent = commands.has(Command::UseCurrentToggle);
    files.act = commands.has(Command::FileAction);
    return files;
}

FrameSteps advanceWorldFrame(World& world, FileActionState& files, const FrameInput& input,
                             const FrameCommands& commands, const std::string& runFolder, FrameSpeed* speed) {
    // Saving comes before the reset: with both commands in one frame, the old run is saved and not
    // the fresh world that replaces it.
    if (commands.has(Command::SaveRun)) saveRunNow(world, runFolder, files);
    if (commands.has(Command::Reset)) resetWorld(world);
    FileKeysFrame keys{files, fileCommands(commands)};
    const FrameHook fileKeys = fileKeysHook(keys);
    FrameRequest request = stepRequest(commands, input.frameTime);
    // Without a speed the history limit is not applied either.
    if (speed == nullptr) return stepWorld(world, request, &fileKeys);
    const Run& run = world.run;
    WorkAhead ahead;
    ahead.alive = run.stats.animalsAlive;
    ahead.population = run.rules.population.size;
    // Steps until the generation's time is up, rounded up, plus one to spare for rounding in the
    // clock. With 60 s a generation, 59.4 s gone and steps of 0.25 s, 0.6 / 0.25 = 2.4 becomes 3,
    // then 4. A time already past the end counts as 0 and gives 1.
    const double left = (static_cast<double>(run.rules.time.generationSeconds) - run.stats.generationTime) /
                        static_cast<double>(run.rules.stepSeconds());
    ahead.stepsLeftInGeneration = static_cast<int64_t>(std::ceil(std::max(0.0, left))) + 1;
    // The toggle is still only a request at this point, so the mode this frame will run in is the
    // current one, flipped if asked.
    const bool fastMode = run.controls.fastMode != request.toggleFastMode;
    request.steps = frameStepLimit(*speed, commands, fastMode, run.rules, ahead);
    // Must come after the step count is chosen, which it may cut, and before stepWorld, which has
    // to see the pause.
    speed->historyFull = holdToHistoryLimit(world, request, speed->historyLimit);
    const FrameSteps frame = stepWorld(world, request, &fileKeys);
    frameStepsDone(*speed, frame.steps, world.run.stats.animalsAlive);
    return frame;
}

bool holdToHistoryLimit(World& world, FrameRequest& request, std::size_t limit) {
    const std::size_t recorded = world.run.stats.history.size();
    if (recorded >= limit) {
        world.run.controls.paused = true;
        // With the world just paused, a toggle left in the request would start it again, and a
        // single step would run despite the pause.
        request.togglePause = false;
        request.singleStep = false;
        return true;
    }
    // A step ends at most one generation.
    const Run& run = world.run;
    const bool fastMode = run.controls.fastMode != request.toggleFastMode;
    const int32_t steps = request.steps > 0 ? request.steps : fastMode ? fastModeSteps(run.rules) : 1;
    // The subtraction cannot wrap, as recorded < limit here. With a limit of 100 and 97 recorded,
    // 8 steps become 3; 2 steps stay as they are.
    if (static_cast<std::size_t>(steps) > limit - recorded) request.steps = static_cast<int32_t>(limit - recorded);
    return false;
}

bool performWindowPanels(World& world, FileActionState& files, DashboardState& dashboard) {
    const PanelOutcome outcome = performPanelRequests(world, files, dashboard.experiment, dashboard.open);
    if (!outcome.newWorld) return false;
    dashboard.generationSpreads.clear();
    // The choice is an index into the old world's animals and would point at an unrelated one in
    // the new world.
    dashboard.chosenAnimal = noAnimal;
    dashboard.rulesName = outcome.rulesName;
    // Copied after the world was replaced, so these are the new world's rules, the ones the name
    // belongs to.
    dashboard.rulesOfName = world.run.rules;
    return true;
}
