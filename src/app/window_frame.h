#pragma once
#include <cstdint>
#include <string>

#include "base/frame_input.h"
#include "base/key_map.h"

struct DashboardState;
struct FileActionState;
struct FrameSpeed;
struct World;

// The world's part of one frame of the window, in the order the window takes
// a frame's commands: Ctrl+S saves the run into `runFolder` as the previous
// frame showed it, F starts a new world, then the frame's update steps run
// (the file keys in the first of them, or in place of it while paused).
// Returns the update steps run. The window's loop and the tests call this
// same function with the frame's input. With `speed`, + and - and the budget
// decide the frame's steps (see frameStepLimit); without, the mode does.
int32_t advanceWorldFrame(World& world, FileActionState& files, const FrameInput& input,
                          const FrameCommands& commands, const std::string& runFolder, FrameSpeed* speed = nullptr);

// What the Experiment and Open windows asked for in the frame before (see
// performPanelRequests), performed before the frame's own commands. A world
// started or continued there starts the dashboard's record of generations
// afresh, as F does, and names its rules for the help. Returns whether the
// world was replaced.
bool performWindowPanels(World& world, FileActionState& files, DashboardState& dashboard);
