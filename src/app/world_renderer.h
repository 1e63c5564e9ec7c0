#pragma once
#include <vector>

#include "platform/frame_input.h"
#include "sim/animal.h"

struct ImFont;

// The window's pixels per world unit for a world of the rules' size: the
// whole spawn area fits the `area`-pixel square world area. 1 for the default
// 1200 x 1200 world, which is drawn exactly as its coordinates say.
float worldScale(const Rules& rules, float area);

// Draws the world on ImGui's background draw list, under the dashboard: the
// background, the uneaten pellets, then the animals in array order. Only
// reads the world. Needs a begun ImGui frame. The labels are 10-pixel text in
// `labelFont` (ImGui's current font when null). Positions and pellet radii
// are scaled by `scale` (see worldScale); the animals' marks and labels keep
// their sizes in pixels.
void drawWorld(const std::vector<Animal>& animals, const std::vector<Food>& food, const FrameInput& input,
               ImFont* labelFont = nullptr, float scale = 1.0f);

// One animal, if alive: elite ring, body, heading line, the food line while A
// is held, energy and fitness labels, and the readout of its outputs when the
// mouse is within 40 pixels of where it is drawn.
void drawAnimal(const Animal& animal, const FrameInput& input, ImFont* labelFont = nullptr, float scale = 1.0f);
