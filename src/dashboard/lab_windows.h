#pragma once
#include <string>

#include "platform/key_map.h"
#include "base/rules.h"

struct DashboardState;
struct World;

// The Experiment window (E) and the Open window (O): E and O show and hide
// them, and each lists its folders afresh as it opens. What their buttons and
// lists ask for waits in the panels' state for the next frame (see
// performPanelRequests).
void drawLabWindows(DashboardState& state, const World& world, const FrameCommands& commands);

// Shows the Experiment window with the draft of the rules in use, unless it
// holds edits not yet applied, and lists the experiment files.
void openExperimentWindow(DashboardState& state, const Rules& inUse);

// How the help and the Experiment window name the rules in use: the name of
// where they came from while they are still those (an experiment file, a
// run), else "default rules" or "edited".
std::string rulesInUseName(const DashboardState& state, const Rules& inUse);
