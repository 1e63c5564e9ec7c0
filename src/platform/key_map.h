#pragma once
#include <array>
#include <cstddef>

#include "platform/frame_input.h"

// The one key map of the program: which key asks for what. The platform
// reads keys by their position (USB usage codes, which SDL's scancodes are);
// the world step, the file actions, the drawing and the help read commands.

// What a frame can be asked to do.
enum class Command {
    Reset,            // F: a new world, counters and history cleared
    FastMode,         // Space: fast mode on and off
    SwitchModel,      // R: Kinematic and Momentum
    FoodLines,        // A held: a line from each animal toward its food
    KeepSpeed,        // W, Down, A or D held: no Kinematic slow-down
    NewFileToggle,    // 1: export to a new file or to the selected one
    ExportModeToggle, // 2: Enter exports or imports
    NextFile,         // 3: select the next listed file
    UseCurrentToggle, // 4: export the generation's best or the run's best
    FileAction,       // Enter: perform the export or import
    Pause,            // P: no update steps until pressed again
    SingleStep,       // N: while paused, exactly one update step
    Help,             // H: the help panel on and off
    SaveRun,          // Ctrl+S: save the whole run to a new file
    NextAnimal,       // Tab: choose the next living animal
    Inspect,          // I: the inspector of the chosen animal on and off
    Record,           // V: start and stop recording the window into movies/
    Genomes,          // M: the Genomes window (the population's weights on a map) on and off
    // The lab's windows and the speed.
    Experiment,       // E: the Experiment window on and off
    Open,             // O: the Open window on and off
    SpeedUp,          // +: twice the update steps per frame
    SpeedDown,        // -: half the update steps per frame
    // The camera and the windows of the dashboard.
    Follow,           // C: the camera follows the chosen animal, and stops
    HomeView,         // Home: the default view of the whole world
    Labels,           // L: the animals' labels on and off
    Evolution,        // G: the Evolution window (fitness and diversity plots) on and off
    Count
};

enum class Trigger { Pressed, Held, PressedWithCtrl };

struct KeyBinding {
    Key key;
    Trigger trigger;
    Command command;
    // Text in arrays of their own rather than pointers, so the table is
    // read-only data with nothing to relocate.
    char keyName[16];      // as the user reads it on the keyboard
    char description[72];  // what it does, in a few words
};

// Every binding, in the order the help lists them. One key may serve two
// commands (A) and one command may have several keys (KeepSpeed).
extern const std::array<KeyBinding, 30> keyBindings;

// The physical position of each key: its USB usage code (SDL_Scancode has
// the same values), in the order of the Key enumeration.
extern const std::array<int, FrameInput::keyCount> keyUsageCodes;

// The commands one frame's input asks for.
struct FrameCommands {
    std::array<bool, static_cast<std::size_t>(Command::Count)> active{};

    bool has(Command command) const { return active[static_cast<std::size_t>(command)]; }
};

FrameCommands frameCommands(const FrameInput& input);
