#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "evolution/genome_map.h"
#include "world/world.h"

struct DashboardFrame;
struct World;

// What the Genomes window shows, worked out once per generation end (and
// after a reset or a file action), never per frame and never inside the
// step: the current generation's map, each animal's place on it, and where
// the population's centre stood over the last generations.
struct GenomeView {
    static constexpr std::size_t trailLength = 30;  // generations the trail reaches back
    static_assert(trailLength <= FrameSteps::endsWithWeights, "a frame's ends keep the weights of fewer generations");

    bool shown = false;  // M
    // The map's generation (stats.generation when made); -1 before the first.
    int32_t generation = -1;
    bool stale = true;  // to be made again before it is drawn
    GenomeMap map;
    std::vector<std::array<double, 2>> points;  // animal i on the map's two axes
    // The mean weights of the latest generations, oldest first (those that
    // ended, as they were before breeding); the trail is them on this map,
    // with the current generation's centre last.
    std::deque<std::vector<double>> centres;
    std::vector<std::array<double, 2>> trail;
    // Each animal's first and last weight when the map was last checked: the
    // weights change only at a generation end, a reset, an import or a run
    // or experiment loaded, and this notices the last three without a scan
    // of every weight.
    std::vector<float> fingerprint;
    int32_t dotsDrawn = 0;  // animals drawn in the latest frame, for the tests
};

// Follows the frame's generation ends and reset (M toggles the window): keeps
// the centres of the ended generations, and marks the map stale when the
// generation, the population or its shape changed, after a reset or a file
// action (an import). Weights that changed without a generation end (a reset,
// an import, another run) also start the trail again.
void followGenomes(GenomeView& view, const World& world, const DashboardFrame& frame);

// The "Genomes" window while shown: every animal a dot in its colour on the
// first two principal components of the current generation's weights, the
// survivors (elites) ringed in yellow, the chosen animal marked in white, the
// centre's trail over the last generations, and the animal under the mouse
// named. Makes the map first when it is stale.
void drawGenomesWindow(GenomeView& view, const World& world, int32_t chosenAnimal);
