#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <imgui.h>

struct DashboardState;
struct Network;
struct World;

// The animal the inspector shows: the chosen one, else the generation's best.
int32_t inspectedAnimal(const DashboardState& state, const World& world);

// Copies the inspected animal's network into state.inspected and evaluates
// the copy on the animal's current inputs (its layer 0), with the reference
// evaluation, so that every neuron holds a value to show. The step's fast
// pass keeps hidden values elsewhere; the animal's network is only read.
void evaluateInspected(DashboardState& state, const World& world);

// The colour of a neuron's value on a diverging scale: blue at -1, light
// grey at 0, red at 1 (clamped).
ImU32 activationColor(float value);

// The "Inspector" window, while shown (I): the animal's energy, fitness,
// whether it is alive and whether it survived the last breeding, its
// position; then its network as columns of nodes, inputs on the left, for
// any shape. Nodes are coloured by value (activationColor), edges by the
// weight's sign (red positive, blue negative) with width and opacity growing
// with its size, so small weights fade. Inputs are labelled with their
// meaning, outputs F, B, R, L with their values. Live while the world runs.
void drawInspector(DashboardState& state, const World& world);

// The network drawing alone, in the rectangle from `min` to `max` of the
// current window's draw list. Returns the number of edges drawn.
int drawNetwork(const Network& network, ImVec2 min, ImVec2 max);

// The edges alone onto `draw`, in the same place: what drawNetwork draws
// under the nodes. Returns the number drawn.
int drawNetworkEdges(ImDrawList* draw, const Network& network, ImVec2 min, ImVec2 max);

// How the window turns a drawing into a picture of its own (see
// bakeDrawList): `bake` renders a list of the given size and returns its
// texture, or null; `blend` is the draw callback that shows such a picture.
// Empty without a window: the drawing is then copied every frame.
struct PictureBaker {
    std::function<void*(ImDrawList& list, int width, int height)> bake;
    ImDrawCallback blend = nullptr;
};

// The edges of the inspected network as last drawn: they depend only on the
// network's shape and weights and the drawing's size, which change at a
// generation's end, an import or another choice, not from frame to frame.
struct NetworkEdgesCache {
    std::shared_ptr<ImDrawList> list;  // the edges at the origin (padded), in their own list
    std::vector<float> weights;        // the connections' weights they were drawn for
    std::vector<std::size_t> layerSizes;
    ImVec2 size = ImVec2(0.0f, 0.0f);
    void* picture = nullptr;  // the baked edges, or null
    int drawn = 0;            // edges in the drawing
    int64_t redraws = 0;      // how often they were drawn afresh
};

// drawNetwork with the edges from `cache`, drawn afresh only when the
// network's shape or weights or the size changed (and baked into a picture
// by `baker` when it can); the nodes and labels, which show the values, are
// drawn every time. Returns the number of edges in the drawing.
int drawCachedNetwork(NetworkEdgesCache& cache, const Network& network, ImVec2 min, ImVec2 max,
                      const PictureBaker& baker);
