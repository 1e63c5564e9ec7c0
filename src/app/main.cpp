// Zelvane: 50 animals, each steered by its own small neural network, chase
// drifting food; the fittest breed the next generation.

#include <cstdio>
#include <cstring>
#include <string>

#include "app/world_renderer.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "files/file_actions.h"
#include "platform/frame_pacer.h"
#include "platform/input.h"
#include "platform/music.h"
#include "platform/seed.h"
#include "platform/window.h"
#include "world/run_actions.h"
#include "world/scenario.h"

namespace {

const char* const usageText =
    "usage: zelvane [RUNFILE] [--version]\n"
    "  RUNFILE     start on a saved run (Ctrl+S saves one in runs/)\n"
    "  --version   print the program's version and exit\n";

const int runWindow = -1;

// Reads the command line before anything opens, so that it needs no display.
// Returns runWindow to go on (with the run file to start on, if one is
// named), else the status to exit with.
int handleArguments(int argc, char** argv, std::string& runFile) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zelvane %s\n", ZELVANE_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (argv[i][0] == '-' || argv[i][0] == '\0' || !runFile.empty()) {
            std::fprintf(stderr, "zelvane: %s %s\n%s", runFile.empty() ? "unknown argument" : "a second run file",
                         argv[i], usageText);
            return 2;
        }
        runFile = argv[i];
    }
    return runWindow;
}

}  // namespace

int main(int argc, char** argv) {
    std::string runFile;
    const int status = handleArguments(argc, argv, runFile);
    if (status != runWindow) return status;

    // The save files and the export/import settings, listed from "saves/"
    // before the window opens. They live for the whole program, as does the
    // dashboard's state; the reset leaves both alone.
    FileActionState saveFiles = listSaveFiles();
    DashboardState dashboard;

    AppWindow window;
    if (!openWindow(window, "Zelvane", worldWidth, worldHeight)) return 1;
    const uint64_t seed = startSeed();
    setupUi(window);

    Music music = startMusic(findMusic("(16432).mp3", ZELVANE_MUSIC_DIR).c_str());
    World world = makeWorld(seed);
    if (!runFile.empty()) loadRunAtStart(runFile, world, saveFiles);
    FramePacer pacer(ticksPerSecond);

    FrameInput input;
    bool closing = readFrameInput(input, 0.0f);
    while (!closing) {
        const FrameCommands commands = frameCommands(input);
        // The run as the last frame showed it.
        if (commands.has(Command::SaveRun)) saveRunNow(world, runFolder, saveFiles);
        if (commands.has(Command::Reset)) resetWorld(world);
        const int32_t steps = stepWorld(world, input, &saveFiles);
        updateMusic(music);

        // Drawn after the step, so even the first frame shows a stepped world.
        beginUiFrame(input.frameTime);
        drawWorld(world.animals, world.food, input, window.labelFont);
        drawDashboard(dashboard, world, saveFiles, DashboardFrame{world.seed, steps, commands});
        endUiFrame(window);

        // The frame under way always finishes; a close request ends the loop
        // before the next one.
        const float frameTime = pacer.finishFrame();
        closing = readFrameInput(input, frameTime);
    }

    stopMusic(music);
    closeWindow(window);
    return 0;
}
