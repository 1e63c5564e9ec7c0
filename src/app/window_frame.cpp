#include "app/window_frame.h"

#include "actions/run_actions.h"

FrameRequest stepRequest(const FrameCommands& commands, float frameTime) {
    FrameRequest request;
    request.toggleFastMode = commands.has(Command::FastMode);
    request.switchModel = commands.has(Command::SwitchModel);
    request.togglePause = commands.has(Command::Pause);
    request.singleStep = commands.has(Command::SingleStep);
    request.keepSpeed = commands.has(Command::KeepSpeed);
    request.frameTime = frameTime;
    return request;
}

FileCommands fileCommands(const FrameCommands& commands) {
    FileCommands files;
    files.toggleNewFile = commands.has(Command::NewFileToggle);
    files.toggleExportMode = commands.has(Command::ExportModeToggle);
    files.nextFile = commands.has(Command::NextFile);
    files.toggleUseCurrent = commands.has(Command::UseCurrentToggle);
    files.act = commands.has(Command::FileAction);
    return files;
}

FrameSteps advanceWorldFrame(World& world, FileActionState& files, const FrameInput& input,
                             const FrameCommands& commands, const std::string& runFolder) {
    if (commands.has(Command::SaveRun)) saveRunNow(world, runFolder, files);
    if (commands.has(Command::Reset)) resetWorld(world);
    FileKeysFrame keys{files, fileCommands(commands)};
    const FrameHook fileKeys = fileKeysHook(keys);
    return stepWorld(world, stepRequest(commands, input.frameTime), &fileKeys);
}
