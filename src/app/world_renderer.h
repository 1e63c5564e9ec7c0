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
// animal within 40 pixels; drawn smaller, only the labels that can be read
// (labelledAnimals) and the nearest animal's readout. Nothing is drawn for
// what lies out of the picture, and no position is cast to an integer
// before it is known to lie near it.
void drawWorld(const std::vector<Animal>& animals, const std::vector<Food>& food, const FrameInput& input,
               ImFont* labelFont, const WorldPicture& picture);

// The animals whose energy and fitness labels a world drawn smaller than
// 1:1 shows, in the order of their claim: the chosen one, the elite, then
// the fitter; at most one in each tenth of the picture's width and height,
// none whose labels would overlap or lie under a dashboard window (as the
// previous frame drew them), each whole in the picture.
std::vector<std::size_t> labelledAnimals(const std::vector<Animal>& animals, const WorldPicture& picture);

// The same in a 1200-pixel picture with the world's top-left corner at the
// picture's and positions scaled by `scale` (see worldScale), no border.
void drawWorld(const std::vector<Animal>& animals, const std::vector<Food>& food, const FrameInput& input,
               ImFont* labelFont = nullptr, float scale = 1.0f);

// One animal, if alive: elite ring, body, heading line, the food line while A
// is held, energy and fitness labels, and the readout of its outputs when the
// mouse is within 40 pixels of where it is drawn.
void drawAnimal(const Animal& animal, const FrameInput& input, ImFont* labelFont = nullptr, float scale = 1.0f);
