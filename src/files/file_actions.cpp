/*
 * Applies the file keys to the settings in FileActionState, and builds that state by listing the
 * save folder.
 */
#include "files/file_actions.h"

#include <filesystem>
#include <system_error>

void handleFileKeys(const FrameInput& input, FileActionState& state, std::vector<Animal>& animals,
                    const RunStats& stats) {
    (void)animals;
    (void)stats;
    if (input.isPressed(Key::One)) state.newFile = !state.newFile;
    if (input.isPressed(Key::Two)) state.exportMode = !state.exportMode;
    // Moves to the next file and wraps: with three files, 2 becomes 3 and then 0. An empty list
    // gives 0 too.
    if (input.isPressed(Key::Three)) {
        ++state.selected;
        if (state.selected >= static_cast<int32_t>(state.files.size())) state.selected = 0;
    }
    if (input.isPressed(Key::Four)) state.useCurrent = !state.useCurrent;
    // Enter: export and import come with the weight files.
}

FileActionState listSaveFiles() {
    FileActionState state;
    // With an error code, a missing folder ends the loop instead of throwing, and the list stays
    // empty.
    std::error_code error;
    for (std::filesystem::directory_iterator it("saves/", error), end; !error && it != end; it.increment(error))
        state.files.push_back("saves/" + it->path().filename().string());
    return state;
}
