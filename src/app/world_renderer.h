#pragma once
#include <cstdint>
#include <vector>

#include "dashboard/camera.h"
#include "platform/frame_input.h"
#include "sim/animal.h"

struct ImFont;

// How the world goes into the picture.
struct WorldPicture {
    WorldView view;          // where the world lies in the picture
    float size = 1200.0f;    // the square picture's side, in pixels: what lies beyond is not drawn
    float worldWidth = 0.0f;   // the world's size, for the thin border just outside its edges
    float worldHeight = 0.0f;  // (0: no border)
    bool labels = true;      // the energy and fitness labels (L)
    bool edgeMarks = false;  // a small arrow at the picture's edge for each animal outside it
    int32_t chosen = -1;     // the chosen animal, labelled first in a world drawn smaller
};

// Draws the world on ImGui's background draw list, under the dashboard: the
// background, the uneaten pellets in sight, the world's border, then the
// animals in array order. Only reads the world. Needs a begun ImGui frame.
// The labels are 10-pixel text in `labelFont` (ImGui's current font when
// null). Positions and pellet radii go through the view; the animals' marks
// and labels keep their sizes in pixels. Drawn at 1:1 or larger, every
// animal in sight has its labels, and the mouse's readout shows for each
// animal within 40 pixels; drawn smaller, only labels that can be read (see
// world_renderer.cpp: one in each tenth of the picture's width and height,
// none overlapping, none under a dashboard window, the chosen and the elite
// first) and the nearest animal's readout.
void drawWorld(const std::vector<Animal>& animals, const std::vector<Food>& food, const FrameInput& input,
               ImFont* labelFont, const WorldPicture& picture);

// The same in a 1200-pixel picture with the world's top-left corner at the
// picture's and positions scaled by `scale` (see worldScale), no border.
void drawWorld(const std::vector<Animal>& animals, const std::vector<Food>& food, const FrameInput& input,
               ImFont* labelFont = nullptr, float scale = 1.0f);

// One animal, if alive: elite ring, body, heading line, the food line while A
// is held, energy and fitness labels, and the readout of its outputs when the
// mouse is within 40 pixels of where it is drawn.
void drawAnimal(const Animal& animal, const FrameInput& input, ImFont* labelFont = nullptr, float scale = 1.0f);
