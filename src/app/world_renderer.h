#pragma once
#include <vector>

#include "base/frame_input.h"
#include "sim/animal.h"

struct ImFont;

// Draws the world on ImGui's background draw list, under the dashboard: the
// background, the uneaten pellets, then the animals in array order. Only
// reads the world. Needs a begun ImGui frame. The labels are 10-pixel text in
// `labelFont` (ImGui's current font when null).
void drawWorld(const std::vector<Animal>& animals, const std::vector<Food>& food, const FrameInput& input,
               ImFont* labelFont = nullptr);

// One animal, if alive: elite ring, body, heading line, the food line while A
// is held, energy and fitness labels, and the readout of its outputs when the
// mouse is within 40 pixels.
void drawAnimal(const Animal& animal, const FrameInput& input, ImFont* labelFont = nullptr);
