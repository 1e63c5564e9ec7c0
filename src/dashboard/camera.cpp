/*
 * Works out which part of the world the picture shows, as a scale and an origin. updateCamera
 * takes the stored or default view, applies the key commands, then zoom, pan and follow in that
 * order, and stores the result once the camera has moved. Until then nothing is stored, and the
 * default view is computed afresh from the rules in each call.
 */
#include "dashboard/camera.h"

#include <algorithm>
#include <cmath>

#include "dashboard/animal_choice.h"

float worldScale(const Rules& rules, float area) {
    // The smaller ratio lets the longer side fit: a world of 2400 x 1200 in a 1200 pixel picture
    // gives min(0.5, 1) = 0.5.
    return std::min(area / static_cast<float>(rules.world.width), area / static_cast<float>(rules.world.height));
}

WorldView defaultView(const Rules& rules, float area) { return WorldView{worldScale(rules, area), {0.0f, 0.0f}}; }

// For a fitted scale of 0.5 the zoom runs from 0.25 to 8; for a fitted scale of 2, from 0.5 to 16.
// The lower limit stays below the upper one, which std::clamp requires.
float smallestScale(const Rules& rules, float area) { return std::min(worldScale(rules, area), 1.0f) * 0.5f; }

float largestScale(const Rules& rules, float area) { return std::max(worldScale(rules, area), 1.0f) * 8.0f; }

namespace {

// Keeps a tenth of the picture on the world, so that it cannot be lost by
// panning: the world's far edge at least that far into the picture, its
// near edge at most that far from the picture's far side.
void keepWorldInSight(WorldView& view, const Rules& rules, float area) {
    // Both lengths are in world units. At area 1200 and scale 1, keep is 120 and inner 1080, so
    // for a world 1200 wide the origin may run from -1080 to 1080.
    const float keep = 0.1f * area / view.scale;
    const float inner = area / view.scale - keep;
    view.origin.x = std::clamp(view.origin.x, -inner, static_cast<float>(rules.world.width) - keep);
    view.origin.y = std::clamp(view.origin.y, -inner, static_cast<float>(rules.world.height) - keep);
}

bool inPicture(Vector2 p, float area) { return p.x >= 0.0f && p.y >= 0.0f && p.x < area && p.y < area; }

}  // namespace

WorldView cameraView(const WorldCamera& camera, const Rules& rules, float area) {
    return camera.moved ? camera.view : defaultView(rules, area);
}

WorldView updateCamera(WorldCamera& camera, const Rules& rules, const std::vector<Animal>& animals,
                       int32_t& chosenAnimal, std::size_t bestAnimal, const FrameInput& input,
                       const FrameCommands& commands, float area, bool mouseOnUi) {
    if (commands.has(Command::Labels)) camera.labelsShown = !camera.labelsShown;
    if (commands.has(Command::HomeView)) {
        camera.moved = false;
        camera.following = false;
    }
    if (commands.has(Command::Follow)) {
        camera.following = !camera.following;
        // With no animals the choice stays empty, and the follow step further down switches
        // following off again in the same frame.
        if (camera.following && chosenAnimal == noAnimal && bestAnimal < animals.size())
            chosenAnimal = static_cast<int32_t>(bestAnimal);
    }
    // Read after the Home command, so that Home already shows the default view in this frame.
    WorldView view = cameraView(camera, rules, area);

    const float wheel = input.wheel;
    if (wheel != 0.0f && std::isfinite(wheel) && !mouseOnUi && inPicture(input.mouse, area)) {
        // The world point under the pointer stays under it.
        const Vector2 under = view.toWorld(input.mouse);
        // The clamp bounds the exponent, so that a huge wheel value cannot overflow the power.
        const float factor = std::pow(zoomStep, std::clamp(wheel, -20.0f, 20.0f));
        view.scale = std::clamp(view.scale * factor, smallestScale(rules, area), largestScale(rules, area));
        // Solves toWorld for the origin at the new scale. With origin 0, the pointer at 600 and
        // the scale going from 1 to 1.25, the point under it is 600 and the new origin 600 - 480 =
        // 120.
        view.origin = {under.x - input.mouse.x / view.scale, under.y - input.mouse.y / view.scale};
        camera.moved = true;
    }

    // A drag must begin over the picture, but once begun it goes on across windows and past the
    // edge until the button is released.
    if (input.panHeld && (camera.panning || (!mouseOnUi && inPicture(input.mouse, area)))) {
        // The first frame of a drag just records panFrom. Holding the button without moving leaves
        // following on.
        if (camera.panning && (input.mouse.x != camera.panFrom.x || input.mouse.y != camera.panFrom.y)) {
            view.origin.x -= (input.mouse.x - camera.panFrom.x) / view.scale;
            view.origin.y -= (input.mouse.y - camera.panFrom.y) / view.scale;
            camera.moved = true;
            camera.following = false;
        }
        camera.panning = true;
        camera.panFrom = input.mouse;
    } else {
        camera.panning = false;
    }

    // Runs after the zoom, so that the animal is centred with the new scale; while following, this
    // replaces the origin the zoom worked out.
    if (camera.following) {
        if (chosenAnimal < 0 || static_cast<std::size_t>(chosenAnimal) >= animals.size()) {
            camera.following = false;
        } else {
            // A dead animal's place keeps the view where it last was.
            const Animal& animal = animals[static_cast<std::size_t>(chosenAnimal)];
            if (animal.alive && std::isfinite(animal.position.x) && std::isfinite(animal.position.y)) {
                const float half = 0.5f * area / view.scale;
                view.origin = {animal.position.x - half, animal.position.y - half};
                camera.moved = true;
            }
        }
    }

    // The finite check must precede the clamp, because std::clamp lets NaN through. The bounded
    // view is both stored and returned, so cameraView gives the same view afterwards.
    if (camera.moved) {
        if (!std::isfinite(view.origin.x) || !std::isfinite(view.origin.y)) view.origin = {0.0f, 0.0f};
        keepWorldInSight(view, rules, area);
        camera.view = view;
    }
    return view;
}
