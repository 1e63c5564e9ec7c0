// Zelvane: 50 animals, each steered by its own small neural network, chase
// drifting food; the fittest breed the next generation.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/file_actions.h"
#include "actions/run_actions.h"
#include "app/frame_drawing.h"
#include "app/movie_render.h"
#include "app/recording.h"
#include "app/window_frame.h"
#include "app/world_renderer.h"
#include "base/command_line.h"
#include "base/printable.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "files/rule_setting.h"
#include "platform/frame_pacer.h"
#include "platform/input.h"
#include "platform/music.h"
#include "platform/seed.h"
#include "platform/window.h"
#include "world/scenario.h"

namespace {

const char* const usageText =
    "usage: zelvane [RUNFILE | --experiment FILE] [--set KEY=VALUE]... [--help] [--version]\n"
    "       zelvane [RUNFILE | --experiment FILE] --record FILE.mp4 --frames N [--fast]\n"
    "Opens the window of the world: 50 animals, each steered by its own small\n"
    "neural network, chase drifting food. An option's value goes after it or\n"
    "after '=': --experiment x.toml, --experiment=x.toml.\n"
    "  RUNFILE            start on a saved run (Ctrl+S saves one in runs/), under\n"
    "                     its own rules; a run file that cannot be read ends the\n"
    "                     program with the reason\n"
    "  --experiment FILE  the rules of the world from a TOML experiment file\n"
    "  --set KEY=VALUE    one rule, after the file: --set world.pellets=300\n"
    "                     (repeatable; zelvane-train --print-experiment lists them)\n"
    "  --record FILE.mp4  render the window's picture off screen into a movie\n"
    "                     (H.264, 1200 x 1200, 60 frames per second; needs ffmpeg),\n"
    "                     with no window, display or sound, then exit\n"
    "  --frames N         the movie's length in frames, one world frame each\n"
    "  --fast             fast mode from the first frame: a generation per frame\n"
    "  --help             print this help and exit\n"
    "  --version          print the program's version and exit\n"
    "The window needs a display (DISPLAY or WAYLAND_DISPLAY); without one it says\n"
    "so and exits. V in the window records it into movies/. Exit status: 0 when\n"
    "the window was closed or the movie written, 1 when the window could not open,\n"
    "a file could not be read or the movie not written, 2 for bad arguments.\n";

const int runWindow = -1;

// The window is square, and the world area fills it.
constexpr int windowSize = 1200;
// The frame pacing: one update step per frame at the default rules' 120 steps
// per simulated second keeps simulated time in step with the clock.
constexpr int framesPerSecond = 120;

// What the command line asks for.
struct Arguments {
    std::string runFile;                    // a run to start on, if named
    std::string experimentPath;             // --experiment
    std::vector<std::string> ruleSettings;  // --set, in the order given
    MovieRequest movie;                     // --record, --frames, --fast
};

// A whole number of frames from 1 up, digits only.
bool parseFrameCount(const char* text, int64_t& frames) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno == ERANGE || *end != '\0' || value < 1 || value > maxMovieFrames) return false;
    frames = value;
    return true;
}

// One line that says what is wrong, one that points to --help. The message
// may quote an argument, which may hold any bytes.
int usageError(const std::string& message) {
    std::fprintf(stderr, "zelvane: %s\n%s", printable(message).c_str(), tryHelpLine("zelvane").c_str());
    return 2;
}

// Reads the command line before anything opens, so that it needs no display.
// Returns runWindow to go on, else the status to exit with.
int handleArguments(int argc, char** argv, Arguments& arguments) {
    std::string& runFile = arguments.runFile;
    for (int i = 1; i < argc; ++i) {
        const CommandLineArgument option = splitArgument(argv[i]);
        if (option.name == "--experiment" || option.name == "--set") {
            const bool set = option.name == "--set";
            const char* value = optionValue(option, argc, argv, i);
            if (value == nullptr || *value == '\0')
                return usageError(option.name + (set ? " needs KEY=VALUE" : " needs a file name"));
            if (set)
                arguments.ruleSettings.push_back(value);
            else
                arguments.experimentPath = value;
            continue;
        }
        if (option.name == "--record" || option.name == "--frames") {
            const bool record = option.name == "--record";
            const char* value = optionValue(option, argc, argv, i);
            if (value == nullptr || *value == '\0')
                return usageError(option.name + (record ? " needs a file name" : " needs a number of frames"));
            if (record)
                arguments.movie.path = value;
            else if (!parseFrameCount(value, arguments.movie.frames))
                return usageError(std::string("--frames ") + value + ": not a whole number from 1 to " +
                                  std::to_string(maxMovieFrames));
            continue;
        }
        if (option.name == "--fast") {
            if (option.hasAttached) return usageError("--fast takes no value");
            arguments.movie.fast = true;
            continue;
        }
        if (option.name == "--version" || option.name == "--help" || option.name == "-h") {
            if (option.hasAttached) return usageError(option.name + " takes no value");
            if (option.name == "--version")
                std::printf("zelvane %s\n", ZELVANE_VERSION);
            else
                std::fputs(usageText, stdout);
            return 0;
        }
        if (argv[i][0] == '-' || argv[i][0] == '\0' || !runFile.empty())
            return usageError(std::string(runFile.empty() ? "unknown argument " : "a second run file ") + argv[i]);
        runFile = argv[i];
    }
    if (!runFile.empty() && (!arguments.experimentPath.empty() || !arguments.ruleSettings.empty()))
        return usageError("a run continues under its own rules: --experiment and --set cannot go with a run file");
    const MovieRequest& movie = arguments.movie;
    if (movie.path.empty() && (movie.frames > 0 || movie.fast))
        return usageError(std::string(movie.fast ? "--fast" : "--frames") + " goes with --record");
    if (!movie.path.empty() && movie.frames == 0) return usageError("--record needs --frames N");
    return runWindow;
}

// How the help names the experiment: its file's name, "default", and "+ --set"
// when settings change it.
std::string experimentName(const Arguments& arguments) {
    std::string name = arguments.experimentPath.empty()
                           ? std::string("default")
                           : std::filesystem::path(arguments.experimentPath).filename().string();
    if (!arguments.ruleSettings.empty()) name += " + --set";
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    const int status = handleArguments(argc, argv, arguments);
    if (status != runWindow) return status;
    const std::string& runFile = arguments.runFile;
    // A bad experiment file exits 1, a bad --set 2, before any window opens.
    Rules rules;
    std::string error;
    if (const RulesFailure failure = rulesFromArguments(arguments.experimentPath, arguments.ruleSettings, rules, error);
        failure != RulesFailure::None) {
        std::fprintf(stderr, "zelvane: %s\n", error.c_str());
        return failure == RulesFailure::BadSetting ? 2 : 1;
    }

    // The save files and the export/import settings, listed from "saves/"
    // before the window opens. They live for the whole program, as does the
    // dashboard's state; the reset leaves both alone.
    // A movie rendered off screen lists no saves/, so that it looks the
    // same in every folder.
    const bool recordOnly = !arguments.movie.path.empty();
    FileActionState saveFiles = recordOnly ? FileActionState{} : listSaveFiles();
    DashboardState dashboard;
    dashboard.experimentName = experimentName(arguments);

    // A run named on the command line is read before the window opens: one
    // that cannot be read ends the program with the reason, rather than
    // leaving a new run in its place.
    World world;
    if (!runFile.empty()) {
        world = makeWorld(rules, 0);
        if (const RunFileResult loaded = loadRunAtStart(runFile, world, saveFiles); !loaded.ok()) {
            std::fprintf(stderr, "zelvane: cannot start on the run %s\n", loaded.error.c_str());
            return 1;
        }
    }

    if (recordOnly) {
        if (runFile.empty()) world = makeWorld(rules, startSeed());
        return renderMovie(arguments.movie, world, dashboard, saveFiles);
    }

    AppWindow window;
    if (!openWindow(window, "Zelvane", windowSize, windowSize)) return 1;
    const uint64_t seed = startSeed();
    setupUi(window);

    Music music = startMusic(findMusic("(16432).mp3", ZELVANE_MUSIC_DIR).c_str());
    if (runFile.empty()) world = makeWorld(rules, seed);
    // A run loaded now or later brings its own rules; the help then names them so.
    const Rules startedRules = world.run.rules;
    const std::string startedName = dashboard.experimentName;
    FramePacer pacer(framesPerSecond);

    WindowRecording recording;

    FrameInput input;
    bool closing = readFrameInput(input, 0.0f, window.scale);
    while (!closing) {
        const FrameCommands commands = frameCommands(input);
        if (commands.has(Command::Record)) toggleRecording(recording, window.pictureWidth, window.pictureHeight);
        const FrameSteps steps = advanceWorldFrame(world, saveFiles, input, commands, runFolder);
        updateMusic(music);

        if (world.run.rules != startedRules) dashboard.experimentName = "the loaded run's";
        else dashboard.experimentName = startedName;

        // Drawn after the step, so even the first frame shows a stepped world.
        drawFrame(window, world, dashboard, saveFiles, input, commands, steps);
        drawRecordingOverlay(recording);
        unsigned char* picture = recordingFrame(recording);
        endUiFrame(window, picture);
        if (picture != nullptr) frameRecorded(recording);

        // The frame under way always finishes; a close request ends the loop
        // before the next one.
        const float frameTime = pacer.finishFrame();
        closing = readFrameInput(input, frameTime, window.scale);
    }

    // Esc, the close button and SIGTERM all end the loop: a movie under way
    // is finished and named.
    stopRecording(recording);
    stopMusic(music);
    closeWindow(window);
    return 0;
}
