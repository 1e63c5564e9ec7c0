// zelvane-record-bench: what recording costs the window per frame. Renders
// the window's frames (the world stepped once, the world and the dashboard
// drawn, the frame presented) in an off-screen OpenGL context of the
// window's size, the way `zelvane --record` does, in three ways, one after
// the other and again in several rounds:
//   plain      the frame alone, as the window draws it when not recording;
//   read-back  the frame and glReadPixels of the whole picture into memory;
//   recording  the frame, the read-back and the hand-over to ffmpeg, which
//              encodes the movie (to a file in /tmp) in a process of its own.
// Prints the median over the rounds of each way's mean frame time, and
// recording's extra time against the read-back's. Needs ffmpeg. With
// --window the frames go to a real window on the display (an X server such
// as Xvfb), presented as the window program presents them; otherwise no
// display is needed, but an off-screen frame is never presented, so the
// plain way there does not wait for the renderer to finish the frame.
//
//   zelvane-record-bench [--frames N] [--rounds N] [--window]

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actions/file_actions.h"
#include "app/frame_drawing.h"
#include "app/window_frame.h"
#include "dashboard/dashboard_state.h"
#include "platform/movie_writer.h"
#include "platform/window.h"
#include "world/scenario.h"
#include "world/world.h"

namespace {

enum class Way { Plain, ReadBack, Recording };
const char* const wayNames[] = {"plain", "read-back", "recording"};

struct Bench {
    AppWindow window;
    World world = makeWorld(Rules{}, 7);
    DashboardState dashboard;
    FileActionState files;
    std::vector<unsigned char> picture;
    double waitedMs = 0.0;  // waiting for a free buffer while recording, all rounds
};

// CPU time of the ended child processes (ffmpeg), in milliseconds.
double childCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// One frame as the window draws it; the picture read into `into` if given.
void frame(Bench& bench, unsigned char* into) {
    FrameInput input;
    input.frameTime = 1.0f / 120.0f;
    FileKeysFrame keys{bench.files, {}};
    const FrameHook fileKeys = fileKeysHook(keys);
    const FrameCommands commands = frameCommands(input);
    const FrameSteps steps = stepWorld(bench.world, stepRequest(commands, input.frameTime), &fileKeys);
    drawFrame(bench.window, bench.world, bench.dashboard, bench.files, input, commands, steps);
    endUiFrame(bench.window, into);
}

// The mean time of `frames` frames drawn the given way, in milliseconds.
double meanFrameMs(Bench& bench, Way way, int frames, double& finishMs) {
    MovieWriter writer;
    const std::string path = "/tmp/zelvane-record-bench-" + std::to_string(::getpid()) + ".mp4";
    if (way == Way::Recording) {
        const std::string reason =
            writer.start(path, bench.window.pictureWidth, bench.window.pictureHeight, MovieEncoding::Live);
        if (!reason.empty()) {
            std::fprintf(stderr, "zelvane-record-bench: %s\n", reason.c_str());
            std::exit(1);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        if (way == Way::Plain) {
            frame(bench, nullptr);
        } else if (way == Way::ReadBack) {
            frame(bench, bench.picture.data());
        } else {
            const auto asked = std::chrono::steady_clock::now();
            unsigned char* buffer = writer.nextFrame();
            const auto given = std::chrono::steady_clock::now();
            bench.waitedMs += std::chrono::duration<double, std::milli>(given - asked).count();
            frame(bench, buffer);
            writer.submitFrame();
        }
    }
    const auto end = std::chrono::steady_clock::now();
    finishMs = 0.0;
    if (way == Way::Recording) {
        const std::string failure = writer.finish();
        finishMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - end).count();
        ::unlink(path.c_str());
        if (!failure.empty()) {
            std::fprintf(stderr, "zelvane-record-bench: %s\n", failure.c_str());
            std::exit(1);
        }
    }
    return std::chrono::duration<double, std::milli>(end - start).count() / frames;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 120;
    int rounds = 5;
    WindowKind kind = WindowKind::OffScreen;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) kind = WindowKind::OnScreen;
        if (i + 1 < argc && std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[++i]));
        if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[++i]));
    }
    Bench bench;
    if (!openWindow(bench.window, "Zelvane", 1200, 1200, kind)) return 1;
    setupUi(bench.window);
    bench.picture.resize(1200u * 1200u * 4u);
    for (int i = 0; i < 30; ++i) frame(bench, nullptr);  // warm up: fonts, buffers

    std::vector<double> times[3];
    std::vector<double> finishes;
    for (int round = 0; round < rounds; ++round) {
        for (Way way : {Way::Plain, Way::ReadBack, Way::Recording}) {
            double finishMs = 0.0;
            times[static_cast<int>(way)].push_back(meanFrameMs(bench, way, frames, finishMs));
            if (way == Way::Recording) finishes.push_back(finishMs);
        }
    }
    closeWindow(bench.window);

    std::printf("%d rounds of %d frames of 1200 x 1200 %s, median of the rounds' means:\n", rounds, frames,
                kind == WindowKind::OnScreen ? "in a window" : "off screen");
    for (int way = 0; way < 3; ++way) std::printf("  %-10s %7.2f ms per frame\n", wayNames[way], median(times[way]));
    const double readBack = median(times[1]) - median(times[0]);
    const double recording = median(times[2]) - median(times[0]);
    std::printf("  read-back adds %.2f ms per frame; recording adds %.2f ms (%.2f ms beyond the read-back)\n",
                readBack, recording, recording - readBack);
    std::printf("  ffmpeg finishes the movie %.0f ms after the last frame (median)\n", median(finishes));
    const double recorded = static_cast<double>(rounds) * frames;
    std::printf("  while recording, the frame waited %.2f ms per frame for a free buffer; ffmpeg used %.2f ms of\n"
                "  processor time per frame\n",
                bench.waitedMs / recorded, childCpuMs() / recorded);
    return 0;
}
