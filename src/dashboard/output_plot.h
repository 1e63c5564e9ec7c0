#pragma once

struct DashboardState;
struct Network;

// The scrolling plot of the best animal's four outputs over the last 10
// seconds, in the "Graphs" window. Adds one point per series every frame,
// whether or not the plot can be seen.
void drawOutputPlot(DashboardState& state, const Network& bestNetwork);
