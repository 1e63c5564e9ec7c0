#include "app/window_frame.h"

#include "actions/file_actions.h"
#include "actions/run_actions.h"
#include "world/world.h"

int32_t advanceWorldFrame(World& world, FileActionState& files, const FrameInput& input,
                          const FrameCommands& commands, const std::string& runFolder) {
    if (commands.has(Command::SaveRun)) saveRunNow(world, runFolder, files);
    if (commands.has(Command::Reset)) resetWorld(world);
    const FrameHook fileKeys = fileKeysHook(files);
    return stepWorld(world, input, &fileKeys);
}
