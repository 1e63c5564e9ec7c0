/*
 * Exports a network to a weight file or imports one into the animals, as the frame's commands ask.
 * listSaveFiles builds the state with its file list; handleFileKeys applies the toggles to it and
 * then acts. Each action performed ends in report, which leaves its outcome in the state for the
 * window to show.
 */
#include "actions/file_actions.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/file_io.h"
#include "files/weight_file.h"

namespace {

bool listed(const std::vector<std::string>& files, const std::string& path) {
    return std::find(files.begin(), files.end(), path) != files.end();
}

bool onDisk(const std::string& path) {
    std::error_code error;
    // symlink_status: a dangling link still holds the name.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

void report(FileActionState& state, const char* action, const WeightFileResult& result) {
    state.done = true;
    state.lastAction = FileActionKind::Weights;
    // Assigned on success too, where the empty error wipes the reason of an earlier failure.
    state.failure = result.error;
    if (!result.ok()) std::fprintf(stderr, "%s failed: %s\n", action, result.error.c_str());
}

void exportNetwork(FileActionState& state, const RunStats& stats) {
    const Network& network = state.useCurrent ? stats.currentBest : stats.allTimeBest;
    if (!state.newFile) {
        // Indexes without a check: handleFileKeys comes here with newFile off only when the
        // selection is valid.
        report(state, "Export", exportWeights(state.files[state.selected], network));
        return;
    }

    std::error_code error;
    std::filesystem::create_directories(state.saveDirectory, error);
    if (error) {
        // Wraps the message in a result, so a folder that cannot be created is reported just like
        // a failed write.
        report(state, "Export", {"cannot create " + state.saveDirectory + ": " + error.message()});
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own struct, unlike localtime, whose result lives in a shared buffer.
    localtime_r(&now, &local);
    const std::string path = newSavePath(state.saveDirectory, state.files, local);
    const WeightFileResult result = exportWeights(path, network);
    // A file that was not written is not offered for import.
    if (result.ok()) state.files.push_back(path);
    report(state, "Export", result);
}

}  // namespace

std::string newSavePath(const std::string& directory, const std::vector<std::string>& files, const std::tm& now) {
    char stamp[64];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M ", &now);
    // The stamp takes 17 characters and ends in a space, so the names run "2026-01-02 10.30
    // .json", "2026-01-02 10.30 2.json" and so on.
    const std::string base = directory + std::string(stamp, length);
    std::string path = base + ".json";
    // Stamps only resolve minutes, so repeats are expected. Both places are asked: the list can
    // hold a file since deleted, and the disk one created after the listing.
    for (int counter = 2; listed(files, path) || onDisk(path); ++counter)
        path = base + std::to_string(counter) + ".json";
    return path;
}

void handleFileKeys(const FileCommands& commands, FileActionState& state, std::vector<Animal>& animals,
                    const RunStats& stats) {
    if (commands.toggleNewFile) state.newFile = !state.newFile;
    if (commands.toggleExportMode) state.exportMode = !state.exportMode;
    if (commands.nextFile) {
        ++state.selected;
        // Wraps past the last file to the first. With an empty list it puts the index back to 0,
        // which haveSelection below still rejects.
        if (state.selected >= static_cast<int32_t>(state.files.size())) state.selected = 0;
    }
    if (commands.toggleUseCurrent) state.useCurrent = !state.useCurrent;
    // The toggles above have already taken effect, so a toggle and Enter in the same frame act
    // under the new setting.
    if (!commands.act) return;

    // Import and export to the selected file need an entry to select.
    const bool haveSelection = state.selected >= 0 && state.selected < static_cast<int32_t>(state.files.size());
    if (state.exportMode) {
        if (state.newFile || haveSelection) exportNetwork(state, stats);
    } else if (haveSelection) {
        report(state, "Import", importWeights(state.files[state.selected], animals));
    }
}

FrameHook fileKeysHook(FileKeysFrame& frame) {
    FrameHook hook;
    hook.call = [](void* context, World& world) {
        FileKeysFrame& keys = *static_cast<FileKeysFrame*>(context);
        handleFileKeys(keys.commands, keys.state, world.run.animals, world.run.stats);
    };
    // Only the address is stored, and the lambda casts it back to FileKeysFrame, so the context
    // must point to exactly that type.
    hook.context = &frame;
    return hook;
}

FileActionState listSaveFiles(const std::string& directory) {
    FileActionState state;
    state.saveDirectory = directory;
    // An empty directory gets no slash, which would make it the root folder.
    if (!directory.empty() && directory.back() != '/') state.saveDirectory += '/';
    std::error_code error;
    for (std::filesystem::directory_iterator it(state.saveDirectory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Stored with the folder in front, the same form newSavePath builds, so that listed can
        // compare whole paths.
        if (!isTemporaryFileName(name)) state.files.push_back(state.saveDirectory + name);
    }
    return state;
}
