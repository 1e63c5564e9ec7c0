// Zelvane: 50 animals, each steered by its own small neural network, chase
// drifting food; the fittest breed the next generation.

#include "app/world_renderer.h"
#include "dashboard/dashboard.h"
#include "files/file_actions.h"
#include "platform/frame_pacer.h"
#include "platform/input.h"
#include "platform/music.h"
#include "platform/seed.h"
#include "platform/window.h"
#include "world/scenario.h"

namespace {

// The save files and the export/import settings, listed from "saves/" before
// the entry runs. Lives for the whole program; the reset leaves it alone.
FileActionState saveFiles = listSaveFiles();

}  // namespace

int main() {
    AppWindow window;
    if (!openWindow(window, "Zelvane", worldWidth, worldHeight)) return 1;
    const uint64_t seed = startSeed();
    setupUi(window);

    Music music = startMusic("(16432).mp3");
    World world = makeWorld(seed);
    FramePacer pacer(ticksPerSecond);

    FrameInput input;
    bool closing = readFrameInput(input, 0.0f);
    while (!closing) {
        if (frameCommands(input).has(Command::Reset)) resetWorld(world);
        stepWorld(world, input, &saveFiles);
        updateMusic(music);

        // Drawn after the step, so even the first frame shows a stepped world.
        beginUiFrame(input.frameTime);
        drawWorld(world.animals, world.food, input);
        drawDashboard(world.stats, world.animals, saveFiles);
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
