#pragma once

struct DashboardState;
struct Network;

// The scrolling plot of the best animal's four outputs over the last 10
// seconds, in the "Graphs" window. Adds one point per series in every frame
// in which the world stepped (`worldStepped`), whether or not the plot can be
// seen; in other frames it stands still.
void drawOutputPlot(DashboardState& state, const Network& bestNetwork, bool worldStepped);
