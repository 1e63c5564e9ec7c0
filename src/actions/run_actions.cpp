/*
 * Saves a run to a new file and starts the window on a saved one, with the outcome left in the
 * shared file state. A save goes through checked text, then the folder, then the file, and the
 * first step that fails reports and ends it. A load reports only its success and hands the result
 * back either way.
 */
#include "actions/run_actions.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "actions/file_actions.h"
#include "files/new_file.h"
#include "world/run_file.h"

namespace {

// An empty `error` means success: it clears the failure of an earlier action and prints nothing.
void report(FileActionState& state, FileActionKind kind, const std::string& path, const std::string& error) {
    state.done = true;
    state.lastAction = kind;
    state.runFile = path;
    state.failure = error;
    if (!error.empty())
        std::fprintf(stderr, "%s failed: %s\n", kind == FileActionKind::RunSave ? "Run save" : "Run load", error.c_str());
}

// "runs" and "runs/" both give "runs/"; an empty folder stays empty, so that the path does not
// turn into one from the root.
std::string withSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

std::string runFileName(const std::tm& now, int n) { return timeStampedName(now, n, ".json"); }

void saveRunToFolder(const World& world, const std::string& folder, const std::tm& now, FileActionState& state) {
    const std::string firstPath = withSlash(folder) + runFileName(now, 1);
    std::string text;
    // Checked before the disk is touched, so a world that cannot be saved creates no folder.
    const RunFileResult checked = checkedRunText(world, text);
    if (!checked.ok()) {
        report(state, FileActionKind::RunSave, firstPath, firstPath + ": cannot save: " + checked.error);
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that already exists sets no error, so later saves pass here too.
    if (error) {
        report(state, FileActionKind::RunSave, firstPath, "cannot create " + folder + ": " + error.message());
        return;
    }
    const NewFileWrite written = writeNewFile(folder, text, [&now](int n) { return runFileName(now, n); });
    report(state, FileActionKind::RunSave, written.path.empty() ? firstPath : written.path, written.error);
}

void saveRunNow(const World& world, const std::string& folder, FileActionState& state) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    saveRunToFolder(world, folder, local, state);
}

RunFileResult loadRunAtStart(const std::string& path, World& world, FileActionState& state) {
    const RunFileResult loaded = loadRun(path, world);
    if (loaded.ok()) report(state, FileActionKind::RunLoad, path, "");
    return loaded;
}
