// Zelvane: 50 animals, each steered by its own small neural network, chase
// drifting food; the fittest breed the next generation.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "actions/file_actions.h"
#include "actions/run_actions.h"
#include "app/frame_drawing.h"
#include "app/frame_speed.h"
#include "base/printable.h"
#include "app/movie_render.h"
#include "app/recording.h"
#include "app/window_arguments.h"
#include "app/window_frame.h"
#include "app/world_renderer.h"
#include "base/worker_team.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "files/rule_setting.h"
#include "files/weight_file.h"
#include "platform/frame_pacer.h"
#include "platform/input.h"
#include "platform/music.h"
#include "platform/seed.h"
#include "platform/window.h"
#include "world/scenario.h"

namespace {

// The window is square, and the world area fills it.
constexpr int windowSize = 1200;
// The frame pacing: one update step per frame at the default rules' 120 steps
// per simulated second keeps simulated time in step with the clock.
constexpr int framesPerSecond = 120;

// How the help names the experiment: its file's name, "default rules", and
// "+ --set" when settings change it.
std::string experimentName(const WindowArguments& arguments) {
    std::string name = arguments.experimentPath.empty()
                           ? std::string("default rules")
                           : std::filesystem::path(arguments.experimentPath).filename().string();
    if (!arguments.ruleSettings.empty()) name += " + --set";
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is read before anything opens, so that it needs no display.
    WindowArguments arguments;
    const std::unique_ptr<CommandLine> commandLine = windowCommandLine(arguments, ZELVANE_VERSION);
    const CommandLineResult read = commandLine->parse(argc, argv);
    if (!read.run) {
        std::fputs(read.error.c_str(), stderr);
        std::fputs(read.output.c_str(), stdout);
        return read.status;
    }
    // The movie's container, from its name's extension.
    if (!arguments.movie.path.empty()) {
        if (const std::string wrong = movieContainerOf(arguments.movie.path, arguments.movie.container); !wrong.empty()) {
            std::fputs(commandLine->usageError(wrong).c_str(), stderr);
            return 2;
        }
    }
    const std::string& runFile = arguments.runFile;
    // The seed: --seed, else ZELVANE_SEED, else the clock; a run file brings its own.
    bool seedGiven = arguments.seedGiven;
    uint64_t seed = arguments.seed;
    if (!seedGiven && runFile.empty()) {
        const EnvironmentSeed environment = environmentSeed();
        if (environment.given && !environment.valid) {
            std::fputs(commandLine->usageError("ZELVANE_SEED needs a whole number, not " + shownValue(&environment.text))
                               .c_str(),
                       stderr);
            return 2;
        }
        seedGiven = environment.valid;
        seed = environment.seed;
    }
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
    dashboard.rulesName = experimentName(arguments);
    dashboard.rulesOfName = rules;
    dashboard.evolutionShown = arguments.showEvolution;

    // A run named on the command line is read before the window opens: one
    // that cannot be read ends the program with the reason, rather than
    // leaving a new run in its place.
    // A new run's weight file is read now too, into every animal.
    World world;
    if (!runFile.empty()) {
        world = makeWorld(rules, 0);
        if (const RunFileResult loaded = loadRunAtStart(runFile, world, saveFiles); !loaded.ok()) {
            std::fprintf(stderr, "zelvane: cannot start on the run %s\n", loaded.error.c_str());
            return 1;
        }
        dashboard.rulesName = "the run " + printable(runFile);
        dashboard.rulesOfName = world.run.rules;
    } else {
        world = makeWorld(rules, seedGiven ? seed : clockSeed(),
                          arguments.momentum ? SteeringMode::Momentum : SteeringMode::Kinematic);
        if (!arguments.importPath.empty()) {
            if (const WeightFileResult imported = importWeights(arguments.importPath, world.run.animals); !imported.ok()) {
                std::fprintf(stderr, "zelvane: cannot import %s\n", imported.error.c_str());
                return 1;
            }
        }
    }

    // Big worlds step on every CPU the window may use; the bits are the same.
    world.threads = arguments.threads > 0 ? arguments.threads : std::min(usableCpus(), 256);

    if (recordOnly) return renderMovie(arguments.movie, world, dashboard, saveFiles);

    AppWindow window;
    if (!openWindow(window, "Zelvane", windowSize, windowSize)) return 1;
    setupUi(window);
    // The inspector's edges are drawn once per network into a picture of
    // their own, which costs a software renderer far less to show.
    dashboard.baker.bake = [&window](ImDrawList& list, int width, int height) {
        return bakeDrawList(window.inspectorEdges, list, width, height);
    };
    dashboard.baker.blend = premultipliedBlend;

    Music music = startMusic(findMusic("(16432).mp3", ZELVANE_MUSIC_DIR).c_str());
    FramePacer pacer(framesPerSecond);

    WindowRecording recording;
    // The speed keys and the budget that keeps the window answering.
    FrameSpeed speed;
    speed.clock = steadyClock();

    FrameInput input;
    bool closing = readFrameInput(input, 0.0f, window.scale);
    while (!closing) {
        const FrameCommands commands = frameCommands(input);
        if (commands.has(Command::Record)) toggleRecording(recording, window.pictureWidth, window.pictureHeight);
        if (performWindowPanels(world, saveFiles, dashboard)) forgetStepTime(speed);
        const FrameSteps steps = advanceWorldFrame(world, saveFiles, input, commands, runFolder, &speed);
        dashboard.stepsAsked = speed.asked;
        dashboard.speedChanged = speed.changed;
        dashboard.historyFullAt = speed.historyFull ? speed.historyLimit : 0;
        updateMusic(music);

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
