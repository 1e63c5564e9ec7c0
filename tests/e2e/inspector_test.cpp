// Choosing an animal, the inspector of its brain, and the fitness spread and
// diversity the dashboard keeps per generation; and that none of it changes
// the run.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "../test_support.h"
#include "headless_frame.h"

#include "actions/file_actions.h"
#include "app/window_frame.h"
#include "dashboard/animal_choice.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_state.h"
#include "dashboard/generation_spread.h"
#include "dashboard/inspector.h"
#include "network/network.h"
#include "world/world.h"

namespace {

// Sets only the position and whether the animal lives, and leaves every other field at its
// default, so the choosing tests below depend on nothing but those two.
Animal animalAt(float x, float y, bool alive = true) {
    Animal animal;
    animal.position = {x, y};
    animal.alive = alive;
    return animal;
}

// Animals 0 to 4: at (100, 100), (110, 100), dead at (200, 200), (300, 300),
// dead at (400, 400).
std::vector<Animal> fiveAnimals() {
    // The place in this list is the index the tests expect. Dead animal 2 sits between living ones
    // and dead animal 4 sits last, so stepping on has to skip one and wrap past the other.
    return {animalAt(100, 100), animalAt(110, 100), animalAt(200, 200, false), animalAt(300, 300),
            animalAt(400, 400, false)};
}

TEST(AnimalChoice, NearestLivingAnimalWithinTheRadius) {
    const std::vector<Animal> animals = fiveAnimals();
    // The mouse is in drawn coordinates and the animals in world coordinates, with the scale
    // between them: at 0.5 the animal at (300, 300) is hit at (150, 150). The two radius rows
    // place the limit between 11.9 and 12.1 at scale 1. At (106, 103) the distances are about 6.7
    // to animal 0 and 5 to animal 1; at (105, 100) both are 5 and the lower index wins.
    const struct {
        const char* name;
        Vector2 mouse;
        float scale;
        int32_t chosen;
    } cases[] = {
        {"on an animal", {100, 100}, 1.0f, 0},
        {"nearer the second of two", {106, 103}, 1.0f, 1},
        {"halfway: the first", {105, 100}, 1.0f, 0},
        {"just inside the radius", {300, 311.9f}, 1.0f, 3},
        {"just outside the radius", {300, 312.1f}, 1.0f, noAnimal},
        {"on a dead animal: empty ground", {200, 200}, 1.0f, noAnimal},
        {"empty ground", {700, 700}, 1.0f, noAnimal},
        {"a world drawn at half scale", {150, 150}, 0.5f, 3},
        {"at half scale, where the unscaled animal lies", {300, 300}, 0.5f, noAnimal},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestAnimal(animals, c.mouse, c.scale), c.chosen) << c.name;
}

TEST(AnimalChoice, TabStepsToTheNextLivingAnimalAndWraps) {
    const std::vector<Animal> animals = fiveAnimals();
    // The starting index need not be a living animal, or an animal at all: dead 2 goes on to 3,
    // dead 4 wraps to 0, and both noAnimal and 99, past the end of the list, give the first living
    // one.
    const struct {
        int32_t from, to;
    } cases[] = {{noAnimal, 0}, {0, 1}, {1, 3}, {2, 3}, {3, 0}, {4, 0}, {99, 0}};
    for (const auto& c : cases) EXPECT_EQ(nextLivingAnimal(animals, c.from), c.to) << "from " << c.from;

    std::vector<Animal> oneAlive = {animalAt(0, 0, false), animalAt(5, 5), animalAt(9, 9, false)};
    EXPECT_EQ(nextLivingAnimal(oneAlive, 1), 1) << "the only one alive stays chosen";
    oneAlive[1].alive = false;
    EXPECT_EQ(nextLivingAnimal(oneAlive, 1), noAnimal) << "none alive";
}

// The default mouse position lies far from every animal in these tests, so a frame that names no
// position can't pick one by accident.
DashboardFrame frameWith(std::initializer_list<Key> pressed, Vector2 mouse = {-1000, -1000}, bool clicked = false) {
    FrameInput input;
    for (Key key : pressed) input.press(key);
    DashboardFrame frame;
    frame.commands = frameCommands(input);
    frame.mouse = mouse;
    frame.mouseClicked = clicked;
    return frame;
}

TEST(AnimalChoice, ClicksTabAndI) {
    const std::vector<Animal> animals = fiveAnimals();
    DashboardState state;
    // The rows share one state and run in order, so each expectation builds on the rows before it.
    // Tab gives 0 in the fourth row because animal 3 was still chosen and 4 is dead. A row moved
    // or removed changes what the later ones should expect.
    const struct {
        const char* name;
        DashboardFrame frame;
        bool mouseOnUi;
        int32_t chosen;
        bool inspector;
    } steps[] = {
        {"a click on an animal chooses it", frameWith({}, {299, 301}, true), false, 3, false},
        {"the mouse moving without a click keeps it", frameWith({}, {100, 100}), false, 3, false},
        {"a click on a dashboard window leaves it", frameWith({}, {100, 100}, true), true, 3, false},
        {"Tab: the next living one, wrapping", frameWith({Key::Tab}), false, 0, false},
        {"I shows the inspector", frameWith({Key::I}), false, 0, true},
        {"a click on empty ground clears the choice", frameWith({}, {700, 700}, true), false, noAnimal, true},
        {"I hides it", frameWith({Key::I}), false, noAnimal, false},
        {"Tab with nothing chosen: the first living one", frameWith({Key::Tab}), false, 0, false},
    };
    for (const auto& s : steps) {
        updateChoice(state, animals, s.frame, s.mouseOnUi);
        EXPECT_EQ(state.chosenAnimal, s.chosen) << s.name;
        EXPECT_EQ(state.inspectorShown, s.inspector) << s.name;
    }
}

TEST(GenerationSpread, PercentilesOfTheSortedFitness) {
    const std::vector<float> eleven = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<float> four = {-4, 0, 2, 10};
    // A quantile lies at place q * (n - 1) of the sorted values, interpolated linearly between
    // neighbours. For the four values, q = 0.1 gives place 0.3, so -4 + 0.3 * 4 = -2.8, and q =
    // 0.9 gives place 2.7, so 2 + 0.7 * 8 = 7.6.
    const struct {
        const std::vector<float>* sorted;
        float q, value;
    } cases[] = {
        {&eleven, 0.1f, 1.0f}, {&eleven, 0.5f, 5.0f}, {&eleven, 0.9f, 9.0f}, {&eleven, 0.0f, 0.0f},
        {&eleven, 1.0f, 10.0f}, {&four, 0.5f, 1.0f},  {&four, 0.1f, -2.8f},  {&four, 0.9f, 7.6f},
    };
    for (const auto& c : cases) EXPECT_NEAR(quantileOf(*c.sorted, c.q), c.value, 1e-5f) << c.q;
    // With one value every q falls on place 0, where there is no upper neighbour to interpolate
    // with.
    EXPECT_EQ(quantileOf({7.5f}, 0.9f), 7.5f);
}

TEST(GenerationSpread, FollowsTheGenerationEndsAndStartsAgainOnAReset) {
    RunStats stats;
    GenerationEnd end;
    std::vector<GenerationSpread> spreads;
    int32_t spacing = 1;
    // The spreads and the spacing are carried from call to call by the caller. Each call gets the
    // history with this frame's records already added, and the ends of this frame alone.
    followGenerationEnds(spreads, spacing, stats, {}, false);
    EXPECT_TRUE(spreads.empty()) << "no generation ended yet";

    end.fitness = {1, 2, 3};
    end.diversity = 4.5f;
    stats.history.push_back({1, 2.0f, 3.0f});
    followGenerationEnds(spreads, spacing, stats, {end}, false);
    followGenerationEnds(spreads, spacing, stats, {}, false);  // a frame without a new end
    ASSERT_EQ(spreads.size(), 1u);
    EXPECT_EQ(spreads[0].generation, 1.0f);
    EXPECT_EQ(spreads[0].median, 2.0f);
    EXPECT_EQ(spreads[0].diversity, 4.5f);

    // A fast frame that ended generations 2 to 4: each in its place.
    std::vector<GenerationEnd> ends(3);
    for (int32_t g = 2; g <= 4; ++g) {
        stats.history.push_back({g, 20.0f, 30.0f});
        // The ends come oldest first and match the last records of the history: three ends against
        // four records belong to generations 2, 3 and 4. The fitness differs per generation, with
        // medians 40, 60 and 80, while each record holds 20, so a misplaced end or a median taken
        // from the record would show.
        ends[g - 2].fitness = {10.0f * g, 20.0f * g, 30.0f * g};
    }
    followGenerationEnds(spreads, spacing, stats, ends, false);
    ASSERT_EQ(spreads.size(), 4u);
    for (int32_t g = 2; g <= 4; ++g) {
        EXPECT_EQ(spreads[g - 1].generation, static_cast<float>(g));
        EXPECT_EQ(spreads[g - 1].median, 20.0f * g);
    }

    // A reset that ended a first generation again in the same frame.
    stats.history = {{1, 5.0f, 6.0f}};
    followGenerationEnds(spreads, spacing, stats, {end}, true);
    ASSERT_EQ(spreads.size(), 1u);
    EXPECT_EQ(spreads[0].generation, 1.0f);
    // A history that went back without a reset (a run loaded) starts again.
    spreads.push_back(spreads[0]);
    // Two spreads are left over, one of them at a generation the emptied history doesn't reach.
    // The reset flag is false in the next call, so the history alone has to tell that the old
    // spreads no longer belong to it.
    spreads.back().generation = 9.0f;
    stats.history.clear();
    followGenerationEnds(spreads, spacing, stats, {}, false);
    EXPECT_TRUE(spreads.empty());
}

// A long run keeps no more spreads than the limit, evenly spread over the
// whole run from its first generation, the spacing doubling at each
// thinning; a reset starts at every generation again.
TEST(GenerationSpread, ALongRunIsThinnedEvenly) {
    RunStats stats;
    GenerationEnd end;
    end.fitness = {1, 2, 3};
    std::vector<GenerationSpread> spreads;
    int32_t spacing = 1;
    const std::size_t limit = 8;
    for (int32_t g = 1; g <= 100; ++g) {
        stats.history.push_back({g, 0.0f, 0.0f});
        // Every other frame ends two generations.
        const std::size_t count = g % 2 == 0 && g < 100 ? 2 : 1;
        // The loop variable itself moves on here, so the frames end generation 1, then 2 and 3, 4
        // and 5, up to 98 and 99, and last 100 alone. The g < 100 above keeps the run from going
        // on to 101. Pairs matter because a generation to be kept may be either one of a frame's
        // two.
        if (count == 2) stats.history.push_back({++g, 0.0f, 0.0f});
        followGenerationEnds(spreads, spacing, stats, std::vector<GenerationEnd>(count, end), false, limit);
        ASSERT_LE(spreads.size(), limit) << "generation " << g;
        ASSERT_EQ(spreads.front().generation, 1.0f);
        // The rule checked after every call, and so also right after a thinning: the kept
        // generations are 1, 1 + spacing, 1 + 2 * spacing and so on, without a gap.
        for (std::size_t k = 1; k < spreads.size(); ++k)
            ASSERT_EQ(spreads[k].generation - spreads[k - 1].generation, static_cast<float>(spacing))
                    << "generation " << g << ", spread " << k;
    }
    // Eight spreads for every generation up to 8, then 16 generations apart.
    EXPECT_EQ(spacing, 16);
    // At spacing 16 the kept generations are 1, 17, 33, 49, 65, 81 and 97, which makes seven; the
    // next would be 113, past the end of the run.
    EXPECT_EQ(spreads.back().generation, 97.0f);
    EXPECT_EQ(spreads.size(), 7u);

    stats.history = {{1, 0.0f, 0.0f}};
    // The spacing has grown to 16 by now. Had the reset left it there, generation 2 would be
    // passed over and the count below would be 1.
    followGenerationEnds(spreads, spacing, stats, {end}, true, limit);
    stats.history.push_back({2, 0.0f, 0.0f});
    followGenerationEnds(spreads, spacing, stats, {end}, false, limit);
    EXPECT_EQ(spacing, 1);
    EXPECT_EQ(spreads.size(), 2u);
}

TEST(GenerationSpread, DiversityOfTheWeights) {
    const std::vector<int32_t> layers = classicLayers();
    const std::size_t n = classicConnections();
    const std::vector<float> zeros(n, 0.0f);
    const std::vector<float> ones(n, 1.0f);
    Rng rng(3);
    const Network random = randomNetwork(rng, layers);

    std::vector<Animal> animals(5);
    for (Animal& animal : animals) animal.network = random;
    // Exactly 0 is asked for, not nearly 0: averaging five equal networks may not leave a rounding
    // remainder in the distances.
    EXPECT_EQ(weightDiversity(animals), 0.0f) << "identical networks";
    EXPECT_EQ(weightDiversity({}), 0.0f) << "no animals";

    // Two networks, all weights 0 and all 1: each lies 0.5 sqrt(n) from the
    // centroid, whose weights are all 0.5.
    std::vector<Animal> two(2);
    two[0].network = networkWithWeights(Color{}, zeros, layers);
    two[1].network = networkWithWeights(Color{}, ones, layers);
    EXPECT_FLOAT_EQ(weightDiversity(two), 0.5f * std::sqrt(static_cast<float>(n)));

    // The world records it at every generation end, before breeding.
    World world = makeWorld(5);
    // One request in fast mode has to carry the world past a generation end. The assertion on the
    // history stops the test if it doesn't, since lastEnd would then have nothing to show.
    FrameRequest fast;
    fast.toggleFastMode = true;
    stepWorld(world, fast, nullptr);
    ASSERT_GE(world.run.stats.history.size(), 1u);
    EXPECT_GT(world.lastEnd.diversity, 0.0f) << "random networks differ";
}

// The inspector evaluates a copy of the animal's network on the animal's
// inputs: its outputs are the animal's, bit for bit, for every shape, and
// every neuron holds a value of tanh.
TEST_F(HeadlessFrame, InspectorEvaluatesACopyOnTheAnimalsInputs) {
    for (const std::vector<int32_t>& hidden : hiddenShapesToTest()) {
        Rules rules = defaultRules();
        rules.network.hidden = hidden;
        World world = makeWorld(rules, 11);
        // A few steps first, so that the network has been evaluated by the world itself and its
        // outputs are there to compare with.
        for (int i = 0; i < 3; ++i) stepWorld(world, FrameRequest{}, nullptr);
        DashboardState state;
        state.chosenAnimal = 7;
        evaluateInspected(state, world);
        const Network& own = world.run.animals[7].network;
        // The hidden layers plus the input and the output layer. The range check below starts at
        // layer 1, because the inputs are not results of tanh; a NaN fails it too, as both
        // comparisons are then false.
        ASSERT_EQ(state.inspected.layers.size(), hidden.size() + 2);
        for (std::size_t o = 0; o < own.outputs.size(); ++o)
            EXPECT_TRUE(sameBits(state.inspected.outputs[o], own.outputs[o])) << hidden.size() << " " << o;
        for (std::size_t l = 1; l < state.inspected.layers.size(); ++l)
            for (const Neuron& neuron : state.inspected.layers[l].neurons)
                EXPECT_TRUE(neuron.value >= -1.0f && neuron.value <= 1.0f) << l;

        // Every edge of a small network is drawn but those of weight 0; a
        // large one shows its larger weights only, but some.
        ImGui::Begin("Inspector test");
        const int edges = drawNetwork(state.inspected, ImVec2(100, 100), ImVec2(400, 500));
        ImGui::End();
        // The expected count comes from the animal's own weights while the edges are drawn from
        // the inspected copy, so a copy that lost or changed weights to 0 would show here as well.
        const auto nonZero = std::count_if(own.packedWeights.begin(), own.packedWeights.end(),
                                           [](float w) { return w != 0.0f; });
        if (own.connections.size() <= 8192)
            EXPECT_EQ(edges, static_cast<int>(nonZero)) << hidden.size();
        else
            EXPECT_GT(edges, 0);
    }
}

// The cached edges are the very drawing of the edges, moved into place, and
// are drawn afresh only when a weight, the shape or the size changes.
TEST_F(HeadlessFrame, InspectorEdgesAreDrawnOncePerNetwork) {
    World world = makeWorld(defaultRules(), 11);
    Network network = world.run.animals[3].network;
    ImGui::Begin("Inspector test");
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Runs a drawing and returns the positions of the vertices it appended, found by the buffer's
    // size before and after. It sees only what goes into this window's draw list, so the drawings
    // have to stay between Begin and End.
    const auto drawnBy = [draw](auto&& drawing) {
        const int before = draw->VtxBuffer.Size;
        const int firstIndex = draw->IdxBuffer.Size;
        drawing();
        std::vector<ImVec2> positions;
        for (int i = before; i < draw->VtxBuffer.Size; ++i) positions.push_back(draw->VtxBuffer[i].pos);
        EXPECT_EQ(draw->IdxBuffer.Size - firstIndex > 0, !positions.empty());
        return positions;
    };
    const ImVec2 min(700, 900);
    const ImVec2 max(1100, 1180);
    int freshEdges = 0;
    const std::vector<ImVec2> fresh = drawnBy([&] { freshEdges = drawNetworkEdges(draw, network, min, max); });
    NetworkEdgesCache cache;
    const PictureBaker noWindow;
    int edges = 0;
    // drawCachedNetwork draws the nodes after the edges: the edges come first.
    const std::vector<ImVec2> cached = drawnBy([&] { edges = drawCachedNetwork(cache, network, min, max, noWindow); });
    // Fatal on purpose: the loop below indexes the cached vertices by the fresh ones' count and
    // would read past the end if there were fewer.
    ASSERT_GE(cached.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        // Not bit for bit: moving cached edges into place adds an offset and rounds again, and
        // neighbouring floats near 1000 are already about 0.0001 apart.
        EXPECT_NEAR(cached[i].x, fresh[i].x, 1e-3f) << i;
        EXPECT_NEAR(cached[i].y, fresh[i].y, 1e-3f) << i;
    }
    EXPECT_EQ(edges, freshEdges);
    EXPECT_GT(edges, 1000);
    EXPECT_EQ(cache.redraws, 1);

    for (int i = 0; i < 5; ++i) drawCachedNetwork(cache, network, min, max, noWindow);
    EXPECT_EQ(cache.redraws, 1) << "the same network: no new drawing";
    // Both corners move by 50, so the size stays 400 by 280 and only the place differs.
    drawCachedNetwork(cache, network, ImVec2(min.x + 50, min.y), ImVec2(max.x + 50, max.y), noWindow);
    EXPECT_EQ(cache.redraws, 1) << "moved, not resized";
    // Only the sign changes, so a cache that compared magnitudes, or just the number of
    // connections, would miss it. Going back to the first place in the next call costs no redraw
    // of its own, so the weight alone accounts for the second.
    network.connections[5].weight = -network.connections[5].weight;
    drawCachedNetwork(cache, network, min, max, noWindow);
    EXPECT_EQ(cache.redraws, 2) << "a weight changed";
    drawCachedNetwork(cache, network, min, ImVec2(max.x, max.y - 10), noWindow);
    EXPECT_EQ(cache.redraws, 3) << "resized";
    // Keeps the reduced size of the call before, so that the other network is the only reason left
    // for a redraw.
    drawCachedNetwork(cache, world.run.animals[4].network, min, ImVec2(max.x, max.y - 10), noWindow);
    EXPECT_EQ(cache.redraws, 4) << "another animal's network";
    ImGui::End();
}

TEST(Inspector, ActivationColoursDiverge) {
    // Values beyond -1 are held to the end colour, and NaN takes the neutral grey of 0. Between
    // them the channels are interpolated and rounded: 0.5 lies halfway from grey to red, so (221 +
    // 180) / 2 = 200.5 becomes 201, 112.5 becomes 113 and 129.5 becomes 130.
    const struct {
        float value;
        ImU32 color;
    } cases[] = {{-1.0f, IM_COL32(59, 76, 192, 255)},  {-5.0f, IM_COL32(59, 76, 192, 255)},
                 {0.0f, IM_COL32(221, 221, 221, 255)}, {1.0f, IM_COL32(180, 4, 38, 255)},
                 {NAN, IM_COL32(221, 221, 221, 255)},  {0.5f, IM_COL32(201, 113, 130, 255)}};
    for (const auto& c : cases) EXPECT_EQ(activationColor(c.value), c.color) << c.value;
}

// A world whose animal is chosen and inspected every frame, through steps,
// Tab, fast mode, pause and single steps, a generation's end and a reset,
// runs exactly as one nobody looks at.
TEST_F(HeadlessFrame, ChoosingAndInspectingChangeNothing) {
    // The same seed gives two equal worlds. Both get the same resets and requests below, but only
    // this one is handed to the dashboard, so a difference at the end can come only from being
    // watched.
    World watched = makeWorld(21);
    World alone = makeWorld(21);
    FileActionState files;
    DashboardState state;
    state.chosenAnimal = 4;
    state.inspectorShown = true;
    const std::initializer_list<Key> frames[] = {{}, {}, {Key::Tab}, {Key::Space}, {},      {Key::Space},
                                                 {Key::P}, {}, {Key::N}, {Key::Tab, Key::N}, {Key::P}, {Key::Space},
                                                 {Key::F}, {Key::Space}, {}, {Key::Space}, {}, {}};
    int frameIndex = 0;
    for (const std::initializer_list<Key>& keys : frames) {
        FrameInput input;
        // The choice may have been cleared, and a negative index cast to size_t would become a
        // huge one; the maximum falls back to animal 0.
        for (Key key : keys) input.press(key);
        // A click on the chosen animal every other frame.
        const Animal& chosen = watched.run.animals[static_cast<std::size_t>(std::max(state.chosenAnimal, 0))];
        // The position is taken before the step, so by the time the dashboard handles the click
        // the animal may have moved on. The click may then choose another animal or none, which
        // the test allows.
        input.mouse = chosen.position;
        input.mouseClicked = frameIndex++ % 2 == 0;
        const FrameCommands commands = frameCommands(input);
        // A reset is carried out here, before the step and on both worlds, as the step request is
        // built separately from the commands.
        if (commands.has(Command::Reset)) {
            resetWorld(watched);
            resetWorld(alone);
        }
        const FrameRequest request = stepRequest(commands, input.frameTime);
        const FrameSteps steps = stepWorld(watched, request, nullptr);
        EXPECT_EQ(stepWorld(alone, request, nullptr).steps, steps.steps);
        // The view has scale 1 and no offset, so the animal's world position serves directly as
        // the mouse position. The ends are passed by pointer into steps, which has to live until
        // the call returns.
        drawDashboard(state, watched, files,
                      DashboardFrame{watched.run.seed, steps.steps, commands, input.mouse, input.mouseClicked, WorldView{1.0f, {0.0f, 0.0f}},
                                     &steps.ends});
        // Ends this ImGui frame and opens the next. The fixture opened the first one and renders
        // the last, so each round has to leave a frame open.
        ImGui::Render();
        ImGui::NewFrame();
        EXPECT_TRUE(state.inspectorShown);
        EXPECT_NE(state.inspected.layers.size(), 0u);
    }
    // Makes sure that the run really went past a generation end and that the dashboard recorded
    // spreads; without that, equal worlds would say little about those paths.
    EXPECT_GE(watched.run.stats.generation, 1);
    EXPECT_FALSE(state.generationSpreads.empty());
    expectSameWorld(watched, alone);
}

}  // namespace
