#pragma once
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "dashboard/camera.h"
#include "platform/key_map.h"

struct DashboardState;
struct FileActionState;
struct GenerationEnd;
struct World;

// What the window program tells the dashboard each frame besides the world.
struct DashboardFrame {
    uint64_t seed = 0;       // the run's seed, for the help
    int32_t steps = 0;       // update steps the world ran this frame: 0 while paused
    FrameCommands commands;  // the frame's commands: H shows and hides the help
    Vector2 mouse = {-100000.0f, -100000.0f};  // the mouse in window pixels
    bool mouseClicked = false;                 // a left click at `mouse` this frame: chooses an animal
    WorldView view{};                          // where the world lies in the picture, as it is drawn
    // The generations the frame ended, in order; null for none.
    const std::vector<GenerationEnd>* generationEnds = nullptr;
};

// The three translucent windows over the world, "Statistics", "Graphs" and
// "File Settings", and the help. Only reads the world; keeps its own state
// in `state`.
void drawDashboard(DashboardState& state, const World& world, FileActionState& files, const DashboardFrame& frame);
