#pragma once
#include <cstdint>
#include <vector>

#include "platform/frame_input.h"
#include "base/geometry.h"
#include "platform/key_map.h"
#include "base/rules.h"
#include "sim/animal.h"

// Where the world lies in the picture: a world position p is drawn at
// (p - origin) * scale picture pixels. Only the drawing and the mouse go
// through it; the world itself never sees it.
struct WorldView {
    float scale = 1.0f;        // picture pixels per world unit
    Vector2 origin = {0, 0};   // the world position at the picture's top-left corner

    Vector2 toPicture(Vector2 p) const { return {(p.x - origin.x) * scale, (p.y - origin.y) * scale}; }
    Vector2 toWorld(Vector2 q) const { return {q.x / scale + origin.x, q.y / scale + origin.y}; }
};

// The window's pixels per world unit for a world of the rules' size: the
// whole spawn area fits the `area`-pixel square world area. 1 for the default
// 1200 x 1200 world, which is drawn exactly as its coordinates say.
float worldScale(const Rules& rules, float area);

// The view the window opens on and Home brings back: the whole world fitted
// to the `area`-pixel square picture, its top-left corner at the picture's.
WorldView defaultView(const Rules& rules, float area);

// How far the wheel zooms: one notch multiplies the scale by this.
constexpr float zoomStep = 1.25f;

// The camera over the world: the wheel zooms around the pointer, a drag with
// the right or middle button pans, C follows the chosen animal, Home goes
// back to the default view. It keeps the view between frames; until the
// first zoom, pan or follow it is the default view of whatever world is
// shown, so a run loaded with another size is fitted too.
struct WorldCamera {
    bool moved = false;  // false: the default view
    WorldView view;      // the view, once moved
    bool following = false;
    bool panning = false;  // a pan drag under way, begun over the world
    Vector2 panFrom = {0, 0};
    bool labelsShown = true;  // L
};

// The limits of the zoom for a world of the rules' size in an `area`-pixel
// picture: from half the whole world's fitted size (or of 1:1, if that is
// smaller) to 8 picture pixels per world unit (or 8 times the fit).
float smallestScale(const Rules& rules, float area);
float largestScale(const Rules& rules, float area);

// One frame's camera. `mouseOnUi`: a dashboard window has the mouse, so the
// wheel and a new drag are its own. C with nothing chosen chooses the
// generation's best (`bestAnimal`) and follows it; a pan drag or a choice
// cleared stops following. Returns the view the frame is drawn with.
WorldView updateCamera(WorldCamera& camera, const Rules& rules, const std::vector<Animal>& animals,
                       int32_t& chosenAnimal, std::size_t bestAnimal, const FrameInput& input,
                       const FrameCommands& commands, float area, bool mouseOnUi);

// The view the camera shows now, with no input.
WorldView cameraView(const WorldCamera& camera, const Rules& rules, float area);
