#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "sim/animal.h"
#include "sim/run_stats.h"
#include "world/world.h"

// What the confirmation of the File Settings window speaks of: a weight
// file's export or import (keys 1 to 4 and Enter), or a whole run saved
// (Ctrl+S) or loaded (at start).
enum class FileActionKind { Weights, RunSave, RunLoad };

// The export and import settings that keys 1 to 4 change and Enter acts on,
// with the list of save files. Lives for the whole program; the reset leaves
// it alone.
struct FileActionState {
    bool newFile = false;     // an export writes a new, time-stamped file (key 1)
    bool exportMode = false;  // Enter exports (true) or imports (false) (key 2)
    bool done = false;        // an action was performed; the File Settings window shows and clears it
    bool useCurrent = false;  // export the generation's best (true) or the run's best (false) (key 4)
    std::string saveDirectory = "saves/";  // where files are listed from and new files go, ending in '/'
    std::vector<std::string> files;  // saveDirectory + entry name, in listing order; new exports append
    int32_t selected = 0;            // index into files for import and export (key 3)
    // Why the latest action failed, in words; empty after a success. While
    // `done` is set, a non-empty failure turns the confirmation into the
    // failure line.
    std::string failure;
    FileActionKind lastAction = FileActionKind::Weights;  // what `done` confirms
    std::string runFile;  // the file of the latest run save or load
};

// Lists `directory` (one level, in the order the file system gives the
// entries) into a fresh state whose saveDirectory it becomes, with a '/'
// added if it has none. Every entry is listed except the temporary files of
// an export (see isTemporaryFileName), which are never offered for import,
// not even one left behind by an export that was killed. A missing or
// unreadable directory lists nothing. The window program lists "saves/"
// first thing, before its window opens.
FileActionState listSaveFiles(const std::string& directory = "saves/");

// What one frame asks of the file actions, in the order they are taken.
struct FileCommands {
    bool toggleNewFile = false;     // export to a new file or to the selected one
    bool toggleExportMode = false;  // Enter exports or imports
    bool nextFile = false;          // select the next listed file
    bool toggleUseCurrent = false;  // export the generation's best or the run's best
    bool act = false;               // perform the export or import
};

// Takes the frame's file commands, in that order, and performs the file
// action.
// Runs once per frame, at the frame hook's point of stepWorld (fileKeysHook).
//
// Enter exports `stats.currentBest` or `stats.allTimeBest` to the selected
// file or to a new one (creating `state.saveDirectory` if needed), or imports the selected
// file into every animal. Either way `done` is set and `failure` says whether
// it worked; a failure is also written to standard error, and changes no
// animal and adds no file. With no file listed, import and export to the
// selected file do nothing at all.
void handleFileKeys(const FileCommands& commands, FileActionState& state, std::vector<Animal>& animals,
                    const RunStats& stats);

// One frame's file commands and the state they act on.
struct FileKeysFrame {
    FileActionState& state;
    FileCommands commands;
};

// handleFileKeys on the world's animals and statistics, as the frame hook of
// stepWorld: the window's file keys act once per frame, at the hook's point.
// `frame` must outlive the hook.
FrameHook fileKeysHook(FileKeysFrame& frame);

// The path of a new weight file exported at local time `now`: `directory`
// (ending in '/') + "%Y-%m-%d %H.%M " + ".json". When that name is taken (on
// disk or in `files`), the first free one of "... 2.json", "... 3.json", ...
std::string newSavePath(const std::string& directory, const std::vector<std::string>& files, const std::tm& now);
