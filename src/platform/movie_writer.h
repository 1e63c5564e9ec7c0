#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Movies are made by Debian's ffmpeg program: the frames go
// raw down a pipe to an ffmpeg process, which the program starts itself with
// an argument vector (no shell), so that nothing of a file name is ever read
// as a command. A separate process rather than libavcodec: the window runs
// without ffmpeg installed (only recording needs it), the encoder works on a
// core of its own, and a crash of the encoder cannot take the window down.

// Video frames per second of every movie. Each drawn frame is one video
// frame, so a movie of the window at its full 120 frames per second plays at
// half speed; 60 is the highest rate that every player and browser plays.
constexpr int movieFramesPerSecond = 60;

// How hard ffmpeg works at each frame. The window's recording runs beside
// the window on the same processor and takes x264's cheapest preset; a
// render without a display waits for the encoder anyway and takes one that
// makes files some three times smaller.
enum class MovieEncoding { Live, Offline };

// What a movie's file holds: H.264 in MP4 (the window's own recordings) or
// in Matroska, VP9 in WebM, or a GIF for sharing (a palette of its own for
// each frame, so that no frame waits for the last).
enum class MovieContainer { Mp4, Matroska, WebM, Gif };

// The frames per second a movie of `container` plays: movieFramesPerSecond,
// but for a GIF, whose frame delays are whole hundredths of a second, 50
// (every sixth frame left out), so that it still plays in real time.
constexpr int playedFramesPerSecond(MovieContainer container) {
    return container == MovieContainer::Gif ? 50 : movieFramesPerSecond;
}

// An ffmpeg that takes no byte of a frame for this long, or stays stopped
// (SIGSTOP) this long while the movie is finished, is killed and the movie
// ends with a message: a stalled encoder never freezes the window or the
// render. Far longer than any frame takes to encode.
constexpr int encoderStallSeconds = 5;

// One movie being written. Frames are RGBA, rows from the bottom up (as
// OpenGL reads them), `width` x `height`. A thread of its own feeds them to
// ffmpeg, so the frame loop only copies a frame into a free buffer and goes
// on; it waits only when every buffer is still queued for an encoder that
// falls behind.
class MovieWriter {
public:
    MovieWriter() = default;
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;
    ~MovieWriter();  // abandons a movie not finished: ffmpeg is stopped, the file left as it is

    // Starts ffmpeg writing to `path` (created or replaced; the caller keeps
    // it to a temporary name of its own). Returns the reason when it cannot,
    // and then nothing runs: "ffmpeg was not found" when no ffmpeg is on the
    // PATH (notFound() is then true).
    std::string start(const std::string& path, int width, int height, MovieEncoding encoding,
                      MovieContainer container = MovieContainer::Mp4);

    bool running() const { return child_ > 0; }
    bool notFound() const { return notFound_; }

    // A buffer of width x height x 4 bytes for the next frame, waiting for
    // one while all are queued. Null when the encoder has failed (see
    // failure()): the frame is then not recorded.
    uint8_t* nextFrame();
    // Queues the frame filled since nextFrame().
    void submitFrame();

    // Why the encoder stopped taking frames (ffmpeg ended early, its pipe
    // broke, or it took nothing for encoderStallSeconds and was killed);
    // empty while all is well.
    std::string failure();

    // Hands ffmpeg every queued frame, ends its input and waits for it to
    // finish the file. Returns the reason when the movie is not complete.
    std::string finish();

    int64_t framesWritten() const { return framesWritten_; }

private:
    void feed();              // the writer thread
    std::string stopChild();  // waits for ffmpeg; its failure in words, or empty

    int width_ = 0;
    int height_ = 0;
    pid_t child_ = -1;  // ffmpeg, while running
    int pipe_ = -1;     // the write end of ffmpeg's standard input
    bool notFound_ = false;
    int64_t framesWritten_ = 0;  // frames submitted

    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<uint8_t>> buffers_;
    std::deque<int> free_;    // buffers the frame loop may fill
    std::deque<int> queued_;  // buffers waiting for the pipe, oldest first
    int filling_ = -1;        // the buffer handed out by nextFrame
    bool closing_ = false;    // no more frames: the thread drains the queue and ends
    std::string failure_;     // set by the writer thread
    bool stalled_ = false;    // ffmpeg was killed for taking no frames (under mutex_)
};
