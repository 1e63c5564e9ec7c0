#include "platform/movie_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <system_error>

#include "files/file_io.h"

extern char** environ;

namespace {

// Frames that may wait for the encoder: enough to ride out its uneven pace
// (a key frame takes longer), few enough to keep the memory small (some
// 6 MB each for the 1200 x 1200 window).
constexpr int bufferCount = 4;

// The ffmpeg command line for raw RGBA frames on standard input, rows from
// the bottom up, to the container asked for. "file:" keeps a name that
// starts with '-' or holds a ':' a plain file name.
std::vector<std::string> ffmpegArguments(const std::string& path, int width, int height, MovieEncoding encoding,
                                         MovieContainer container) {
    const bool live = encoding == MovieEncoding::Live;
    std::vector<std::string> arguments = {
            "ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error",
            // the input: what glReadPixels gives
            "-f", "rawvideo", "-pixel_format", "rgba", "-video_size",
            std::to_string(width) + "x" + std::to_string(height), "-framerate",
            std::to_string(movieFramesPerSecond), "-i", "pipe:0"};
    // OpenGL's rows run from the bottom up; vflip only turns the stride around.
    const std::vector<std::string> h264 = {"-vf", "vflip", "-c:v", "libx264", "-preset", live ? "ultrafast" : "veryfast",
                                           "-crf", "20", "-pix_fmt", "yuv420p"};  // 4:2:0, which every player decodes
    std::vector<std::string> output;
    switch (container) {
        case MovieContainer::Mp4:
            output = h264;
            output.insert(output.end(), {"-movflags", "+faststart", "-f", "mp4"});
            break;
        case MovieContainer::Matroska:
            output = h264;
            output.insert(output.end(), {"-f", "matroska"});
            break;
        case MovieContainer::WebM:
            output = {"-vf", "vflip", "-c:v", "libvpx-vp9", "-deadline", live ? "realtime" : "good", "-cpu-used",
                      live ? "8" : "4", "-row-mt", "1", "-crf", "32", "-b:v", "0", "-pix_fmt", "yuv420p", "-f", "webm"};
            break;
        case MovieContainer::Gif:
            // One palette per frame: a palette of the whole movie would hold
            // every frame in memory until the last.
            output = {"-vf", "vflip,fps=" + std::to_string(playedFramesPerSecond(container)) + ",split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1", "-f", "gif"};
            break;
    }
    arguments.insert(arguments.end(), output.begin(), output.end());
    arguments.insert(arguments.end(), {"-y", "file:" + path});
    return arguments;
}

std::string systemError(int error) { return std::generic_category().message(error); }

std::string stallMessage() {
    return "ffmpeg took no frames for " + std::to_string(encoderStallSeconds) + " seconds and was stopped";
}

}  // namespace

MovieWriter::~MovieWriter() {
    if (running()) finish();
}

std::string MovieWriter::start(const std::string& path, int width, int height, MovieEncoding encoding,
                               MovieContainer container) {
    notFound_ = false;
    failure_.clear();
    framesWritten_ = 0;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return "cannot start ffmpeg: " + systemError(errno);

    // ffmpeg reads the pipe as its standard input, in a process group of its
    // own: Ctrl+C on the terminal reaches only this program, which then ends
    // the movie in order. It starts with no signal blocked or ignored.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<std::string> arguments = ffmpegArguments(path, width, height, encoding, container);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int error = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[0]);
    if (error != 0) {
        ::close(ends[1]);
        notFound_ = error == ENOENT;
        return notFound_ ? "ffmpeg was not found (install the Debian package ffmpeg)"
                         : "cannot start ffmpeg: " + systemError(error);
    }
    child_ = child;
    pipe_ = ends[1];
    // Writes wait in poll, with a deadline, rather than in write for ever.
    if (const int flags = ::fcntl(pipe_, F_GETFL); flags >= 0) ::fcntl(pipe_, F_SETFL, flags | O_NONBLOCK);
    stalled_ = false;
    width_ = width;
    height_ = height;

    const std::size_t frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    buffers_.assign(bufferCount, std::vector<uint8_t>(frameBytes));
    free_.clear();
    queued_.clear();
    for (int i = 0; i < bufferCount; ++i) free_.push_back(i);
    filling_ = -1;
    closing_ = false;
    writer_ = std::thread(&MovieWriter::feed, this);
    return "";
}

uint8_t* MovieWriter::nextFrame() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty() || !failure_.empty(); });
    if (!failure_.empty()) return nullptr;
    filling_ = free_.front();
    free_.pop_front();
    return buffers_[filling_].data();
}

void MovieWriter::submitFrame() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (filling_ < 0) return;
        queued_.push_back(filling_);
        filling_ = -1;
        ++framesWritten_;
    }
    changed_.notify_all();
}

std::string MovieWriter::failure() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void MovieWriter::feed() {
    for (;;) {
        int buffer = -1;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queued_.empty() || closing_; });
            if (queued_.empty()) return;  // closing, and every frame handed over
            buffer = queued_.front();
            queued_.pop_front();
        }
        int error = 0;
        if (failure().empty()) {
            const std::vector<uint8_t>& frame = buffers_[buffer];
            const std::string_view bytes(reinterpret_cast<const char*>(frame.data()), frame.size());
            error = writeToDescriptor(pipe_, bytes, encoderStallSeconds * 1000);
            // Stopped or hung: it goes, so that the movie ends now.
            if (error == ETIMEDOUT) ::kill(child_, SIGKILL);
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (error == ETIMEDOUT) stalled_ = true;
            if (error != 0 && failure_.empty())
                failure_ = error == EPIPE       ? "ffmpeg stopped taking frames"
                           : error == ETIMEDOUT ? stallMessage()
                                                : "cannot hand frames to ffmpeg: " + systemError(error);
            free_.push_back(buffer);
        }
        changed_.notify_all();
    }
}

std::string MovieWriter::stopChild() {
    // Waits for ffmpeg to finish the file, which takes as long as it takes;
    // but an ffmpeg stopped (SIGSTOP) for encoderStallSeconds is killed.
    using Clock = std::chrono::steady_clock;
    int status = 0;
    pid_t ended = -1;
    bool stopped = false;
    Clock::time_point stoppedAt;
    for (;;) {
        ended = ::waitpid(child_, &status, stopped ? WNOHANG | WCONTINUED : WUNTRACED);
        if (ended < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ended == child_ && WIFSTOPPED(status)) {
            stopped = true;
            stoppedAt = Clock::now();
        } else if (ended == child_ && WIFCONTINUED(status)) {
            stopped = false;
        } else if (ended == child_) {
            break;  // exited or killed
        } else if (Clock::now() - stoppedAt >= std::chrono::seconds(encoderStallSeconds)) {
            ::kill(child_, SIGKILL);
            const std::lock_guard<std::mutex> lock(mutex_);
            stalled_ = true;
            if (failure_.empty()) failure_ = stallMessage();
            stopped = false;  // the kill ends it; the blocking wait below sees that
        } else {
            // Still stopped: looked at again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    child_ = -1;
    if (ended < 0) return "cannot wait for ffmpeg: " + systemError(errno);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stalled_) return failure_;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (WIFEXITED(status)) return "ffmpeg failed with exit status " + std::to_string(WEXITSTATUS(status));
    return "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
}

std::string MovieWriter::finish() {
    if (!running()) return "no movie is being written";
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    writer_.join();
    // End of input: ffmpeg writes the rest of the file and ends.
    ::close(pipe_);
    pipe_ = -1;
    const std::string ended = stopChild();
    buffers_.clear();
    free_.clear();
    queued_.clear();
    if (!ended.empty()) return ended;
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}
