#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dashboard/run_stats.h"
#include "platform/frame_input.h"
#include "sim/animal.h"

// The export and import settings that keys 1 to 4 change and Enter acts on,
// with the list of save files. Lives for the whole program; the reset leaves
// it alone.
struct FileActionState {
    bool newFile = false;     // an export writes a new, time-stamped file (key 1)
    bool exportMode = false;  // Enter exports (true) or imports (false) (key 2)
    bool done = false;        // an action was performed; the File Settings window shows and clears it
    bool useCurrent = false;  // export the generation's best (true) or the run's best (false) (key 4)
    std::vector<std::string> files;  // "saves/" + entry name, in listing order; new exports append
    int32_t selected = 0;            // index into files for import and export (key 3)
};

// Lists "saves/" (one level, in the order the file system gives the entries)
// into a fresh state. The window program calls it during static
// initialisation, before its entry runs.
FileActionState listSaveFiles();

// Reads keys 1 to 4 and Enter, in that order, and performs the file action.
// Runs once per frame, in the frame's first update step.
void handleFileKeys(const FrameInput& input, FileActionState& state, std::vector<Animal>& animals,
                    const RunStats& stats);
