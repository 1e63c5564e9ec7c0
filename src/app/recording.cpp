/*
 * Takes a window recording from a key press to a finished movie, with WindowRecording as the state
 * that every step shares. toggleRecording claims an empty temporary file and starts the writer on
 * it; then, frame by frame, recordingFrame lends a buffer and frameRecorded hands it over filled.
 * stopRecording finishes the movie and either gives it its final name or deletes it. The writer's
 * running() is the one test of whether a recording is on, so the calls do nothing harmful when
 * none is. Outcomes go through say, to standard error and to the line that drawRecordingOverlay
 * shows.
 */
#include "app/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <imgui.h>

#include "base/printable.h"
#include "files/file_io.h"
#include "files/new_file.h"

namespace {

// How long a message shows: some three seconds at the window's full rate.
constexpr int messageFrameCount = 360;

// Replaces whatever message was still showing and starts its countdown again, so only the latest
// line is on screen; standard error keeps them all.
void say(WindowRecording& recording, const std::string& line) {
    recording.message = line;
    recording.messageFrames = messageFrameCount;
    std::fprintf(stderr, "Zelvane: %s\n", line.c_str());
}

// An empty temporary name means that no file is held. Without the test, path() would give the bare
// folder, "movies/", to unlink. A failure to unlink is ignored.
void removeFile(const MovieFile& file) {
    if (!file.temporary.empty()) ::unlink(file.path().c_str());
}

}  // namespace

// Sets `container` only when an extension matches; for a folder or a refused name the caller's
// value stays as it was.
std::string movieContainerOf(const std::string& path, MovieContainer& container) {
    static constexpr struct {
        const char* extension;
        MovieContainer container;
    } known[] = {{".mp4", MovieContainer::Mp4}, {".mkv", MovieContainer::Matroska},
                 {".webm", MovieContainer::WebM}, {".gif", MovieContainer::Gif}};
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return "";  // refused as the folder it is when written to
    const std::string name = std::filesystem::path(path).filename().string();
    // The last dot counts: "run.1.MKV" gives ".MKV", lowered to ".mkv". A dot in first place is
    // not taken as an extension, so a file named just ".mp4" is refused.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        std::string extension = name.substr(dot);
        // Through unsigned char, since std::tolower is undefined for the negative values that
        // bytes outside ASCII can have as plain char.
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& k : known) {
            if (extension == k.extension) {
                container = k.container;
                return "";
            }
        }
    }
    return "--record " + printable(path) + ": the movie's name must end in .mp4, .mkv, .webm or .gif";
}

std::string movieFileName(const std::tm& now, int n) { return timeStampedName(now, n, ".mp4"); }

// Adds a slash only where the folder lacks one: "movies/" and "movies" both give "movies/NAME".
// With no folder the name stands alone, relative to the working folder.
std::string MovieFile::path() const {
    if (folder.empty()) return temporary;
    return folder.back() == '/' ? folder + temporary : folder + "/" + temporary;
}

// On failure file.temporary is left empty, so that a later removeFile has nothing to delete.
std::string reserveMovieFile(const std::string& folder, MovieFile& file) {
    file.folder = folder;
    file.temporary.clear();
    for (int attempt = 0; attempt < 100; ++attempt) {
        MovieFile candidate{folder, temporaryFileName(attempt)};
        // O_EXCL makes the test for a free name and its creation one step: a name that exists,
        // even as a link, fails with EEXIST. The descriptor is closed at once; the empty file
        // stays behind to hold the name until the writer opens it by path.
        const int fd = ::open(candidate.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            file = candidate;
            return "";
        }
        // Only a taken name is worth another attempt. Other errors, such as a folder without write
        // permission, would meet the next name too, so they end the search with their reason.
        if (errno != EEXIST)
            return (folder.empty() ? std::string(".") : folder) + ": cannot write: " +
                   std::generic_category().message(errno);
    }
    return (folder.empty() ? std::string(".") : folder) + ": cannot write: no free temporary name";
}

// Each failure below undoes the steps before it, so that a recording that never started leaves
// neither a file nor a new folder.
void toggleRecording(WindowRecording& recording, int width, int height) {
    if (recording.writer.running()) {
        stopRecording(recording);
        return;
    }
    std::error_code error;
    // A folder made for a movie that then cannot be recorded goes again.
    const bool madeFolder = std::filesystem::create_directories(movieFolder, error);
    if (error) {
        say(recording, std::string("cannot record: cannot create ") + movieFolder + ": " + error.message());
        return;
    }
    if (const std::string reason = reserveMovieFile(movieFolder, recording.file); !reason.empty()) {
        // Only a folder made by this very call goes. remove takes a directory only when it is
        // empty, so files that arrived in it meanwhile keep it in place.
        if (madeFolder) std::filesystem::remove(movieFolder, error);
        say(recording, "cannot record: " + reason);
        return;
    }
    const std::string reason = recording.writer.start(recording.file.path(), width, height, MovieEncoding::Live);
    if (!reason.empty()) {
        // The file goes before the folder, which could not be removed with the file still in it.
        removeFile(recording.file);
        recording.file = {};
        if (madeFolder) std::filesystem::remove(movieFolder, error);
        say(recording, recording.writer.notFound() ? "cannot record: " + reason + "; nothing was recorded"
                                                   : "cannot record: " + reason);
        return;
    }
    // The start is noted now, because the name is only made at the end: a movie recorded from
    // 14:59 to 15:03 is named for 14.59. The old message is cleared so that it does not show
    // beside the new badge.
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &recording.started);
    recording.message.clear();
    recording.messageFrames = 0;
}

void stopRecording(WindowRecording& recording) {
    if (!recording.writer.running()) return;
    const std::string failure = recording.writer.finish();
    const int64_t frames = recording.writer.framesWritten();
    // A movie without frames is dropped even when the writer finished without complaint, for
    // instance when V is pressed twice before a frame was handed over.
    if (!failure.empty() || frames == 0) {
        removeFile(recording.file);
        recording.file = {};
        say(recording, failure.empty() ? "recording stopped before its first frame; no movie written"
                                       : "recording failed (" + failure + "); no movie written");
        return;
    }
    const std::tm started = recording.started;
    const NewFileWrite named = nameNewFile(recording.file.folder, recording.file.temporary,
                                           [&started](int n) { return movieFileName(started, n); });
    // A finished movie that cannot take its name is deleted as well, so no temporary file stays in
    // the folder.
    if (!named.ok()) {
        removeFile(recording.file);
        recording.file = {};
        say(recording, "recording failed: " + named.error);
        return;
    }
    // The file no longer goes by its temporary name, so the record of it is cleared.
    recording.file = {};
    say(recording, "movie saved: " + named.path + " (" + std::to_string(frames) + " frames at " +
                       std::to_string(movieFramesPerSecond) + " per second)");
}

unsigned char* recordingFrame(WindowRecording& recording) {
    if (!recording.writer.running()) return nullptr;
    unsigned char* frame = recording.writer.nextFrame();
    // The recording is ended here, so that finish can supply the reason and the partial file is
    // dealt with. The caller still gets null and has nothing to fill.
    if (frame == nullptr) stopRecording(recording);
    return frame;
}

void frameRecorded(WindowRecording& recording) {
    // The recording may have ended since the buffer was asked for; then the frame is dropped.
    if (recording.writer.running()) recording.writer.submitFrame();
}

void drawRecordingOverlay(WindowRecording& recording) {
    const bool recordingNow = recording.writer.running();
    if (!recordingNow && recording.messageFrames <= 0) return;
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float margin = 12.0f;
    const float padding = 5.0f;
    // `bottom` is the lower edge of the next box, stacked upward from the corner. In a display
    // 1200 high with text 13 high, the badge spans 1165 to 1188 and the message ends at 1161; with
    // no badge the message itself ends at 1188.
    float bottom = display.y - margin;
    if (recordingNow) {
        // A red badge in the bottom-right corner, clear of the dashboard.
        const char* text = "REC";
        const ImVec2 size = ImGui::CalcTextSize(text);
        const ImVec2 topLeft(display.x - margin - size.x - 2 * padding, bottom - size.y - 2 * padding);
        draw->AddRectFilled(topLeft, ImVec2(display.x - margin, bottom), IM_COL32(210, 30, 30, 255), 4.0f);
        draw->AddText(ImVec2(topLeft.x + padding, topLeft.y + padding), IM_COL32(255, 255, 255, 255), text);
        bottom = topLeft.y - 4.0f;
    }
    if (recording.messageFrames > 0) {
        const ImVec2 size = ImGui::CalcTextSize(recording.message.c_str());
        const ImVec2 topLeft(display.x - margin - size.x - 2 * padding, bottom - size.y - 2 * padding);
        draw->AddRectFilled(topLeft, ImVec2(display.x - margin, bottom), IM_COL32(0, 0, 0, 190), 4.0f);
        draw->AddText(ImVec2(topLeft.x + padding, topLeft.y + padding), IM_COL32(255, 255, 255, 255),
                      recording.message.c_str());
        // Counts calls, not time: 360 frames last three seconds at 120 frames per second and six
        // at 60. A second call within one frame would halve that.
        --recording.messageFrames;
    }
}
