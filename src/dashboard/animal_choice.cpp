/*
 * Turns mouse clicks and key commands into an index into the world's animals, and marks that
 * animal on the picture. updateChoice runs first in a frame and writes state.chosenAnimal;
 * drawChoiceMarks then reads it. Distances are compared in picture pixels after the view's
 * transform, so the click radius feels the same at every zoom.
 */
#include "dashboard/animal_choice.h"

#include <cmath>

#include <imgui.h>

#include "platform/key_map.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"

int32_t nearestAnimal(const std::vector<Animal>& animals, Vector2 at, const WorldView& view, float radius) {
    int32_t nearest = noAnimal;
    float nearestSquared = radius * radius;
    for (std::size_t i = 0; i < animals.size(); ++i) {
        const Animal& animal = animals[i];
        if (!animal.alive) continue;
        const Vector2 p = view.toPicture(animal.position);
        const float dx = p.x - at.x;
        const float dy = p.y - at.y;
        const float squared = dx * dx + dy * dy;
        // The second half admits an animal exactly on the radius while nothing is chosen yet.
        // After that only a strictly smaller distance wins, so equals go to the lower index. A NaN
        // position fails both comparisons and is passed over.
        if (squared < nearestSquared || (nearest == noAnimal && squared <= nearestSquared)) {
            nearest = static_cast<int32_t>(i);
            nearestSquared = squared;
        }
    }
    return nearest;
}

int32_t nextLivingAnimal(const std::vector<Animal>& animals, int32_t current) {
    const auto count = static_cast<int32_t>(animals.size());
    // With 4 animals and current 2 the loop tries 3, 0, 1 and last 2 itself. An index outside the
    // list counts as no choice and starts at 0. An empty list skips the loop, so the modulo never
    // sees zero.
    const int32_t start = current >= 0 && current < count ? current : -1;
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t i = start < 0 ? step - 1 : (start + step) % count;
        if (animals[static_cast<std::size_t>(i)].alive) return i;
    }
    return noAnimal;
}

void updateChoice(DashboardState& state, const std::vector<Animal>& animals, const DashboardFrame& frame,
                  bool mouseOnUi) {
    if (frame.mouseClicked && !mouseOnUi) state.chosenAnimal = nearestAnimal(animals, frame.mouse, frame.view);
    if (frame.commands.has(Command::NextAnimal)) state.chosenAnimal = nextLivingAnimal(animals, state.chosenAnimal);
    if (frame.commands.has(Command::Inspect)) state.inspectorShown = !state.inspectorShown;
    // Comes last so that it also catches an index kept from a longer list. drawChoiceMarks tests
    // only for noAnimal and relies on this bound.
    if (state.chosenAnimal >= static_cast<int32_t>(animals.size())) state.chosenAnimal = noAnimal;
}

void drawChoiceMarks(const DashboardState& state, const std::vector<Animal>& animals, const WorldView& view) {
    if (state.chosenAnimal == noAnimal) return;
    const Animal& animal = animals[static_cast<std::size_t>(state.chosenAnimal)];
    if (!animal.alive) return;
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const Vector2 p = view.toPicture(animal.position);
    const ImVec2 centre(p.x, p.y);
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    draw->AddCircle(centre, choiceRadius, white, 32, 2.0f);
    // foodBearing and foodDistance come from the same sensing, so the line
    // ends on the pellet as it stood then.
    const float reach = animal.foodDistance * view.scale;
    if (!std::isfinite(reach)) return;  // nothing sensed yet
    const ImVec2 pellet(centre.x + std::cos(animal.foodBearing) * reach, centre.y + std::sin(animal.foodBearing) * reach);
    draw->AddLine(centre, pellet, white, 1.5f);
    draw->AddCircle(pellet, 4.0f, white, 16, 1.5f);
}
