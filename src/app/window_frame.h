#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "actions/file_actions.h"
#include "platform/frame_input.h"
#include "platform/key_map.h"
#include "world/world.h"

struct DashboardState;
struct FrameSpeed;

// What the frame's commands ask of the world step and of the file actions.
FrameRequest stepRequest(const FrameCommands& commands, float frameTime);
FileCommands fileCommands(const FrameCommands& commands);

// Holds a frame's request to the history's limit (windowHistoryLimit in the
// window): no more update steps than the generations the history still has
// room for, since a step ends at most one; once it is full, none, and the
// world pauses and stays paused (P and N do nothing) until the history has
// room again (F, another run or world). Returns whether it is full. Leaves
// the request as it was while the history has room for all of its steps.
bool holdToHistoryLimit(World& world, FrameRequest& request, std::size_t limit);

// The world's part of one frame of the window, in the order the window takes
// a frame's commands: Ctrl+S saves the run into `runFolder` as the previous
// frame showed it, F starts a new world, then the frame's update steps run
// (the file keys in the first of them, or in place of it while paused).
// The window's loop and the tests call this same function with the frame's
// input. With `speed`, + and - and the budget decide the frame's steps (see
// frameStepLimit), held to its history limit; without, the mode does.
FrameSteps advanceWorldFrame(World& world, FileActionState& files, const FrameInput& input,
                             const FrameCommands& commands, const std::string& runFolder,
                             FrameSpeed* speed = nullptr);

// What the Experiment and Open windows asked for in the frame before (see
// performPanelRequests), performed before the frame's own commands. A world
// started or continued there starts the dashboard's record of generations
// afresh, as F does, and names its rules for the help. Returns whether the
// world was replaced.
bool performWindowPanels(World& world, FileActionState& files, DashboardState& dashboard);
