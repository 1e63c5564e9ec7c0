/*
 * Shows one animal's state and draws its network with the activations its sensed inputs produce.
 * drawInspector picks the animal, evaluates a copy of its network and draws that copy, edges first
 * and then nodes and labels over them. The edges depend only on shape, weights and size, so a
 * NetworkEdgesCache keeps them as vertices and, where a baker is available, as a picture; nodes
 * and labels are drawn afresh each time. The world is only read: the copy and the cache live in
 * the dashboard state.
 */
#include "dashboard/inspector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dashboard/dashboard_state.h"
#include "dashboard/dashboard_window.h"
#include "network/feed_forward.h"
#include "world/world.h"

namespace {

ImU32 mix(const int a[3], const int b[3], float t, int alpha = 255) {
    const auto channel = [&](int i) { return static_cast<int>(std::lround(a[i] + (b[i] - a[i]) * t)); };
    return IM_COL32(channel(0), channel(1), channel(2), alpha);
}

// Blue, light grey and red. activationColor blends from the grey toward one of the others, while
// edges take blue or red outright and vary in opacity.
const int negative[3] = {59, 76, 192};
const int neutral[3] = {221, 221, 221};
const int positive[3] = {180, 4, 38};

// What each input means, as the sensing writes it.
const char* const inputMeanings[3] = {
    "0: nearness of the pellet (logistic of its distance)",
    "1: cosine of the angle to the pellet",
    "2: right - left (positive: food to the right)",
};
// Outputs 0 to 3.
const char* const outputNames[4] = {"F", "B", "R", "L"};

// Where node `index` of a column of `count` lies between `top` and `bottom`.
float nodeY(int index, int count, float top, float bottom) {
    // Each node sits in the middle of an equal slot: four nodes between 0 and 100 lie at 12.5,
    // 37.5, 62.5 and 87.5, and a single one at 50. Edges and nodes both use this, so lines end at
    // node centres.
    return top + (static_cast<float>(index) + 0.5f) * (bottom - top) / static_cast<float>(count);
}

}  // namespace

// The range check matters because a choice may be left over from a larger population; such an
// index gives way to the best animal, as having no choice does.
int32_t inspectedAnimal(const DashboardState& state, const World& world) {
    if (state.chosenAnimal >= 0 && static_cast<std::size_t>(state.chosenAnimal) < world.run.animals.size())
        return state.chosenAnimal;
    return static_cast<int32_t>(world.run.stats.bestAnimal);
}

// The forward pass runs on a copy, so the world's own network is left alone while drawNetworkNodes
// gets node values and outputs to show. The population must not be empty, which drawInspector
// checks first.
void evaluateInspected(DashboardState& state, const World& world) {
    const Animal& animal = world.run.animals[static_cast<std::size_t>(inspectedAnimal(state, world))];
    state.inspected = animal.network;  // reuses the copy's storage while the shape stays
    std::vector<Neuron>& inputs = state.inspected.layers[0].neurons;
    const std::vector<Neuron>& sensed = animal.network.layers[0].neurons;
    for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i].value = sensed[i].value;
    feedForwardReference(state.inspected);
}

ImU32 activationColor(float value) {
    // NaN is replaced before the clamp, which would let it through to a rounding without a defined
    // result; it shows as neutral grey. Values beyond -1 and 1 take the full blue or red, and -0.5
    // lies halfway between grey and blue.
    const float v = std::clamp(std::isnan(value) ? 0.0f : value, -1.0f, 1.0f);
    return v < 0.0f ? mix(neutral, negative, -v) : mix(neutral, positive, v);
}

int drawNetworkEdges(ImDrawList* draw, const Network& network, ImVec2 min, ImVec2 max) {
    const std::size_t columns = network.layers.size();
    // A single layer has no edges, and the gap below would divide by zero.
    if (columns < 2) return 0;
    const float columnGap = (max.x - min.x) / static_cast<float>(columns - 1);
    const auto columnX = [&](std::size_t layer) { return min.x + columnGap * static_cast<float>(layer); };

    float largest = 0.0f;
    for (float w : network.packedWeights) largest = std::max(largest, std::fabs(w));
    // When all weights are zero the divisor becomes 1, so every size is 0 and no edge passes the
    // test below.
    if (largest <= 0.0f) largest = 1.0f;
    // Past a few thousand edges the picture is a blur and the drawing slow:
    // show only the larger weights of such networks.
    const float shownFrom = network.connections.size() > 8192 ? 0.5f : 0.0f;

    int drawn = 0;
    for (const Connection& c : network.connections) {
        const float size = std::fabs(c.weight) / largest;
        // The comparison includes equality, so zero weights are left out even of small networks.
        // Above 8192 connections only weights larger than half the largest one remain.
        if (size <= shownFrom) continue;
        // Opacity grows with the square of the size, so that small weights
        // fade into the background and the large ones stand out.
        const int alpha = static_cast<int>(std::lround(12.0f + 220.0f * size * size));
        const auto fromCount = static_cast<int>(network.layers[static_cast<std::size_t>(c.fromLayer)].neurons.size());
        const auto toCount = static_cast<int>(network.layers[static_cast<std::size_t>(c.toLayer)].neurons.size());
        const ImVec2 from(columnX(static_cast<std::size_t>(c.fromLayer)), nodeY(c.fromIndex, fromCount, min.y, max.y));
        const ImVec2 to(columnX(static_cast<std::size_t>(c.toLayer)), nodeY(c.toIndex, toCount, min.y, max.y));
        const int* color = c.weight < 0.0f ? negative : positive;
        // Width grows linearly with the size and opacity with its square: size 0.5 gives alpha 67
        // and 1.5 pixels, size 1 gives 232 and 2.5 pixels.
        draw->AddLine(from, to, IM_COL32(color[0], color[1], color[2], alpha), 0.5f + 2.0f * size);
        ++drawn;
    }
    return drawn;
}

namespace {

// The nodes over the edges, coloured by their values, and the labels beside
// the outer columns: each input's number and value, each output's letter
// and value.
void drawNetworkNodes(ImDrawList* draw, const Network& network, ImVec2 min, ImVec2 max) {
    const std::size_t columns = network.layers.size();
    if (columns < 2) return;
    const float columnGap = (max.x - min.x) / static_cast<float>(columns - 1);
    const auto columnX = [&](std::size_t layer) { return min.x + columnGap * static_cast<float>(layer); };
    for (std::size_t layer = 0; layer < columns; ++layer) {
        const std::vector<Neuron>& neurons = network.layers[layer].neurons;
        const auto count = static_cast<int>(neurons.size());
        const float spacing = (max.y - min.y) / static_cast<float>(count);
        // Two fifths of the spacing leaves a gap between neighbours: 10 pixels apart gives radius
        // 4. In a dense column the lower limit takes over, so nodes 2 pixels apart get 1.5 instead
        // of 0.8 and overlap.
        const float radius = std::clamp(spacing * 0.4f, 1.5f, 7.0f);
        for (int i = 0; i < count; ++i) {
            const ImVec2 centre(columnX(layer), nodeY(i, count, min.y, max.y));
            draw->AddCircleFilled(centre, radius, activationColor(neurons[static_cast<std::size_t>(i)].value), 12);
            // On smaller nodes the dark outline would cover much of the colour that carries the
            // value.
            if (radius >= 3.0f) draw->AddCircle(centre, radius, IM_COL32(20, 20, 20, 255), 12, 1.0f);
        }
    }

    char text[32];
    const ImU32 textColor = ImGui::GetColorU32(ImGuiCol_Text);
    const float lineHeight = ImGui::GetTextLineHeight();
    const std::vector<Neuron>& inputs = network.layers.front().neurons;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::snprintf(text, sizeof text, "%zu: %.2f", i, static_cast<double>(inputs[i].value));
        // The measured width is subtracted, so input labels end 10 pixels left of the column's
        // centre line however long their numbers are.
        const float width = ImGui::CalcTextSize(text).x;
        const float y = nodeY(static_cast<int>(i), static_cast<int>(inputs.size()), min.y, max.y);
        draw->AddText(ImVec2(min.x - 10.0f - width, y - lineHeight * 0.5f), textColor, text);
    }
    // outputNames holds four entries, so further outputs get no label. The height still uses the
    // full output count, which keeps each label beside its node.
    for (std::size_t o = 0; o < network.outputs.size() && o < 4; ++o) {
        const float value = network.outputs[o] + 0.0f;  // no "-0.00" for a negative zero
        std::snprintf(text, sizeof text, "%s %.2f", outputNames[o], static_cast<double>(value));
        const float y = nodeY(static_cast<int>(o), static_cast<int>(network.outputs.size()), min.y, max.y);
        draw->AddText(ImVec2(max.x + 10.0f, y - lineHeight * 0.5f), textColor, text);
    }
}

// The room around the edges in their cached drawing, for the lines' soft
// edges and ends.
constexpr float edgePad = 4.0f;

// Whether the cache was drawn for this network's shape and weights at this size.
bool edgesUpToDate(const NetworkEdgesCache& cache, const Network& network, ImVec2 size) {
    if (cache.list == nullptr || cache.size.x != size.x || cache.size.y != size.y) return false;
    // The counts are compared first because the loops below index the cached vectors by the
    // network's sizes.
    if (cache.layerSizes.size() != network.layers.size() || cache.weights.size() != network.connections.size())
        return false;
    for (std::size_t i = 0; i < network.layers.size(); ++i)
        if (cache.layerSizes[i] != network.layers[i].neurons.size()) return false;
    for (std::size_t i = 0; i < network.connections.size(); ++i) {
        const Connection& c = network.connections[i];
        // Compared as bits, so that a NaN weight does not redraw every frame.
        if (std::memcmp(&cache.weights[i], &c.weight, sizeof(float)) != 0) return false;
    }
    return true;
}

// Draws the edges into the cache's own list, at its origin, and bakes them
// into a picture when the window can.
void redrawEdges(NetworkEdgesCache& cache, const Network& network, ImVec2 size, const PictureBaker& baker) {
    // The list is created once and reset for each redraw, so its buffers can be reused.
    if (cache.list == nullptr) cache.list = std::make_shared<ImDrawList>(ImGui::GetDrawListSharedData());
    ImDrawList& list = *cache.list;
    list._ResetForNewFrame();
    // Rounded up because the baker takes whole pixels: a drawing 380.5 wide plus 4 on each side
    // becomes 389.
    const ImVec2 extent(std::ceil(size.x + 2.0f * edgePad), std::ceil(size.y + 2.0f * edgePad));
    list.PushClipRect(ImVec2(0.0f, 0.0f), extent);
    // The reset emptied the list's clip and texture stacks, so both are pushed again before
    // anything is drawn; lines take their texture coordinates from the font atlas.
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    // Drawn relative to the list's own corner and not to the screen, so the cache stays valid when
    // the same drawing is shown at another place.
    cache.drawn = drawNetworkEdges(&list, network, ImVec2(edgePad, edgePad),
                                   ImVec2(edgePad + size.x, edgePad + size.y));
    cache.size = size;
    cache.layerSizes.clear();
    for (const Layer& layer : network.layers) cache.layerSizes.push_back(layer.neurons.size());
    cache.weights.clear();
    for (const Connection& c : network.connections) cache.weights.push_back(c.weight);
    // Cleared first, so that without a baker showEdges falls back to the new vertices and not to a
    // picture of the old edges. The same fallback serves when the baker returns null.
    cache.picture = nullptr;
    if (baker.bake && baker.blend != nullptr)
        cache.picture = baker.bake(list, static_cast<int>(extent.x), static_cast<int>(extent.y));
    ++cache.redraws;
}

// The cached edges at `min`: the baked picture, or else the cached vertices
// copied in place.
void showEdges(const NetworkEdgesCache& cache, ImDrawList* draw, ImVec2 min, const PictureBaker& baker) {
    // Takes back the inset that redrawEdges added, so the edges meet the nodes, which are placed
    // from `min` directly.
    const ImVec2 corner(min.x - edgePad, min.y - edgePad);
    if (cache.picture != nullptr) {
        // Must be worked out as in redrawEdges, or the picture would be stretched and its lines
        // would miss the nodes.
        const ImVec2 extent(std::ceil(cache.size.x + 2.0f * edgePad), std::ceil(cache.size.y + 2.0f * edgePad));
        draw->AddCallback(baker.blend, nullptr);
        // The texture's first row is the picture's bottom one.
        draw->AddImage(cache.picture, corner, ImVec2(corner.x + extent.x, corner.y + extent.y), ImVec2(0.0f, 1.0f),
                       ImVec2(1.0f, 0.0f));
        // Restores ImGui's usual render state, so that the nodes and labels that follow are not
        // drawn with the picture's blending.
        draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        return;
    }
    const ImDrawList& list = *cache.list;
    const int vertices = list.VtxBuffer.Size;
    const int indices = list.IdxBuffer.Size;
    if (vertices == 0 || indices == 0) return;
    // The loops below must write exactly the reserved numbers of vertices and indices.
    draw->PrimReserve(indices, vertices);
    // Read after PrimReserve, which may begin a new index range and restart the count. The cached
    // indices count from 0, so with a base of 500 the cached index 3 becomes 503.
    const auto base = static_cast<ImDrawIdx>(draw->_VtxCurrentIdx);
    for (int i = 0; i < vertices; ++i) {
        const ImDrawVert& v = list.VtxBuffer[i];
        draw->PrimWriteVtx(ImVec2(v.pos.x + corner.x, v.pos.y + corner.y), v.uv, v.col);
    }
    for (int i = 0; i < indices; ++i) draw->PrimWriteIdx(static_cast<ImDrawIdx>(base + list.IdxBuffer[i]));
}

}  // namespace

// Draws everything directly, without a cache. The edges go first, so that the nodes cover the line
// ends.
int drawNetwork(const Network& network, ImVec2 min, ImVec2 max) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const int drawn = drawNetworkEdges(draw, network, min, max);
    drawNetworkNodes(draw, network, min, max);
    return drawn;
}

int drawCachedNetwork(NetworkEdgesCache& cache, const Network& network, ImVec2 min, ImVec2 max,
                      const PictureBaker& baker) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 size(max.x - min.x, max.y - min.y);
    // A cache without a list never counts as up to date, so redrawEdges has created the list
    // before it is dereferenced below.
    if (!edgesUpToDate(cache, network, size)) redrawEdges(cache, network, size, baker);
    // One 16-bit index range holds the copy; a larger drawing is drawn afresh.
    if (cache.picture == nullptr && cache.list->VtxBuffer.Size > 60000)
        drawNetworkEdges(draw, network, min, max);
    else
        showEdges(cache, draw, min, baker);
    drawNetworkNodes(draw, network, min, max);
    // The count from the last redraw also holds for edges drawn afresh or shown from the cache,
    // because network and size are the same.
    return cache.drawn;
}

void drawInspector(DashboardState& state, const World& world) {
    if (!state.inspectorShown || world.run.animals.empty()) return;
    const int32_t index = inspectedAnimal(state, world);
    // Must run before the drawing below, which shows `state.inspected` and not the animal's own
    // network. The early return above ensures there is an animal to evaluate.
    evaluateInspected(state, world);
    const Animal& animal = world.run.animals[static_cast<std::size_t>(index)];

    ImGui::SetNextWindowPos(ImVec2(700, 660), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(500, 540), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.85f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (!ImGui::Begin("Inspector", &state.inspectorShown, flags)) {
        ImGui::End();
        return;
    }
    ImGui::Text("Animal %d: %s", static_cast<int>(index),
                state.chosenAnimal == noAnimal ? "the generation's best (none chosen)" : "chosen");
    ImGui::Text("Energy %.2f   Fitness %.2f", static_cast<double>(animal.energy), static_cast<double>(animal.fitness));
    ImGui::Text("%s, %s", animal.alive ? "alive" : "dead",
                animal.elite ? "survivor of the last breeding (elite)" : "not a survivor");
    ImGui::Text("Position (%.1f, %.1f)", static_cast<double>(animal.position.x),
                static_cast<double>(animal.position.y));
    separatorText("Inputs");
    for (const char* meaning : inputMeanings) ImGui::TextUnformatted(meaning);
    separatorText("Network");

    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    // Room for the labels left of the inputs and right of the outputs.
    const ImVec2 min(start.x + 60.0f, start.y + 4.0f);
    const ImVec2 max(start.x + room.x - 60.0f, start.y + room.y - 4.0f);
    // In a very small area the label margins leave nothing between them, and the network is left
    // out rather than drawn with a negative size.
    if (max.x > min.x && max.y > min.y) drawCachedNetwork(state.inspectorEdges, state.inspected, min, max, state.baker);
    ImGui::Dummy(room);
    ImGui::End();
}
