// The fast paths of the world step held to the plain ones, bit for bit: the
// vector forward pass to feedForwardReference, the pellet searches of a
// PelletIndex to the plain rules, and whole update steps of both paths.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "base/rng.h"
#include "fast/feeding.h"
#include "fast/forward_single.h"
#include "fast/pellet_index.h"
#include "fast/sensing.h"
#include "network/feed_forward.h"
#include "network/network.h"
#include "sim/feeding.h"
#include "sim/population.h"
#include "sim/sensing.h"
#include "test_support.h"

namespace {

void setInputs(Network& network, float a, float b, float c) {
    network.layers[0].neurons[0].value = a;
    network.layers[0].neurons[1].value = b;
    network.layers[0].neurons[2].value = c;
}

// Every neuron and output of `network` is that of `reference`, bit for bit.
void expectSameValues(const Network& network, const Network& reference) {
    for (std::size_t i = 0; i < network.layers.size(); ++i)
        for (std::size_t j = 0; j < network.layers[i].neurons.size(); ++j)
            ASSERT_TRUE(sameBits(network.layers[i].neurons[j].value, reference.layers[i].neurons[j].value))
                << "layer " << i << " neuron " << j;
    for (std::size_t j = 0; j < network.outputs.size(); ++j)
        ASSERT_TRUE(sameBits(network.outputs[j], reference.outputs[j])) << "output " << j;
}

// Evaluates a copy with the reference and the network itself with the fast
// pass, and compares every neuron and output.
void expectFastMatchesReference(Network& network, SimdLevel level) {
    Network reference = network;
    feedForwardReference(reference);
    feedForward(network, level);
    expectSameValues(network, reference);
}

// The same for two networks evaluated as a pair.
void expectPairMatchesReference(Network& first, Network& second, SimdLevel level) {
    Network firstReference = first;
    Network secondReference = second;
    feedForwardReference(firstReference);
    feedForwardReference(secondReference);
    feedForwardPair(first, second, level);
    expectSameValues(first, firstReference);
    expectSameValues(second, secondReference);
}

}  // namespace

// The default shape has an evaluation of its own; every other shape takes
// the general one.
class FastForwardShapes : public ::testing::TestWithParam<std::vector<int32_t>> {};

INSTANTIATE_TEST_SUITE_P(Shapes, FastForwardShapes, ::testing::ValuesIn(hiddenShapesToTest()));

TEST_P(FastForwardShapes, MatchesTheReferenceOnRandomNetworksAndInputs) {
    std::mt19937 random(7);
    // Input scales from tiny to saturating; weights as built (tenths) or any float.
    const float scales[] = {1e-30f, 1e-3f, 1.0f, 30.0f, 1e6f};
    Rng rng(11);
    Rules rules = defaultRules();
    rules.network.hidden = GetParam();
    const std::vector<int32_t> sizes = networkLayerSizes(rules);
    atEveryLevel([&](SimdLevel level) {
        Network previous = randomNetwork(rng, sizes);
        for (int n = 0; n < 40; ++n) {
            Network network = randomNetwork(rng, sizes);
            if (n % 2 == 1) {
                std::uniform_real_distribution<float> anyWeight(-3.0f, 3.0f);
                for (std::size_t p = 0; p < network.connections.size(); ++p) network.setWeight(p, anyWeight(random));
            }
            for (float scale : scales) {
                std::uniform_real_distribution<float> input(-scale, scale);
                setInputs(network, input(random), input(random), input(random));
                expectFastMatchesReference(network, level);
                expectPairMatchesReference(network, previous, level);
            }
            previous = network;
        }
    });
}

TEST(FastForward, SaturatedZeroAndSignedZeroSums) {
    Rng rng(12);
    Network network = randomNetwork(rng, classicLayers());
    atEveryLevel([&](SimdLevel level) {
        for (std::size_t p = 0; p < network.connections.size(); ++p) network.setWeight(p, p % 2 ? 1.0f : -1.0f);
        setInputs(network, 1e30f, -1e30f, 5.0f);  // sums far past saturation, and infinite ones
        expectFastMatchesReference(network, level);
        setInputs(network, -0.0f, -0.0f, -0.0f);  // products of -0: the sums start at +0
        expectFastMatchesReference(network, level);
        for (std::size_t p = 0; p < network.connections.size(); ++p) network.setWeight(p, 0.0f);
        setInputs(network, 3.0f, -2.0f, 1.0f);
        expectFastMatchesReference(network, level);
    });
}

TEST(NetworkMirror, FollowsWritesCopiesAndMoves) {
    Rng rng(13);
    Network source = randomNetwork(rng, classicLayers());
    EXPECT_TRUE(source.packedWeightsMatch());

    Network copy = source;  // copy construction
    Network assigned = randomNetwork(rng, classicLayers());
    assigned = source;  // copy assignment over a built network
    source.setWeight(5, 0.7f);
    source.setWeight(1200, -0.3f);
    EXPECT_TRUE(source.packedWeightsMatch());
    EXPECT_FALSE(sameBits(copy.packedWeights[5], 0.7f)) << "the copies keep the old weights";
    EXPECT_FALSE(sameBits(assigned.packedWeights[1200], -0.3f));

    // Assigning again after the source changed must bring the new weights,
    // even though the target was last assigned from this same source.
    assigned = source;
    EXPECT_EQ(assigned.connections[5].weight, 0.7f);
    EXPECT_EQ(assigned.packedWeights[1200], -0.3f);
    // And after the target itself changed.
    assigned.setWeight(7, 0.9f);
    assigned = source;
    EXPECT_EQ(assigned.packedWeights[7], source.packedWeights[7]);
    EXPECT_TRUE(assigned.packedWeightsMatch());

    setInputs(source, 0.9f, -0.4f, 0.2f);
    setInputs(assigned, 0.9f, -0.4f, 0.2f);
    feedForward(source, supportedSimdLevel());
    feedForward(assigned, supportedSimdLevel());
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(sameBits(assigned.outputs[j], source.outputs[j]));

    Network moved = std::move(assigned);
    EXPECT_TRUE(moved.packedWeightsMatch());
    Network movedAgain;
    movedAgain = std::move(moved);
    EXPECT_TRUE(movedAgain.packedWeightsMatch());
    setInputs(movedAgain, -0.6f, 0.1f, 0.8f);
    expectFastMatchesReference(movedAgain, supportedSimdLevel());
}

namespace {

struct SearchCase {
    const char* name;
    Vector2 at;
    std::vector<Food> food;
};

void expectSameNearest(const std::vector<Food>& food, Vector2 at) {
    const NearestPellet plain = nearestUneatenPellet(food, at);
    atEveryLevel([&](SimdLevel level) {
        PelletIndex columns;
        SearchScratch scratch;
        loadPelletIndex(columns, food, level, PelletSearchForm::Columns);
        ASSERT_TRUE(pelletIndexMatches(columns, food));
        const NearestPellet fast = nearestPellet(columns, at, scratch);
        EXPECT_EQ(fast.index, plain.index);
        EXPECT_TRUE(sameBits(fast.distance, plain.distance)) << fast.distance << " vs " << plain.distance;
    });
}

}  // namespace

TEST(PelletColumns, NearestPelletEdgeCases) {
    const float huge = 3e38f;
    const std::vector<SearchCase> cases = {
        {"exact tie: the later wins", {0, 0}, {pelletAt(3, 4), pelletAt(50, 50), pelletAt(4, 3), pelletAt(-5, 0)}},
        {"equal only after rounding to float", {0, 0}, {pelletAt(5, 0.001f), pelletAt(3, 4), pelletAt(5, 0.0003f), pelletAt(9, 9)}},
        {"closer but eaten", {10, 10}, {pelletAt(10, 11, true), pelletAt(20, 20), pelletAt(10, 12)}},
        {"all eaten: the first pellet at infinity", {1, 1}, {pelletAt(5, 5, true), pelletAt(6, 6, true)}},
        {"standing on two pellets", {7, 7}, {pelletAt(7, 7), pelletAt(8, 8), pelletAt(7, 7)}},
        {"subnormal distance", {0, 0}, {pelletAt(3e-42f, 0), pelletAt(1e-42f, 0), pelletAt(1, 1)}},
        {"infinite distances tie", {-huge, -huge}, {pelletAt(huge, huge), pelletAt(huge, -huge), pelletAt(huge, huge, true)}},
        {"one pellet", {100, 200}, {pelletAt(300, 400)}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameNearest(c.food, c.at);
    }
}

TEST(PelletColumns, NearestPelletOnRandomFields) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> coordinate(0, 60);  // a small grid: many equal distances
    std::uniform_real_distribution<float> jitter(-1e-4f, 1e-4f);
    for (std::size_t count : {1u, 7u, 8u, 9u, 100u, 131u}) {
        for (int trial = 0; trial < 60; ++trial) {
            std::vector<Food> food;
            for (std::size_t i = 0; i < count; ++i)
                food.push_back(pelletAt(static_cast<float>(coordinate(random)) + (trial % 3 == 0 ? jitter(random) : 0.0f),
                                        static_cast<float>(coordinate(random)), random() % 4 == 0));
            expectSameNearest(food, {static_cast<float>(coordinate(random)) + 0.5f, static_cast<float>(coordinate(random))});
        }
    }
}

// The mouth scan on the columns against the plain scan, on random fields of
// pellets: without a clearance, and as an animal feeds, with the clearance
// of a search made a few pixels before the mouth (pellets near the edge of
// reach are the cases that count), near the origin and far from it, where
// float spacing is coarse.
TEST(PelletColumns, FirstTouchedPelletMatchesThePlainScan) {
    struct Scenario {
        const char* name;
        bool sensed;     // the scan gets the clearance of a search
        float offset;    // of the whole field from the origin
        float field;     // pellets and mouths within +-field of it
        int pellets, trials;
    };
    const Scenario scenarios[] = {
        {"no clearance", false, 0, 12, 9, 800},
        {"no clearance, 100 pellets", false, 0, 12, 100, 200},
        {"after sensing", true, 0, 50, 9, 3000},
        {"after sensing, far out", true, 25000, 50, 9, 3000},
    };
    std::mt19937 random(6);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> step(-4.0f, 4.0f);
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        int touched = 0, skipped = 0;
        for (int trial = 0; trial < s.trials; ++trial) {
            std::vector<Food> food;
            for (int i = 0; i < s.pellets; ++i)
                food.push_back(pelletAt(s.offset + s.field * unit(random), s.offset + s.field * unit(random),
                                        random() % 4 == 0));
            const Vector2 sensedFrom = {s.offset + 0.2f * s.field * unit(random), s.offset + 0.2f * s.field * unit(random)};
            const Vector2 start = s.sensed ? Vector2{sensedFrom.x + step(random), sensedFrom.y + step(random)}
                                           : Vector2{s.offset + s.field * unit(random), s.offset + s.field * unit(random)};
            // Every fifth mouth has no length (a facing of (0, 0)).
            const float a = 3.2f * unit(random);
            const Vector2 facing = trial % 5 == 0 ? Vector2{0, 0} : Vector2{std::cos(a), std::sin(a)};
            const Vector2 end = {start.x + 10 * facing.x, start.y + 10 * facing.y};
            const std::size_t plain = firstTouchedPellet(food, start, end);
            touched += plain < food.size() ? 1 : 0;
            atEveryLevel([&](SimdLevel level) {
                PelletIndex columns;
                SearchScratch scratch;
                loadPelletIndex(columns, food, level, PelletSearchForm::Columns);
                PelletClearance clearance = clearanceOf(columns, sensedFrom, nearestPellet(columns, sensedFrom, scratch));
                skipped += s.sensed && level == SimdLevel::Portable && clearance.distance > 25 ? 1 : 0;
                ASSERT_EQ(firstTouchedPellet(columns, start, end, s.sensed ? &clearance : nullptr), plain);
            });
        }
        EXPECT_GT(touched, s.trials / 16) << "the cases should often touch something";
        if (s.sensed) {
            EXPECT_GT(skipped, s.trials / 8) << "the cases should also test the shortcut";
        }
    }
}

// In worlds of many pellets the searches look through a grid of cells. On
// fields where the grid matters most, its nearest pellet (index and bits of
// the distance) and first touched pellet are those of the full scans, for
// places inside, on the borders of and outside the field: crowded and sparse
// fields, far from the origin, pellets on a line, pellets stacked on one
// another and on cell borders (a field whose cells are exactly 20 wide),
// eaten at the load or since.
TEST(PelletGrid, SearchesMatchTheFullScans) {
    struct Field {
        const char* name;
        float offset, size;  // pellets within [offset, offset + size] on both axes
        int pellets;
        float lattice;       // > 0: every coordinate a multiple of it (ties on cell borders)
        bool onALine;        // every pellet at y = offset
        int eatenAtLoad, eatenSince;  // one in this many (0: none)
    };
    const Field fields[] = {
        {"border lattice, stacked pellets", 0, 400, 800, 10, false, 0, 0},
        {"border lattice, eaten", 0, 400, 800, 10, false, 3, 4},
        {"crowded", 0, 100, 3000, 0, false, 0, 0},
        {"sparse", 0, 20000, 600, 0, false, 0, 0},
        {"far from the origin", 25000, 500, 1000, 0, false, 0, 0},
        {"on a line", 0, 5000, 600, 5, true, 0, 0},
        {"mostly eaten", 0, 2000, 700, 0, false, 0, 1},
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        const auto coordinate = [&](float spread) {
            const float v = -spread + (f.size + 2 * spread) * unit(random);
            return f.offset + (f.lattice > 0 ? std::round(v / f.lattice) * f.lattice : v);
        };
        std::vector<Food> food;
        for (int i = 0; i < f.pellets; ++i)
            food.push_back(pelletAt(coordinate(0), f.onALine ? f.offset : coordinate(0),
                                    f.eatenAtLoad > 0 && i % f.eatenAtLoad == 1));
        if (f.lattice > 0) {  // the corners, so that the cells are exactly 20 wide for 800 pellets
            food[0].position = {f.offset, f.offset};
            food[1].position = {f.offset + f.size, f.onALine ? f.offset : f.offset + f.size};
            food[1].eaten = false;
        }
        std::vector<PelletIndex> indexes;  // one per level
        for (SimdLevel level : supportedLevels()) {
            indexes.emplace_back();
            loadPelletIndex(indexes.back(), food, level);
            ASSERT_TRUE(indexes.back().grid.active);
            if (f.lattice > 0 && !f.onALine && f.eatenAtLoad == 0) {
                ASSERT_EQ(indexes.back().grid.cellSize, 20.0);
            }
        }
        for (std::size_t i = 2; f.eatenSince > 0 && i < food.size(); i += static_cast<std::size_t>(f.eatenSince)) {
            if (!food[i].eaten) {
                food[i].eaten = true;
                for (PelletIndex& index : indexes) markEaten(index, i);
            }
        }
        for (const PelletIndex& index : indexes) ASSERT_TRUE(pelletIndexMatches(index, food));
        SearchScratch scratch;
        for (int query = 0; query < 400; ++query) {
            // Places on the lattice's half steps too, and well outside the field.
            const float spread = query % 4 == 0 ? f.size : 0.05f * f.size;
            Vector2 at = {coordinate(spread), coordinate(spread)};
            if (f.lattice > 0 && query % 2 == 0) at = {at.x + f.lattice / 2, at.y};
            const NearestPellet plain = nearestUneatenPellet(food, at);
            const float angle = 6.3f * unit(random);
            const float length = query % 5 == 0 ? 0.0f : 12.0f;
            const Vector2 end = {at.x + length * std::cos(angle), at.y + length * std::sin(angle)};
            // Mouths that reach the nearest pellet half the time.
            const Vector2 start = query % 2 == 0 ? at : food[plain.index].position;
            const std::size_t touchedPlain = firstTouchedPellet(food, start, end);
            for (const PelletIndex& index : indexes) {
                SCOPED_TRACE(simdLevelName(index.level));
                const NearestPellet fast = nearestPellet(index, at, scratch);
                ASSERT_EQ(fast.index, plain.index) << "at " << at.x << ", " << at.y;
                ASSERT_TRUE(sameBits(fast.distance, plain.distance)) << fast.distance << " vs " << plain.distance;
                ASSERT_EQ(firstTouchedPellet(index, start, end, nullptr), touchedPlain);
            }
        }
    }
}

TEST(PelletColumns, MealsAndRefillsKeepTheColumnsInStep) {
    Rng rng(9);
    std::vector<Food> food;
    spawnFood(food, rng, classicRules());
    for (std::size_t i = 2; i < food.size(); ++i) food[i].eaten = true;
    PelletIndex columns;
    SearchScratch scratch;
    loadPelletIndex(columns, food, supportedSimdLevel());
    int32_t alive = 2;
    Animal first = animalAt(rng, food[0].position.x, food[0].position.y);  // the mouth starts on the pellet
    Animal second = animalAt(rng, food[1].position.x, food[1].position.y);
    // The feeding of the fast step's turn: the score, then the meal.
    const auto eat = [&](Animal& animal, const PelletClearance& sensed) {
        const Mouth mouth = scoreTurn(animal, cosSinOf(animal.foodBearing), classicRules());
        eatAndEndTurn(animal, mouth, food, columns, sensed, alive, rng, classicRules());
    };
    eat(first, senseFood(first, food, columns, scratch).clearance);
    EXPECT_TRUE(food[0].eaten);
    EXPECT_TRUE(pelletIndexMatches(columns, food));
    eat(second, senseFood(second, food, columns, scratch).clearance);  // the last pellet: all respawn
    for (const Food& pellet : food) EXPECT_FALSE(pellet.eaten);
    EXPECT_TRUE(pelletIndexMatches(columns, food));
}

namespace {

// A fresh world of `seed` in which only pellets 0 and 1 are uneaten, with
// animals 0 and 1 standing on them: in the first step animal 0 eats one,
// animal 1 eats the last and refills the food, and the other 48 sense and
// eat among the new pellets.
World lastTwoPellets(uint64_t seed, SteeringMode mode, StepPath path, SimdLevel level) {
    World world = makeWorld(seed, mode, level);
    world.path = path;
    for (std::size_t i = 2; i < world.run.food.size(); ++i) world.run.food[i].eaten = true;
    world.run.animals[0].position = world.run.food[0].position;
    world.run.animals[1].position = world.run.food[1].position;
    return world;
}

}  // namespace

TEST(FastWorldStep, MatchesThePlainPathThroughMealsAndARefill) {
    for (SteeringMode mode : {SteeringMode::Kinematic, SteeringMode::Momentum}) {
        const World plainOne = afterSteps(lastTwoPellets(4, mode, StepPath::Plain, SimdLevel::Portable), 1);
        int uneaten = 0;
        for (const Food& pellet : plainOne.run.food) uneaten += pellet.eaten ? 0 : 1;
        ASSERT_GT(uneaten, 2) << "the scenario refills in its first step";
        const World plain = afterSteps(plainOne, 399);
        atEveryLevel([&](SimdLevel level) {
            expectSameWorld(afterSteps(lastTwoPellets(4, mode, StepPath::Fast, level), 1), plainOne);
            // Bearings in vectors (as on our machines) and from the C library
            // one by one (where its atan2f is another method).
            for (bool vectorBearings : {true, false}) {
                World fast = lastTwoPellets(4, mode, StepPath::Fast, level);
                ASSERT_TRUE(fast.vectorBearings);
                fast.vectorBearings = vectorBearings;
                const World stepped = afterSteps(fast, 400);
                expectSameWorld(stepped, plain);
                expectSameNetworkValues(stepped, plain);
            }
        });
    }
}

namespace {

// A world under other rules: its shape, population, pellets and size, with
// generations of half a second, so that a few hundred steps cross breeding
// twice, in a world small enough for meals and refills.
struct Experiment {
    std::vector<int32_t> hidden;
    int32_t population;
    int32_t pellets;
    SteeringMode mode;
    float width = 300;  // of the world
    float height = 200;
};

World experimentWorld(const Experiment& e, StepPath path, SimdLevel level) {
    Rules rules = defaultRules();
    rules.network.hidden = e.hidden;
    rules.population.size = e.population;
    rules.world.pellets = e.pellets;
    rules.world.width = e.width;
    rules.world.height = e.height;
    rules.world.pelletRadius = 8.0f;
    rules.breeding.survivors = std::min(e.population, 3);
    rules.time.generationSeconds = 0.5f;
    World world = makeWorld(rules, 9, e.mode, level);
    world.path = path;
    return world;
}

}  // namespace

TEST(FastWorldStep, AnyShapePopulationAndPelletCountMatchesThePlainPath) {
    const SteeringMode K = SteeringMode::Kinematic;
    const SteeringMode M = SteeringMode::Momentum;
    const Experiment experiments[] = {
        {{}, 17, 1, K},        {{1}, 3, 1000, K},     {{8}, 2, 1, M},      {{16, 16, 8}, 17, 1000, M},
        {{64}, 500, 1000, K},  {{32, 32}, 500, 1, M}, {{}, 500, 1000, M},  {{1}, 3, 1, M},
        {{16, 16, 8}, 2, 1, K}, {{64}, 3, 1, K},      {{8}, 17, 1000, K},  {{32, 32}, 2, 1000, K},
        // Sparse worlds of many pellets, searched through the grid.
        {{}, 60, 600, K, 4000, 4000}, {{8}, 100, 1000, M, 1500, 1500},
    };
    constexpr int steps = 150;
    for (const Experiment& e : experiments) {
        SCOPED_TRACE(::testing::Message() << "hidden of " << e.hidden.size() << " layers, " << e.population
                                          << " animals, " << e.pellets << " pellets");
        const World plain = afterSteps(experimentWorld(e, StepPath::Plain, SimdLevel::Portable), steps);
        ASSERT_GE(plain.run.stats.generation, 2);
        atEveryLevel([&](SimdLevel level) {
            const World fast = afterSteps(experimentWorld(e, StepPath::Fast, level), steps);
            expectSameWorld(fast, plain);
            expectSameNetworkValues(fast, plain);
        });
    }
}
