/*
 * Fills the Open window's two lists, saved runs and weight files, from their folders. eachFile
 * walks a folder and hands every regular file to a visitor that makes an entry. The runs must be
 * sorted before summarise is called, because the read limits are spent from the newest file
 * onwards.
 */
#include "actions/open_panel.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/printable.h"
#include "base/rules.h"
#include "files/file_io.h"
#include "world/run_file.h"

namespace {

std::string withSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The regular files of `folder` (links followed), without our temporary files.
template <typename Visit>
void eachFile(const std::string& folder, Visit visit) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(withSlash(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isTemporaryFileName(name)) continue;
        const std::string path = withSlash(folder) + name;
        struct stat info {};
        // A dangling link, or a file removed since the folder was read, fails here and is skipped.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        visit(path, name, info);
    }
}

std::string localTimeText(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, length);
}

// Loads the whole run into a temporary world just to copy out a few figures, which is why
// listOpenFolders limits how many files and bytes are read.
void summarise(RunEntry& entry) {
    World world;
    const RunFileResult loaded = loadRun(entry.path, world);
    // Set before the result is checked: read together with an error means the file was tried and
    // refused, while an error alone means it was passed over by the limits.
    entry.read = true;
    if (!loaded.ok()) {
        entry.error = printable(loaded.error);
        return;
    }
    entry.generation = world.run.stats.generation;
    entry.bestScore = world.run.stats.bestScore;
    // The names come from changedRules itself, so findRule's result is used without a check.
    for (const std::string& name : changedRules(world.run.rules))
        entry.changedRules.push_back(name + " = " + ruleValueText(*findRule(name), world.run.rules));
}

}  // namespace

void listOpenFolders(OpenPanel& panel) {
    panel.runs.clear();
    eachFile(panel.runFolder, [&panel](const std::string& path, const std::string& name, const struct stat& info) {
        RunEntry entry;
        entry.path = path;
        entry.name = printable(name);
        entry.savedAt = static_cast<int64_t>(info.st_mtime);
        entry.saved = localTimeText(info.st_mtime);
        entry.bytes = static_cast<std::uintmax_t>(info.st_size);
        panel.runs.push_back(std::move(entry));
    });
    // Newest first; runs of one second by name, the later name first (the
    // names count up within a minute).
    std::sort(panel.runs.begin(), panel.runs.end(), [](const RunEntry& a, const RunEntry& b) {
        return a.savedAt != b.savedAt ? a.savedAt > b.savedAt : a.path > b.path;
    });
    std::uintmax_t bytes = 0;
    for (std::size_t i = 0; i < panel.runs.size(); ++i) {
        RunEntry& entry = panel.runs[i];
        // A run too large for the remaining bytes is passed over, but smaller older ones may still
        // fit. With 16 MiB allowed and runs of 10, 8 and 5 MiB, the first and third are read: 10 +
        // 8 is over, 10 + 5 is not. The count limit goes by position in the list, so passed-over
        // runs use it up too.
        if (i >= panel.limits.runsRead || bytes + entry.bytes > panel.limits.bytesRead) {
            entry.error = "not read (only the newest are summed up); choose it to continue it";
            continue;
        }
        // Added before loading, so a file that turns out to be bad still uses up its share.
        bytes += entry.bytes;
        summarise(entry);
    }

    panel.weights.clear();
    eachFile(panel.saveFolder, [&panel](const std::string& path, const std::string& name, const struct stat& info) {
        panel.weights.push_back({path, printable(name), static_cast<std::uintmax_t>(info.st_size)});
    });
    std::sort(panel.weights.begin(), panel.weights.end(),
              [](const WeightEntry& a, const WeightEntry& b) { return a.path < b.path; });
}
