#pragma once
#include <array>
#include <cstddef>
#include <string>

struct FileActionState;

// How long the confirmation of a file action is shown, in countdown units:
// lowered by (1 / 120) * 45 = 0.375 per frame, so 267 frames at 120 frames
// per second (100 / 0.375 = 266.7, plus the frame that passes below zero).
constexpr float confirmationStart = 100.0f;

// The lines of the "File Settings" window under its heading, for one frame,
// each drawn verbatim. A file's name and a failure's reason come from a
// folder or a file and are shown printable (see printable()): a newline or an
// escape sequence in a name shows as \n or \x1b.
struct FileSettingsLines {
    std::array<std::string, 8> lines;
    std::size_t count = 0;
};

// One frame of the "File Settings" window without drawing it: the settings
// lines, then the confirmation while `state.done` is set: "File action done!"
// (or "File action failed!" and why) after a weight file's export or import,
// "Run saved" and the run file's name (or "Run save failed!", the name of the
// file it tried to write and why) after Ctrl+S, "Run loaded" and the name (or
// "Run load failed!" and why) after a start on a run file. Advances the
// countdown, which the caller keeps for the whole program starting at
// confirmationStart, and clears `done` when it runs out. A second action
// while the line shows does not lengthen it. A failure stays until the next
// action, so that its reason can be read; it is also on standard error.
// With no file listed, no name line is shown.
FileSettingsLines fileSettingsFrame(FileActionState& state, float& doneCountdown);
