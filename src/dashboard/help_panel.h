#pragma once

struct DashboardFrame;
struct DashboardState;
struct World;

// The help: H shows and hides a small translucent panel in the bottom-left
// corner, below the three windows and out of their way, listing every key of
// the key map, the run's seed and how to repeat the run, the locomotion
// model, fast mode and pause, the vector path and the update steps per
// second, and what the mouse does. While it is hidden the corner shows
// "H: help" instead, always. The panel lets the mouse through to the world.
void drawHelp(DashboardState& state, const World& world, const DashboardFrame& frame);
