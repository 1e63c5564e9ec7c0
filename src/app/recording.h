#pragma once
#include <ctime>
#include <string>

#include "platform/movie_writer.h"

// Movies of the window: V starts recording into a new file in movies/ and V
// again ends it, as do Esc, the close button and SIGTERM. The file is written
// under a temporary name of ours and takes its final name, from the local
// time recording began, once ffmpeg has finished it: movies/ only ever holds
// complete movies under their own names, and never loses one to a clash.

// The container that a movie's file name asks for by its extension: .mp4,
// .mkv, .webm or .gif, in any case. Empty when the name ends in one (or
// names a folder, which the writer refuses as such), else the usage
// message, which lists the four.
std::string movieContainerOf(const std::string& path, MovieContainer& container);

// The folder of the window's movies, beside "runs/" in the working folder.
constexpr const char* movieFolder = "movies/";

// The name of a movie begun at local time `now`, as run files are named:
// "%Y-%m-%d %H.%M.mp4", and for the n-th of one minute "%Y-%m-%d %H.%M n.mp4".
std::string movieFileName(const std::tm& now, int n);

// A file of ours that a movie is written to before it takes its name.
struct MovieFile {
    std::string folder;     // where it lies ("" for the working folder)
    std::string temporary;  // its temporary name in that folder
    std::string path() const;
};

// Creates an empty temporary file of ours in `folder` (which must exist) to
// write a movie into. Returns the reason when it cannot.
std::string reserveMovieFile(const std::string& folder, MovieFile& file);

// The window's recording and the line it shows for a while afterwards.
struct WindowRecording {
    MovieWriter writer;
    MovieFile file;
    std::tm started{};
    std::string message;    // one line under the badge: why recording stopped, where the movie went
    int messageFrames = 0;  // frames the message still shows
};

// V: starts recording a picture of width x height, or ends the recording.
void toggleRecording(WindowRecording& recording, int width, int height);

// Ends the recording, if there is one: the movie is finished and takes its
// name in movies/ (or is removed when it could not be finished). Says on
// standard error where it went.
void stopRecording(WindowRecording& recording);

// The buffer to read this frame's picture into while recording, else null.
// Ends the recording, with a message, when ffmpeg has stopped taking frames.
unsigned char* recordingFrame(WindowRecording& recording);

// Hands over the frame read into the buffer of recordingFrame.
void frameRecorded(WindowRecording& recording);

// The red "REC" badge while recording and the latest message, on ImGui's
// foreground draw list, which stays out of the recorded picture. Counts the
// message's frames down.
void drawRecordingOverlay(WindowRecording& recording);
