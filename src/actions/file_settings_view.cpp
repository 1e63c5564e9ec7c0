#include "actions/file_settings_view.h"

#include <string>
#include <string_view>

#include "actions/file_actions.h"
#include "base/printable.h"

FileSettingsLines fileSettingsFrame(FileActionState& state, float& doneCountdown) {
    FileSettingsLines out;
    auto add = [&out](std::string_view line) {
        if (out.count < out.lines.size()) out.lines[out.count++] = printable(line);
    };

    const bool haveSelection = state.selected >= 0 && state.selected < static_cast<int32_t>(state.files.size());
    if (state.exportMode) {
        add("Exporting File");
        add(state.useCurrent ? "Using Current" : "Using Historic");
        add(state.newFile ? "Writing to New File" : "Writing to File");
    } else {
        add("Importing File");
    }
    // Import and export to the selected file name it; never from a missing entry.
    if ((!state.exportMode || !state.newFile) && haveSelection) add(state.files[state.selected]);

    if (doneCountdown > 0.0f && state.done) {
        const bool ok = state.failure.empty();
        // A failure stays until the next action, so that its reason can be
        // read; a success shows for a while. The step a simulation second
        // takes at 120 steps per second, times 45; computed in float.
        if (ok) doneCountdown -= (1.0f / 120.0f) * 45.0f;
        // The reason, split after the file's name when it starts with it.
        const auto addFailure = [&](const std::string& file) {
            const std::string& why = state.failure;
            if (!file.empty() && why.size() > file.size() + 2 && why.compare(0, file.size(), file) == 0 &&
                why.compare(file.size(), 2, ": ") == 0) {
                add(file);
                add(std::string_view(why).substr(file.size() + 2));
                return;
            }
            if (!file.empty()) add(file);
            add(why);
        };
        switch (state.lastAction) {
            case FileActionKind::Weights:
                add(ok ? "File action done!" : "File action failed!");
                if (!ok) addFailure("");
                break;
            case FileActionKind::RunSave:
                add(ok ? "Run saved" : "Run save failed!");
                if (ok) add(state.runFile);
                else addFailure(state.runFile);
                break;
            case FileActionKind::RunLoad:
                add(ok ? "Run loaded" : "Run load failed!");
                add(ok ? state.runFile : state.failure);  // the failure starts with the file's name
                break;
        }
        if (doneCountdown < 0.0f) {
            state.done = false;
            doneCountdown = confirmationStart;
        }
    }
    return out;
}
