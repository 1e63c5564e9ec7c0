#pragma once
#include <array>
#include <cstddef>
#include <string_view>

struct FileActionState;

// How long the confirmation of a file action is shown, in countdown units:
// lowered by (1 / 120) * 45 = 0.375 per frame, so 267 frames at 120 frames
// per second (100 / 0.375 = 266.7, plus the frame that passes below zero).
constexpr float confirmationStart = 100.0f;

// The lines of the "File Settings" window under its heading, for one frame.
// Each line is drawn verbatim; a file name refers into FileActionState::files
// and is valid until that list changes.
struct FileSettingsLines {
    std::array<std::string_view, 5> lines;
    std::size_t count = 0;
};

// One frame of the "File Settings" window without drawing it: the settings
// lines, then the confirmation ("File action done!", or "File action failed!"
// after a failure) while `state.done` is set. Advances the countdown, which
// the caller keeps for the whole program starting at confirmationStart, and
// clears `done` when it runs out. A second action while the line shows does
// not lengthen it. With no file listed, no name line is shown.
FileSettingsLines fileSettingsFrame(FileActionState& state, float& doneCountdown);
