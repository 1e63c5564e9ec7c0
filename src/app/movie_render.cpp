#include "app/movie_render.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "actions/file_actions.h"
#include "app/frame_drawing.h"
#include "app/frame_speed.h"
#include "app/recording.h"
#include "base/printable.h"
#include "dashboard/dashboard_state.h"
#include "files/file_io.h"
#include "platform/input.h"
#include "platform/movie_writer.h"
#include "platform/window.h"
#include "app/window_frame.h"
#include "world/world.h"

namespace {

// The picture, and the window's frame time that every frame is drawn with,
// whatever the render's own pace.
constexpr int pictureSize = 1200;
constexpr float frameSeconds = 1.0f / 120.0f;

// Holds SIGINT and SIGTERM back while it lives: from before the movie's
// temporary file exists until SDL's handlers, which turn them into a quit
// event, are in place. A signal that came meanwhile then ends the render in
// order instead of leaving the temporary file behind.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stops, &previous_);
    }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
    ~StopSignalsHeld() { release(); }
    void release() {
        if (held_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        held_ = false;
    }

private:
    sigset_t previous_;
    bool held_ = true;
};

int refuse(const MovieRequest& request, const std::string& reason) {
    std::fprintf(stderr, "zelvane: cannot write the movie %s: %s\n", printable(request.path).c_str(),
                 printable(reason).c_str());
    return 1;
}

const char* containerWords(MovieContainer container) {
    switch (container) {
        case MovieContainer::Mp4: return "H.264 in MP4";
        case MovieContainer::Matroska: return "H.264 in Matroska";
        case MovieContainer::WebM: return "VP9 in WebM";
        case MovieContainer::Gif: return "a GIF";
    }
    return "";
}

// The finished movie in `file` to where it goes: renamed over the target
// (keeping the permission bits of a file it replaces), or copied into the
// device or fifo open as `stream`. Its failure in words, or empty.
std::string placeMovie(const MovieFile& file, const OutputTarget& target, int stream) {
    if (stream < 0) {
        struct stat existing {};
        if (::stat(target.path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::chmod(file.path().c_str(), existing.st_mode & 07777);
        if (std::rename(file.path().c_str(), target.path.c_str()) != 0) return std::generic_category().message(errno);
        return "";
    }
    const int movie = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (movie < 0) return std::generic_category().message(errno);
    const int error = copyDescriptor(movie, stream);
    ::close(movie);
    return error == 0 ? "" : std::generic_category().message(error);
}

// Closes a descriptor when it goes.
struct ClosedAtEnd {
    int fd = -1;
    ~ClosedAtEnd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int renderMovie(const MovieRequest& request, World& world, DashboardState& dashboard, FileActionState& files) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(request.path, error)) return refuse(request, "it is a folder");
    if (!fs::path(request.path).has_filename()) return refuse(request, "no file name");
    // Where the movie goes, as every output of the program goes: a link is
    // followed to the file it names, which is replaced once the movie is
    // whole; a device or a fifo is written into, never replaced, and is
    // opened first, so that a fifo with no reader is refused at once.
    const OutputTarget target = outputTarget(request.path);
    if (!target.ok()) return refuse(request, target.error);
    ClosedAtEnd stream;
    if (target.stream) {
        std::string why;
        stream.fd = openOutputFile(target.path, why);
        if (stream.fd < 0) return refuse(request, why);
    }
    // The movie is made beside its target, or, for a device or a fifo, in
    // the folder of temporary files.
    const std::string folder =
            target.stream ? fs::temp_directory_path(error).string() : fs::path(target.path).parent_path().string();

    StopSignalsHeld held;
    MovieFile file;
    if (const std::string reason = reserveMovieFile(folder, file); !reason.empty()) return refuse(request, reason);
    MovieWriter writer;
    const std::string started =
            writer.start(file.path(), pictureSize, pictureSize, MovieEncoding::Offline, request.container);
    if (!started.empty()) {
        ::unlink(file.path().c_str());
        return refuse(request, started);
    }
    AppWindow window;
    if (!openWindow(window, "Zelvane", pictureSize, pictureSize, WindowKind::OffScreen)) {
        writer.finish();
        ::unlink(file.path().c_str());
        return refuse(request, "no off-screen OpenGL context");
    }
    held.release();
    setupUi(window);

    FrameInput input;
    input.frameTime = frameSeconds;
    if (request.fast) input.press(Key::Space);  // as the window's first frame would take it
    int64_t frame = 0;
    bool interrupted = false;
    for (; frame < request.frames; ++frame) {
        if (quitRequested()) {
            interrupted = true;
            break;
        }
        const FrameCommands commands = frameCommands(input);
        FileKeysFrame keys{files, fileCommands(commands)};
        const FrameHook fileKeys = fileKeysHook(keys);
        FrameRequest step = stepRequest(commands, input.frameTime);
        dashboard.historyFullAt = holdToHistoryLimit(world, step, windowHistoryLimit) ? windowHistoryLimit : 0;
        const FrameSteps steps = stepWorld(world, step, &fileKeys);
        drawFrame(window, world, dashboard, files, input, commands, steps);
        unsigned char* picture = writer.nextFrame();
        endUiFrame(window, picture);
        if (picture == nullptr) break;  // the encoder failed; finish() says why
        writer.submitFrame();
        input = FrameInput{};
        input.frameTime = frameSeconds;
    }
    std::string failure = writer.finish();
    closeWindow(window);
    if (failure.empty() && interrupted)
        failure = "stopped by a signal after " + std::to_string(frame) + " of " + std::to_string(request.frames) +
                  " frames";
    if (failure.empty()) failure = placeMovie(file, target, stream.fd);
    if (target.stream || !failure.empty()) ::unlink(file.path().c_str());
    if (!failure.empty()) return refuse(request, failure);
    std::fprintf(stderr, "zelvane: wrote %s: %lld frames of %d x %d, %s at %d frames per second\n",
                 printable(request.path).c_str(), static_cast<long long>(request.frames), pictureSize, pictureSize,
                 containerWords(request.container), playedFramesPerSecond(request.container));
    return 0;
}
