/*
 * Projects the animals' network weights onto two axes and draws them as a map of dots, with a
 * trail of the centres of past generations. followGenomes gathers the centres and marks the map
 * stale; drawGenomesWindow rebuilds a stale map just before drawing it, so a hidden window costs
 * no projection. Both share the caller's GenomeView. Following comes before drawing in a frame, so
 * that the dots match the animals' present weights.
 */
#include "dashboard/genomes_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>

#include "dashboard/dashboard.h"
#include "dashboard/dashboard_window.h"
#include "world/world.h"

namespace {

// Takes the first animal's weight count for the whole population, so the animals must all have
// networks of one shape. Without animals it is 0, which followGenomes tests before it divides by
// it.
std::size_t weightsPerNetwork(const World& world) {
    return world.run.animals.empty() ? 0 : world.run.animals.front().network.packedWeights.size();
}

// The mean of the networks laid one after another in `weights`.
std::vector<double> meanOf(const std::vector<float>& weights, std::size_t perNetwork) {
    std::vector<double> mean(perNetwork, 0.0);
    // Needs a `perNetwork` above 0 and at least one whole network, or the divisions here and below
    // have a zero divisor. Weights {1, 2, 3, 4} with two per network give the mean {2, 3}.
    const std::size_t count = weights.size() / perNetwork;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t k = 0; k < perNetwork; ++k) mean[k] += weights[i * perNetwork + k];
    for (double& m : mean) m /= static_cast<double>(count);
    return mean;
}

// Stores two floats per animal, so that those of animal i lie at 2i and 2i + 1, where
// followGenomes looks for them. An animal without weights still adds two zeros, which keeps the
// later positions right.
void takeFingerprint(const std::vector<Animal>& animals, std::vector<float>& out) {
    out.clear();
    for (const Animal& animal : animals) {
        const std::vector<float>& w = animal.network.packedWeights;
        out.push_back(w.empty() ? 0.0f : w.front());
        out.push_back(w.empty() ? 0.0f : w.back());
    }
}

// Rebuilds the map, the dots and the trail together from the present weights. The rows point into
// the animals' own weight storage, so the population must not change while this runs. The old
// centres are projected again because the new map has axes of its own.
void makeMap(GenomeView& view, const World& world) {
    const std::size_t perNetwork = weightsPerNetwork(world);
    std::vector<const float*> rows;
    rows.reserve(world.run.animals.size());
    for (const Animal& animal : world.run.animals) rows.push_back(animal.network.packedWeights.data());
    view.map = genomeMap(rows, perNetwork, populationTeam(world));
    view.points.clear();
    for (const float* row : rows) view.points.push_back(projectOnMap(view.map, row));
    view.trail.clear();
    for (const std::vector<double>& centre : view.centres) view.trail.push_back(projectOnMap(view.map, centre));
    view.trail.push_back({0.0, 0.0});  // the current generation's centre is the map's
    view.generation = world.run.stats.generation;
    view.stale = false;
}

ImU32 colourOf(const Animal& animal, int alpha) {
    const Color c = animal.network.color;
    return IM_COL32(c.r, c.g, c.b, alpha);
}

// Window pixels of map points: both axes at one scale, so that distances on
// the map are distances in weight space, fitted into the rectangle.
struct MapFrame {
    ImVec2 centre;
    double midX = 0.0;
    double midY = 0.0;
    double scale = 1.0;

    ImVec2 at(const std::array<double, 2>& p) const {
        return ImVec2(centre.x + static_cast<float>((p[0] - midX) * scale),
                      centre.y - static_cast<float>((p[1] - midY) * scale));  // the second axis upward
    }
};

MapFrame fitFrame(const GenomeView& view, ImVec2 min, ImVec2 max) {
    // The bounds start at zero rather than at the first point, so the origin, which is the current
    // centre, is always inside the frame. Points with x from 2 to 6 give bounds 0 to 6 and midX 3.
    double lowX = 0.0, highX = 0.0, lowY = 0.0, highY = 0.0;
    const auto include = [&](const std::array<double, 2>& p) {
        lowX = std::min(lowX, p[0]);
        highX = std::max(highX, p[0]);
        lowY = std::min(lowY, p[1]);
        highY = std::max(highY, p[1]);
    };
    for (const auto& p : view.points) include(p);
    for (const auto& p : view.trail) include(p);
    MapFrame frame;
    frame.centre = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    frame.midX = (lowX + highX) * 0.5;
    frame.midY = (lowY + highY) * 0.5;
    const double spanX = highX - lowX;
    const double spanY = highY - lowY;
    const double width = static_cast<double>(max.x - min.x);
    const double height = static_cast<double>(max.y - min.y);
    // The tighter axis sets the scale: 400 by 200 pixels for spans 4 and 1 allow 100 and 200, so
    // 100 is used. The huge value keeps an axis without extent from deciding. When both spans are
    // 0 the scale stays 1 and everything lands in the middle.
    if (spanX > 0.0 || spanY > 0.0)
        frame.scale = std::min(spanX > 0.0 ? width / spanX : 1e30, spanY > 0.0 ? height / spanY : 1e30);
    return frame;
}

}  // namespace

void followGenomes(GenomeView& view, const World& world, const DashboardFrame& frame) {
    if (frame.commands.has(Command::Genomes)) view.shown = !view.shown;
    if (frame.commands.has(Command::Reset)) {
        view.centres.clear();
        view.stale = true;
    }
    const std::size_t perNetwork = weightsPerNetwork(world);
    // Centres with another number of weights cannot be placed on the new map, so the trail starts
    // again when the network shape changes.
    if (!view.centres.empty() && view.centres.front().size() != perNetwork) view.centres.clear();
    const bool ended = frame.generationEnds != nullptr && !frame.generationEnds->empty();
    if (ended)
        for (const GenerationEnd& end : *frame.generationEnds) {
            // Skips an end that carries no weights or not a whole number of networks, which also
            // guarantees meanOf at least one network to average.
            if (perNetwork == 0 || end.weights.size() < perNetwork || end.weights.size() % perNetwork != 0) continue;
            view.centres.push_back(meanOf(end.weights, perNetwork));
            // The trail's last point is the current generation's centre.
            while (view.centres.size() > GenomeView::trailLength - 1) view.centres.pop_front();
        }
    // Compared as bits: a NaN weight must not look like a change every frame.
    std::vector<float>& seen = view.fingerprint;
    // Two floats per animal: 40 animals need 80 entries. Any other size counts as a change at
    // once, and the loop below, which indexes the animals by this size, does not run.
    const std::size_t count = seen.size();
    bool changed = count != 2 * world.run.animals.size();
    for (std::size_t i = 0; !changed && i < count / 2; ++i) {
        const std::vector<float>& w = world.run.animals[i].network.packedWeights;
        const float first = w.empty() ? 0.0f : w.front();
        const float last = w.empty() ? 0.0f : w.back();
        changed = std::memcmp(&first, &seen[2 * i], sizeof first) != 0 || std::memcmp(&last, &seen[2 * i + 1], sizeof last) != 0;
    }
    if (changed) {
        // A change in the frame of a generation end is put down to breeding and the trail goes on;
        // any other change means the weights came from elsewhere. An empty fingerprint means that
        // nothing was compared yet, so centres gathered so far stay.
        if (!ended && !seen.empty()) view.centres.clear();
        takeFingerprint(world.run.animals, seen);
        view.stale = true;
    }
    // These compare with what makeMap last built. While the window is hidden nothing is rebuilt,
    // and the map simply stays stale until it is next shown.
    if (ended || frame.commands.has(Command::FileAction) ||
        world.run.stats.generation != view.generation || view.points.size() != world.run.animals.size() ||
        view.map.mean.size() != perNetwork)
        view.stale = true;
}

void drawGenomesWindow(GenomeView& view, const World& world, int32_t chosenAnimal) {
    // Set back before the early returns, so a hidden or collapsed window reports 0 dots and not
    // the count of an earlier frame.
    view.dotsDrawn = 0;
    if (!view.shown || world.run.animals.empty()) return;
    if (view.stale) makeMap(view, world);

    // Between the Graphs window above and the Inspector below, clear of the
    // help in the bottom-left corner.
    ImGui::SetNextWindowPos(ImVec2(700, 305), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(500, 350), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.85f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoSavedSettings;
    // ImGui wants an End for every Begin, also when Begin returns false for a collapsed window.
    if (!ImGui::Begin("Genomes", &view.shown, flags)) {
        ImGui::End();
        return;
    }
    ImGui::Text("Generation %d: %d animals, %zu weights each", static_cast<int>(world.run.stats.generation),
                static_cast<int>(world.run.animals.size()), view.map.mean.size());
    ImGui::Text("First two principal components: %.1f %% and %.1f %% of the variance",
                100.0 * view.map.share[0], 100.0 * view.map.share[1]);
    ImGui::TextDisabled("Ring: survivor. White: chosen. Line: the centre, last %d generations",
                        static_cast<int>(view.trail.size()));

    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    const float margin = 14.0f;
    const ImVec2 min(start.x + margin, start.y + margin);
    const ImVec2 max(start.x + room.x - margin, start.y + room.y - margin);
    // Drawing through the draw list does not move the layout cursor, so the dummy item claims the
    // area the map will cover.
    ImGui::Dummy(room);
    // With no room left inside the margins the map is left out; past this point fitFrame gets a
    // positive width and height.
    if (!(max.x > min.x && max.y > min.y)) {
        ImGui::End();
        return;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const MapFrame frame = fitFrame(view, min, max);
    draw->AddRect(ImVec2(min.x - margin * 0.5f, min.y - margin * 0.5f),
                  ImVec2(max.x + margin * 0.5f, max.y + margin * 0.5f), IM_COL32(90, 90, 90, 255));
    // The axes through the current centre.
    const ImVec2 origin = frame.at({0.0, 0.0});
    const ImU32 axisColour = IM_COL32(110, 110, 110, 160);
    draw->AddLine(ImVec2(min.x, origin.y), ImVec2(max.x, origin.y), axisColour);
    draw->AddLine(ImVec2(origin.x, min.y), ImVec2(origin.x, max.y), axisColour);

    // The trail, fading toward the oldest generation.
    const std::size_t steps = view.trail.size();
    for (std::size_t i = 0; i < steps; ++i) {
        // Whole-number arithmetic: with 30 points the oldest gets 60 + 195 / 30 = 66 and the
        // newest 60 + 195 = 255.
        const int alpha = static_cast<int>(60 + 195 * (i + 1) / steps);
        const ImVec2 here = frame.at(view.trail[i]);
        if (i > 0) draw->AddLine(frame.at(view.trail[i - 1]), here, IM_COL32(255, 160, 60, alpha), 2.0f);
        draw->AddCircleFilled(here, 2.5f, IM_COL32(255, 160, 60, alpha), 8);
    }

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    int32_t hovered = -1;
    // A squared distance, which saves a square root per dot: a dot must be less than 7 pixels from
    // the mouse. Each hit tightens the limit, so the nearest dot wins, and the earlier one when
    // two are equally near.
    float hoveredDistance = 7.0f * 7.0f;
    const ImU32 yellow = IM_COL32(253, 249, 0, 255);
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    for (std::size_t i = 0; i < view.points.size() && i < world.run.animals.size(); ++i) {
        const Animal& animal = world.run.animals[i];
        const ImVec2 p = frame.at(view.points[i]);
        // Dead animals stay on the map, but faint.
        draw->AddCircleFilled(p, 4.0f, colourOf(animal, animal.alive ? 255 : 90), 12);
        if (animal.elite) draw->AddCircle(p, 7.0f, yellow, 16, 1.5f);
        if (static_cast<int32_t>(i) == chosenAnimal) {
            draw->AddCircle(p, 10.0f, white, 20, 2.0f);
            draw->AddLine(ImVec2(p.x - 14.0f, p.y), ImVec2(p.x - 10.0f, p.y), white, 2.0f);
            draw->AddLine(ImVec2(p.x + 10.0f, p.y), ImVec2(p.x + 14.0f, p.y), white, 2.0f);
        }
        ++view.dotsDrawn;
        const float dx = p.x - mouse.x;
        const float dy = p.y - mouse.y;
        if (dx * dx + dy * dy < hoveredDistance) {
            hoveredDistance = dx * dx + dy * dy;
            hovered = static_cast<int32_t>(i);
        }
    }
    // Tested after the loop, so at most one tooltip opens, and none when another window lies over
    // this one at the mouse.
    if (hovered >= 0 && ImGui::IsWindowHovered()) {
        const Animal& animal = world.run.animals[static_cast<std::size_t>(hovered)];
        ImGui::BeginTooltip();
        ImGui::Text("Animal %d", static_cast<int>(hovered));
        ImGui::Text("Fitness %.2f, %s%s", static_cast<double>(animal.fitness), animal.alive ? "alive" : "dead",
                    animal.elite ? ", survivor" : "");
        ImGui::EndTooltip();
    }
    ImGui::End();
}
