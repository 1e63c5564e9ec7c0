#pragma once
#include <ctime>
#include <string>

#include "world/run_file.h"
#include "world/world.h"

struct FileActionState;

// The window's run files: Ctrl+S saves the whole run to a new file, and a run
// file named on the command line is where the window starts. Both report
// through the File Settings window's confirmation, and failures also on
// standard error.

// The folder of the window's saved runs, beside "saves/" in the working folder.
constexpr const char* runFolder = "runs/";

// The name of a run saved at local time `now`: "%Y-%m-%d %H.%M.json", and for
// the n-th save of one minute (n from 2) "%Y-%m-%d %H.%M n.json".
std::string runFileName(const std::tm& now, int n);

// Ctrl+S: writes the run to a new file in `folder` (created if missing),
// named from local time `now`. Never replaces a file: a name that is taken,
// even by a file that appears while saving, moves the save to the next
// counter. Sets `done`, the run file and the failure of `state`.
void saveRunToFolder(const World& world, const std::string& folder, const std::tm& now, FileActionState& state);

// The same at the current local time.
void saveRunNow(const World& world, const std::string& folder, FileActionState& state);

// `zelvane RUNFILE`: the window starts on the saved run, and the File
// Settings window names the file loaded. A bad file leaves `world` and
// `state` as they are and says nothing: the caller ends the program with the
// reason returned.
RunFileResult loadRunAtStart(const std::string& path, World& world, FileActionState& state);
