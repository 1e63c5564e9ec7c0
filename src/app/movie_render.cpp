#include "app/movie_render.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "actions/file_actions.h"
#include "app/frame_drawing.h"
#include "app/recording.h"
#include "base/printable.h"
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

}  // namespace

int renderMovie(const MovieRequest& request, World& world, DashboardState& dashboard, FileActionState& files) {
    namespace fs = std::filesystem;
    const fs::path target(request.path);
    std::error_code error;
    if (fs::is_directory(target, error)) return refuse(request, "it is a folder");
    if (!target.has_filename()) return refuse(request, "no file name");

    StopSignalsHeld held;
    MovieFile file;
    if (const std::string reason = reserveMovieFile(target.parent_path().string(), file); !reason.empty())
        return refuse(request, reason);
    MovieWriter writer;
    const std::string started = writer.start(file.path(), pictureSize, pictureSize, MovieEncoding::Offline);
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
        const FrameSteps steps = stepWorld(world, stepRequest(commands, input.frameTime), &fileKeys);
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
    if (failure.empty() && std::rename(file.path().c_str(), request.path.c_str()) != 0)
        failure = std::generic_category().message(errno);
    if (!failure.empty()) {
        ::unlink(file.path().c_str());
        return refuse(request, failure);
    }
    std::fprintf(stderr, "zelvane: wrote %s: %lld frames of %d x %d, H.264 at %d frames per second\n",
                 printable(request.path).c_str(), static_cast<long long>(request.frames), pictureSize, pictureSize,
                 movieFramesPerSecond);
    return 0;
}
