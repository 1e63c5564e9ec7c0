#pragma once
#include <cstdint>

#include <imgui.h>

struct DashboardState;
struct Network;
struct World;

// The animal the inspector shows: the chosen one, else the generation's best.
int32_t inspectedAnimal(const DashboardState& state, const World& world);

// Copies the inspected animal's network into state.inspected and evaluates
// the copy on the animal's current inputs (its layer 0), with the reference
// evaluation, so that every neuron holds a value to show. The step's fast
// pass keeps hidden values elsewhere; the animal's network is only read.
void evaluateInspected(DashboardState& state, const World& world);

// The colour of a neuron's value on a diverging scale: blue at -1, light
// grey at 0, red at 1 (clamped).
ImU32 activationColor(float value);

// The "Inspector" window, while shown (I): the animal's energy, fitness,
// whether it is alive and whether it survived the last breeding, its
// position; then its network as columns of nodes, inputs on the left, for
// any shape. Nodes are coloured by value (activationColor), edges by the
// weight's sign (red positive, blue negative) with width and opacity growing
// with its size, so small weights fade. Inputs are labelled with their
// meaning, outputs F, B, R, L with their values. Live while the world runs.
void drawInspector(DashboardState& state, const World& world);

// The network drawing alone, in the rectangle from `min` to `max` of the
// current window's draw list. Returns the number of edges drawn.
int drawNetwork(const Network& network, ImVec2 min, ImVec2 max);
