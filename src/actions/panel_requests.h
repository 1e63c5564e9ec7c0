#pragma once
#include <string>

#include "world/world.h"

struct ExperimentPanel;
struct FileActionState;
struct OpenPanel;

// What performing the panels' requests did to the world.
struct PanelOutcome {
    bool newWorld = false;   // the world was replaced: a new one under other rules, or a run continued
    std::string rulesName;   // then how the help names its rules: a file's name, or empty for "edited"
};

// Performs what the Experiment and the Open windows asked for in the frame
// before, in this order: Apply (a new world under the draft, from the
// generator's stream, as F makes one), a run to continue (the world becomes
// the run file's, as a start on it makes it), a weight file to import into
// every animal. Each request is cleared; each outcome is told in its window
// and in the File Settings window, as the file keys tell theirs.
PanelOutcome performPanelRequests(World& world, FileActionState& files, ExperimentPanel& experiment,
                                  OpenPanel& open);
