#pragma once
#include <vector>

struct Animal;
struct DashboardState;
struct FileActionState;
struct RunStats;

// The three translucent windows over the world: "Statistics", "Graphs" and
// "File Settings". Only reads the simulation; keeps its own state in `state`.
void drawDashboard(DashboardState& state, const RunStats& stats, const std::vector<Animal>& animals,
                   FileActionState& files);
