#pragma once
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "dashboard/camera.h"
#include "sim/animal.h"

// Choosing an animal to follow: by a click in the world or by Tab. The choice
// is an index into the world's animals, so it stays with the place through
// steps, pause and fast mode, and shows its new occupant after breeding or a
// reset. -1: nothing chosen.
constexpr int32_t noAnimal = -1;

// How near a click must be to where an animal is drawn to choose it, in pixels.
constexpr float choiceRadius = 12.0f;

// The living animal drawn nearest to `at` (picture pixels; positions are
// drawn through `view`) within `radius` pixels, the first in array order
// among equals; noAnimal when none is that near.
int32_t nearestAnimal(const std::vector<Animal>& animals, Vector2 at, const WorldView& view,
                      float radius = choiceRadius);
// The same for a view whose origin is the world's corner, drawn at `scale`.
inline int32_t nearestAnimal(const std::vector<Animal>& animals, Vector2 at, float scale,
                             float radius = choiceRadius) {
    return nearestAnimal(animals, at, WorldView{scale, {0.0f, 0.0f}}, radius);
}

// The next living animal after `current` in array order, wrapping around;
// from noAnimal, the first living one. `current` itself when it is the only
// one alive; noAnimal when none is.
int32_t nextLivingAnimal(const std::vector<Animal>& animals, int32_t current);

struct DashboardFrame;
struct DashboardState;

// One frame's choosing: a left click not taken by a dashboard window
// (`mouseOnUi`: ImGui wants the mouse) chooses the animal nearest to it, or
// clears the choice on empty ground; Tab steps to the next living animal; I
// shows or hides the inspector.
void updateChoice(DashboardState& state, const std::vector<Animal>& animals, const DashboardFrame& frame,
                  bool mouseOnUi);

// The chosen animal's marks over the world, while it lives: a ring, and a
// line to the pellet it sensed (its bearing and distance). Needs a begun
// ImGui frame; draws on the background draw list, over the world.
void drawChoiceMarks(const DashboardState& state, const std::vector<Animal>& animals, const WorldView& view);
