// The side-by-side step held to the plain one: the forward pass over many
// networks at once, the lanes that keep their weights, the pellet search for
// many places at once, and whole update steps through meals, refills,
// deaths, generation ends and weights changed between steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "base/rng.h"
#include "evolution/breeding.h"
#include "fast/animal_lanes.h"
#include "fast/evaluation.h"
#include "fast/forward_block.h"
#include "fast/pellet_index.h"
#include "fast/sensing.h"
#include "network/feed_forward.h"
#include "sim/population.h"
#include "test_support.h"

namespace {

// Networks as built, and with weights of any size, with inputs from tiny to
// saturating.
std::vector<Network> mixedNetworks(std::size_t count, const std::vector<int32_t>& layerSizes = classicLayers()) {
    Rng rng(21);
    std::mt19937 random(4);
    const float scales[] = {1e-3f, 1.0f, 3.0f, 30.0f};
    std::vector<Network> networks;
    for (std::size_t n = 0; n < count; ++n) {
        Network network = randomNetwork(rng, layerSizes);
        if (n % 3 == 1) {
            std::uniform_real_distribution<float> anyWeight(-4.0f, 4.0f);
            for (std::size_t p = 0; p < network.connections.size(); ++p) network.setWeight(p, anyWeight(random));
        }
        std::uniform_real_distribution<float> input(-scales[n % 4], scales[n % 4]);
        for (Neuron& neuron : network.layers[0].neurons) neuron.value = input(random);
        networks.push_back(std::move(network));
    }
    return networks;
}

}  // namespace

// Every shape the experiments allow takes the side-by-side pass: the default
// one its own fixed-size pass, the others the general one.
class ForwardBlockShapes : public ::testing::TestWithParam<std::vector<int32_t>> {};

INSTANTIATE_TEST_SUITE_P(Shapes, ForwardBlockShapes, ::testing::ValuesIn(hiddenShapesToTest()));

TEST_P(ForwardBlockShapes, EveryEvaluatedLaneIsTheReferenceBitForBit) {
    const std::vector<int32_t>& hidden = GetParam();
    Rules rules = defaultRules();
    rules.network.hidden = hidden;
    const std::vector<int32_t> sizes = networkLayerSizes(rules);
    const std::vector<Network> networks = mixedNetworks(40, sizes);
    atEveryLevel([&](SimdLevel level) {
        for (int32_t lanes : {1, 3, 4, 6, 7, 8, 11, 12, 13, 16, 17, 23, 29, 32, 40}) {
            SCOPED_TRACE(lanes);
            NetworkBlock block;
            reserveLanes(block, lanes, level, hidden);
            for (int32_t l = 0; l < lanes; ++l) {
                loadLaneWeights(block, l, networks[l]);
                float inputs[inputCount];
                for (int32_t k = 0; k < inputCount; ++k) inputs[k] = networks[l].layers[0].neurons[k].value;
                setLaneInputs(block, l, inputs);
            }
            const int32_t evaluated = feedForwardBlock(block, 0, lanes, level);
            ASSERT_LE(evaluated, lanes);
            // Only a last vector less than three quarters full is left out.
            EXPECT_GT(evaluated, lanes - 12);
            if (lanes % 16 == 0) {
                EXPECT_EQ(evaluated, lanes);
            }
            for (int32_t l = 0; l < evaluated; ++l) {
                Network reference = networks[l];
                feedForwardReference(reference);
                Network result = networks[l];
                readLaneResults(block, l, result);
                for (int32_t layer = 1; layer + 1 < static_cast<int32_t>(sizes.size()); ++layer)
                    for (int32_t k = 0; k < sizes[layer]; ++k)
                        ASSERT_TRUE(sameBits(laneHiddenValue(block, l, layer, k), reference.layers[layer].neurons[k].value))
                            << "lane " << l << " layer " << layer << " neuron " << k;
                for (int32_t j = 0; j < outputCount; ++j) {
                    ASSERT_TRUE(sameBits(result.outputs[j], reference.outputs[j])) << "lane " << l << " output " << j;
                    ASSERT_TRUE(sameBits(result.layers.back().neurons[j].value, reference.outputs[j]));
                }
            }
        }
    });
}

namespace {

// Every living animal holds exactly one lane, which holds its network's
// weights; no dead animal holds one.
void expectLanesInStep(const AnimalLanes& lanes, const std::vector<Animal>& animals) {
    int32_t living = 0;
    for (std::size_t a = 0; a < animals.size(); ++a) {
        SCOPED_TRACE(a);
        const int32_t lane = lanes.laneOfAnimal[a];
        if (!animals[a].alive) {
            EXPECT_EQ(lane, -1);
            continue;
        }
        ++living;
        ASSERT_GE(lane, 0);
        ASSERT_LT(lane, lanes.count);
        EXPECT_EQ(lanes.animalOfLane[lane], static_cast<int32_t>(a));
        EXPECT_TRUE(laneWeightsMatch(lanes.networks, lane, animals[a].network));
    }
    EXPECT_EQ(lanes.count, living);
}

// The lanes placed and their weights laid out, as the step does for all
// its lanes.
void syncAndRefresh(AnimalLanes& lanes, std::vector<Animal>& animals, SimdLevel level,
                    const std::vector<int32_t>& hidden) {
    syncLanes(lanes, animals, level, hidden);
    refreshLaneWeights(lanes, animals, 0, lanes.count);
}

}  // namespace

// The lanes are a copy of the weights: every way the animals' networks
// change between two steps must reach them.
TEST(AnimalLanes, FollowDeathsWritesCopiesMovesAndNewGenerations) {
    Rng rng(22);
    std::vector<Animal> animals;
    createPopulation(animals, rng, classicRules());
    AnimalLanes lanes;
    syncAndRefresh(lanes, animals, supportedSimdLevel(), classicRules().network.hidden);
    expectLanesInStep(lanes, animals);

    struct Change {
        const char* name;
        void (*apply)(std::vector<Animal>&, Rng&);
    };
    const Change changes[] = {
        {"deaths, the last lane's animal among them",
         [](std::vector<Animal>& a, Rng&) {
             for (int i : {0, 7, 48, 49}) a[i].alive = false;
         }},
        {"a weight written (an import)", [](std::vector<Animal>& a, Rng&) { a[3].network.setWeight(500, 0.55f); }},
        {"every weight written", [](std::vector<Animal>& a, Rng&) {
             for (Animal& animal : a)
                 for (std::size_t p = 0; p < animal.network.connections.size(); ++p)
                     animal.network.setWeight(p, 0.25f * static_cast<float>(p % 7));
         }},
        {"a network copied over another", [](std::vector<Animal>& a, Rng&) { a[10].network = a[11].network; }},
        {"a new network moved in", [](std::vector<Animal>& a, Rng& r) { a[12].network = randomNetwork(r, classicLayers()); }},
        {"more deaths", [](std::vector<Animal>& a, Rng&) {
             for (int i = 20; i < 45; ++i) a[i].alive = false;
         }},
        {"a bred generation, all alive again",
         [](std::vector<Animal>& a, Rng& r) {
             for (std::size_t i = 0; i < a.size(); ++i) a[i].fitness = static_cast<float>((i * 37) % 50);
             breedNextGeneration(a, r, classicRules());
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(animals, rng);
        syncAndRefresh(lanes, animals, supportedSimdLevel(), classicRules().network.hidden);
        expectLanesInStep(lanes, animals);
    }

    // A new population may reuse the storage of the old networks: after
    // forgetLanes every lane is laid out anew.
    animals.clear();
    createPopulation(animals, rng, classicRules());
    forgetLanes(lanes);
    syncAndRefresh(lanes, animals, supportedSimdLevel(), classicRules().network.hidden);
    expectLanesInStep(lanes, animals);

    // Lanes laid out for one level's block width and then synced for another
    // are laid out anew in the other's.
    atEveryLevel([&](SimdLevel level) {
        syncAndRefresh(lanes, animals, level, classicRules().network.hidden);
        EXPECT_EQ(lanes.networks.width, laneWidth(level));
        expectLanesInStep(lanes, animals);
    });
}

namespace {

void expectSameAsOneSearchEach(const std::vector<Food>& food, const std::vector<Vector2>& places, SimdLevel level) {
    PelletIndex columns;
    SearchScratch scratch;
    loadPelletIndex(columns, food, level);
    std::vector<float> x(places.size() + 16), y(places.size() + 16);
    for (std::size_t i = 0; i < places.size(); ++i) {
        x[i] = places[i].x;
        y[i] = places[i].y;
    }
    std::vector<NearestPellet> together(places.size());
    nearestPellets(columns, x.data(), y.data(), places.size(), together.data(), scratch);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const NearestPellet alone = nearestPellet(columns, places[i], scratch);
        ASSERT_EQ(together[i].index, alone.index) << "place " << i;
        ASSERT_TRUE(sameBits(together[i].distance, alone.distance)) << "place " << i;
    }
}

}  // namespace

TEST(NearestForPlaces, SameAsOneSearchPerPlace) {
    std::mt19937 random(8);
    std::uniform_int_distribution<int> coordinate(0, 40);  // a small grid: many equal distances
    std::uniform_real_distribution<float> jitter(-1e-4f, 1e-4f);
    for (std::size_t placeCount : {1u, 2u, 5u, 8u, 13u, 16u, 21u, 40u}) {
        SCOPED_TRACE(placeCount);
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<Food> food;
            for (int i = 0; i < 100; ++i)
                food.push_back(pelletAt(static_cast<float>(coordinate(random)) + (trial % 2 ? jitter(random) : 0.0f),
                                        static_cast<float>(coordinate(random)), random() % 3 == 0));
            std::vector<Vector2> places;
            for (std::size_t p = 0; p < placeCount; ++p) {
                // Some places stand exactly on a pellet.
                const Vector2 on = food[random() % food.size()].position;
                places.push_back(p % 4 == 0 ? on
                                            : Vector2{static_cast<float>(coordinate(random)) + 0.5f,
                                                      static_cast<float>(coordinate(random))});
            }
            atEveryLevel([&](SimdLevel level) { expectSameAsOneSearchEach(food, places, level); });
        }
    }
}

TEST(NearestForPlaces, AllEatenAndFarPlaces) {
    const std::vector<Vector2> places = {{0, 0}, {3e30f, -3e30f}, {1e-40f, 0}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}};
    std::vector<Food> eaten = {pelletAt(5, 5, true), pelletAt(6, 6, true)};
    std::vector<Food> some = {pelletAt(5, 5), pelletAt(1e-41f, 0), pelletAt(6, 6, true), pelletAt(-2e30f, 1e30f)};
    for (const std::vector<Food>* food : {&eaten, &some})
        atEveryLevel([&](SimdLevel level) { expectSameAsOneSearchEach(*food, places, level); });
}

namespace {

World worldOf(uint64_t seed, SteeringMode mode, StepPath path, SimdLevel level) {
    World world = makeWorld(seed, mode, level);
    world.path = path;
    return world;
}

// Fast worlds at every level against the plain one, after `play` is applied
// to each.
template <typename Play>
void expectFastLikePlain(uint64_t seed, SteeringMode mode, Play play) {
    const World plain = play(worldOf(seed, mode, StepPath::Plain, SimdLevel::Portable));
    atEveryLevel([&](SimdLevel level) { expectSameWorld(play(worldOf(seed, mode, StepPath::Fast, level)), plain); });
}

}  // namespace

// Animal 0 eats the pellet that animal 1 found nearest at the start of the
// step; animal 1 must sense again and find the other one.
TEST(SideBySideStep, AnAnimalWhosePelletWasEatenSensesAgain) {
    for (SteeringMode mode : {SteeringMode::Kinematic, SteeringMode::Momentum}) {
        auto scenario = [](World world) {
            for (Food& pellet : world.run.food) pellet.eaten = true;
            world.run.food[5] = pelletAt(600, 600);
            world.run.food[9] = pelletAt(100, 100);
            world.run.animals[0].position = {600, 600};  // its mouth is on the pellet
            world.run.animals[1].position = {605, 600};
            return world;
        };
        const World plainOne = afterSteps(scenario(worldOf(61, mode, StepPath::Plain, SimdLevel::Portable)), 1);
        ASSERT_TRUE(plainOne.run.food[5].eaten && !plainOne.run.food[9].eaten) << "animal 0 eats, and there is no refill";
        ASSERT_GT(plainOne.run.animals[1].foodDistance, 500.0f) << "animal 1 sensed the far pellet";
        expectFastLikePlain(61, mode, [&](World world) { return afterSteps(scenario(std::move(world)), 1); });
        expectFastLikePlain(61, mode, [&](World world) { return afterSteps(scenario(std::move(world)), 300); });
    }
}

// A whole generation: meals, refills, deaths (the lanes shrink) and its end
// (all alive again, new weights), in both models, with and without a
// steering key held.
TEST(SideBySideStep, MatchesThePlainPathThroughAGeneration) {
    struct Case {
        uint64_t seed;
        SteeringMode mode;
        bool keyHeld;
    };
    const Case cases[] = {{71, SteeringMode::Kinematic, false},
                          {72, SteeringMode::Kinematic, true},
                          {73, SteeringMode::Momentum, false},
                          {74, SteeringMode::Momentum, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const FrameRequest commands = c.keyHeld ? keepingSpeed() : FrameRequest{};
        auto play = [&](World world) {
            stepsUntilGenerationEnds(world, commands);
            return afterSteps(std::move(world), 200, commands);  // into the next generation
        };
        expectFastLikePlain(c.seed, c.mode, play);
    }
}

// Weights and networks changed between steps (as an import does, or a test)
// reach the side-by-side pass in the very next step.
TEST(SideBySideStep, WeightsChangedBetweenStepsAreUsedAtOnce) {
    auto play = [](World world) {
        world = afterSteps(std::move(world), 50);
        for (Animal& animal : world.run.animals)
            for (std::size_t p = 0; p < animal.network.connections.size(); p += 3)
                animal.network.setWeight(p, -animal.network.connections[p].weight);
        world = afterSteps(std::move(world), 50);
        world.run.animals[4].network = world.run.animals[9].network;
        Rng other(5);
        world.run.animals[6].network = randomNetwork(other, classicLayers());
        return afterSteps(std::move(world), 50);
    };
    expectFastLikePlain(81, SteeringMode::Kinematic, play);
}

// The step's scratch decides nothing: a world whose scratch is thrown away
// and replaced by a fresh one before steps picked at random goes on bit for
// bit as the world that kept its scratch, through meals, refills and
// generation ends, on every vector path, in a world of the vector scans and
// in one of the pellet grid, in both models.
TEST(StepScratch, AFreshScratchAtAnyStepChangesNothing) {
    Rules gridWorld = defaultRules();
    gridWorld.population.size = 60;
    gridWorld.world.pellets = 700;  // past the grid's threshold
    for (Rules rules : {defaultRules(), gridWorld}) {
        rules.time.generationSeconds = 4.0f;  // several generation ends
        for (SteeringMode mode : {SteeringMode::Kinematic, SteeringMode::Momentum}) {
            atEveryLevel([&](SimdLevel level) {
                SCOPED_TRACE(testing::Message() << rules.world.pellets << " pellets, model " << static_cast<int>(mode));
                World kept = makeWorld(rules, 41, mode, level);
                World thrown = makeWorld(rules, 41, mode, level);
                Rng picks(7);  // which steps start on a fresh scratch
                int freshStarts = 0;
                for (int step = 0; step < 1300; ++step) {
                    if (picks.next() % 16 == 0) {
                        thrown.scratch = StepScratch{};
                        ++freshStarts;
                    }
                    updateStep(kept, FrameRequest{}, nullptr);
                    updateStep(thrown, FrameRequest{}, nullptr);
                }
                ASSERT_GE(kept.run.stats.generation, 2) << "the steps should reach generation ends";
                ASSERT_GT(freshStarts, 40);
                expectSameWorld(thrown, kept);
            });
        }
    }
}

namespace {

// Senses and evaluates the lanes of `world` as the fast step does at its
// start, in the ranges of lanes that begin at `starts` (the first 0), each
// range with a scratch of its own, as threads would.
World sensedInRanges(World world, const std::vector<int32_t>& starts) {
    StepScratch& scratch = world.scratch;
    loadPelletIndex(scratch.pelletIndex, world.run.food, world.simd);
    syncLanes(scratch.lanes, world.run.animals, world.simd, world.run.rules.network.hidden);
    scratch.sensed.assign(world.run.animals.size(), SensedFood{});
    const int32_t count = scratch.lanes.count;
    for (std::size_t r = 0; r < starts.size(); ++r) {
        const int32_t begin = std::min(starts[r], count);
        const int32_t end = r + 1 < starts.size() ? std::min(starts[r + 1], count) : count;
        SearchScratch own;
        refreshLaneWeights(scratch.lanes, world.run.animals, begin, end);
        senseLanes(scratch.lanes, begin, end, world.run.animals, world.run.food, scratch.pelletIndex, own,
                   world.vectorBearings, scratch.sensed);
    }
    for (std::size_t r = 0; r < starts.size(); ++r) {
        const int32_t begin = std::min(starts[r], count);
        const int32_t end = r + 1 < starts.size() ? std::min(starts[r + 1], count) : count;
        if (begin == end) continue;  // as the step leaves a thread with no lanes
        evaluateLanes(scratch.lanes, world.run.animals, begin, end, world.simd);
    }
    settleLanes(scratch.lanes, world.run.animals);
    return world;
}

bool sameMemo(const CosSinMemo& a, const CosSinMemo& b) {
    return a.valid == b.valid && (!a.valid || (a.angleBits == b.angleBits && sameValue(a.value, b.value)));
}

}  // namespace

// The contracts of the fast step's sensing and evaluation take ranges of
// lanes, so that a step split over threads calls them per block of animals:
// ranges give exactly what one range over all lanes gives, in the animals'
// sensing and outputs, in what each search proved and in the cosines and
// sines worked out ahead; with the vector scans and with the grid.
TEST(SideBySideStep, RangesOfLanesGiveWhatOneRangeGives) {
    Rules gridRules = defaultRules();
    gridRules.population.size = 70;
    gridRules.world.pellets = 600;
    gridRules.world.width = 3000;
    gridRules.world.height = 3000;
    const std::vector<std::vector<int32_t>> splits = {{0, 16}, {0, 16, 32}, {0, 32, 48}, {0, 48, 64}};
    atEveryLevel([&](SimdLevel level) {
        for (const Rules& rules : {defaultRules(), gridRules}) {
            SCOPED_TRACE(::testing::Message() << rules.world.pellets << " pellets");
            World world = makeWorld(rules, 91, SteeringMode::Kinematic, level);
            world = afterSteps(std::move(world), 40);
            const World whole = sensedInRanges(world, {0});
            ASSERT_GT(whole.scratch.lanes.count, 48);
            for (const std::vector<int32_t>& starts : splits) {
                SCOPED_TRACE(::testing::Message() << starts.size() << " ranges, the last from " << starts.back());
                const World split = sensedInRanges(world, starts);
                expectSameWorld(split, whole);
                const AnimalLanes& a = split.scratch.lanes;
                const AnimalLanes& b = whole.scratch.lanes;
                ASSERT_EQ(a.count, b.count);
                for (int32_t lane = 0; lane < a.count; ++lane) {
                    SCOPED_TRACE(lane);
                    EXPECT_TRUE(sameMemo(a.facing[lane], b.facing[lane]));
                    EXPECT_TRUE(sameMemo(a.foodDirection[lane], b.foodDirection[lane]));
                    const std::size_t animal = static_cast<std::size_t>(a.animalOfLane[lane]);
                    const SensedFood& x = split.scratch.sensed[animal];
                    const SensedFood& y = whole.scratch.sensed[animal];
                    EXPECT_EQ(x.pellet, y.pellet);
                    EXPECT_TRUE(sameValue(x.clearance.from, y.clearance.from) &&
                                sameBits(x.clearance.distance, y.clearance.distance));
                    EXPECT_TRUE(sameFloats(split.run.animals[animal].network.outputs,
                                           whole.run.animals[animal].network.outputs));
                }
            }
        }
    });
}
