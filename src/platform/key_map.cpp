/*
 * Holds the key bindings as one constant table and turns a frame's input snapshot into the set of
 * commands it asks for. The table pairs a key and a trigger with a command, and carries the text
 * that describes the pair. frameCommands walks it afresh for each snapshot and keeps nothing
 * between calls, so a new binding needs a row here and no new branch there. The second table gives
 * physical key positions and plays no part in that walk.
 */
#include "platform/key_map.h"

// The row count is part of the type, here and in the header, so both change with the table. A
// count larger than the rows would compile and leave zeroed rows at the end, which read as
// Trigger::Pressed and Command::Reset with blank text. Key names have room for 15 characters and
// descriptions for 71, plus the terminator.
const std::array<KeyBinding, 30> keyBindings = {{
    {Key::F, Trigger::Pressed, Command::Reset, "F", "reset: new pellets and animals, counters and history cleared"},
    {Key::Space, Trigger::Pressed, Command::FastMode, "Space", "fast mode on and off (60 simulated seconds per frame)"},
    {Key::R, Trigger::Pressed, Command::SwitchModel, "R", "switch the locomotion model (Kinematic, Momentum)"},
    {Key::A, Trigger::Held, Command::FoodLines, "A (held)", "a line from each animal toward its food"},
    {Key::A, Trigger::Held, Command::KeepSpeed, "A (held)", "suspend the Kinematic slow-down"},
    {Key::W, Trigger::Held, Command::KeepSpeed, "W (held)", "suspend the Kinematic slow-down"},
    {Key::Down, Trigger::Held, Command::KeepSpeed, "Down (held)", "suspend the Kinematic slow-down"},
    {Key::D, Trigger::Held, Command::KeepSpeed, "D (held)", "suspend the Kinematic slow-down"},
    {Key::One, Trigger::Pressed, Command::NewFileToggle, "1", "export to a new file or to the selected one"},
    {Key::Two, Trigger::Pressed, Command::ExportModeToggle, "2", "switch between import and export"},
    {Key::Three, Trigger::Pressed, Command::NextFile, "3", "select the next listed file"},
    {Key::Four, Trigger::Pressed, Command::UseCurrentToggle, "4", "export the generation's best or the run's best"},
    {Key::Enter, Trigger::Pressed, Command::FileAction, "Enter", "perform the export or import"},
    {Key::P, Trigger::Pressed, Command::Pause, "P", "pause and resume: no steps, the times stand still"},
    {Key::N, Trigger::Pressed, Command::SingleStep, "N", "while paused: exactly one update step"},
    {Key::H, Trigger::Pressed, Command::Help, "H", "this help on and off"},
    {Key::S, Trigger::PressedWithCtrl, Command::SaveRun, "Ctrl+S", "save the whole run to a new file in runs/"},
    {Key::Tab, Trigger::Pressed, Command::NextAnimal, "Tab", "choose the next living animal"},
    {Key::I, Trigger::Pressed, Command::Inspect, "I", "inspect the chosen animal's brain (else the best's)"},
    {Key::V, Trigger::Pressed, Command::Record, "V", "record the window into movies/, and stop"},
    {Key::M, Trigger::Pressed, Command::Genomes, "M", "the Genomes window: the brains on their main axes"},
    // The lab's windows and the speed.
    {Key::E, Trigger::Pressed, Command::Experiment, "E", "the Experiment window: edit, apply, save and load rules"},
    {Key::O, Trigger::Pressed, Command::Open, "O", "the Open window: continue a saved run, import weights"},
    {Key::Equals, Trigger::Pressed, Command::SpeedUp, "+", "twice the update steps per frame (up to fast mode's)"},
    {Key::Minus, Trigger::Pressed, Command::SpeedDown, "-", "half the update steps per frame (down to 1)"},
    // The camera and the windows of the dashboard.
    {Key::C, Trigger::Pressed, Command::Follow, "C", "the view follows the chosen animal, and stops"},
    {Key::Home, Trigger::Pressed, Command::HomeView, "Home", "the default view: the whole world"},
    {Key::L, Trigger::Pressed, Command::Labels, "L", "the animals' energy and fitness labels off and on"},
    {Key::G, Trigger::Pressed, Command::Evolution, "G", "the Evolution window: fitness and diversity plots"},
    // Not a key of the frame: the platform ends the loop on it.
    {Key::Count, Trigger::Pressed, Command::Count, "Esc", "quit"},
}};

// USB HID keyboard usage codes: F 9, Space 44, R 21, A 4, W 26, Down 81, D 7,
// 1 to 4 30 to 33, Return 40 (the main Enter key, not the keypad's), P 19,
// N 17, H 11, S 22, Tab 43, I 12, V 25; M 16; E 8, O 18, Minus 45, Equals
// (the key of + beside it) 46; C 6, Home 74, L 15, G 10.
const std::array<int, FrameInput::keyCount> keyUsageCodes = {9,  44, 21, 4,  26, 81, 7,  30, 31, 32,
                                                             33, 40, 19, 17, 11, 22, 43, 12, 25,
                                                             16,
                                                             8,  18, 45, 46,
                                                             6,  74, 15, 10};

FrameCommands frameCommands(const FrameInput& input) {
    FrameCommands commands;
    for (const KeyBinding& binding : keyBindings) {
        // The Esc row is there for its text alone. Its Command::Count, used as an index, would lie
        // one past the end of the active array.
        if (binding.key == Key::Count) continue;
        // A plain Pressed row doesn't look at Ctrl: F pressed with Ctrl down still resets, while S
        // without Ctrl does nothing.
        const bool on = binding.trigger == Trigger::Held              ? input.isDown(binding.key)
                        : binding.trigger == Trigger::PressedWithCtrl ? input.isPressed(binding.key) && input.ctrl
                                                                      : input.isPressed(binding.key);
        // Flags are set and never cleared, so rows sharing a command add up: with W held and D up,
        // the later D row leaves KeepSpeed on. Holding A sets both FoodLines and KeepSpeed,
        // through its two rows.
        if (on) commands.active[static_cast<std::size_t>(binding.command)] = true;
    }
    return commands;
}
