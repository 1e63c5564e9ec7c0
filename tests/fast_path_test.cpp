// The fast paths of the world step held to the plain ones, bit for bit: the
// vector forward pass to feedForwardReference, the pellet searches on
// FoodLanes to the plain scans, and whole update steps of both paths.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "network/network.h"
#include "network/simd.h"
#include "platform/random.h"
#include "sim/behaviour.h"
#include "sim/food_lanes.h"
#include "sim/world.h"

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<SimdLevel> supportedLevels() {
    std::vector<SimdLevel> levels = {SimdLevel::Portable};
    if (supportedSimdLevel() >= SimdLevel::Avx2) levels.push_back(SimdLevel::Avx2);
    if (supportedSimdLevel() >= SimdLevel::Avx512) levels.push_back(SimdLevel::Avx512);
    return levels;
}

// Runs the body at every vector level, then restores the best one.
template <typename Body>
void atEveryLevel(Body body) {
    for (SimdLevel level : supportedLevels()) {
        setSimdLevel(level);
        SCOPED_TRACE(simdLevelName(level));
        body();
    }
    setSimdLevel(supportedSimdLevel());
}

void setInputs(Network& network, float a, float b, float c) {
    network.layers[0].neurons[0].value = a;
    network.layers[0].neurons[1].value = b;
    network.layers[0].neurons[2].value = c;
}

// Evaluates a copy with the reference and the network itself with the fast
// pass, and compares every neuron and output.
void expectFastMatchesReference(Network& network) {
    Network reference = network;
    reference.feedForwardReference();
    network.feedForward();
    for (std::size_t i = 0; i < network.layers.size(); ++i)
        for (std::size_t j = 0; j < network.layers[i].neurons.size(); ++j)
            ASSERT_TRUE(sameBits(network.layers[i].neurons[j].value, reference.layers[i].neurons[j].value))
                << "layer " << i << " neuron " << j;
    for (std::size_t j = 0; j < network.outputs.size(); ++j)
        ASSERT_TRUE(sameBits(network.outputs[j], reference.outputs[j])) << "output " << j;
}

}  // namespace

TEST(FastForward, MatchesTheReferenceOnRandomNetworksAndInputs) {
    std::mt19937 rng(7);
    // Input scales from tiny to saturating; weights as built (tenths) or any float.
    const float scales[] = {1e-30f, 1e-3f, 1.0f, 30.0f, 1e6f};
    seedRandom(11);
    atEveryLevel([&] {
        for (int n = 0; n < 40; ++n) {
            Network network = randomNetwork();
            if (n % 2 == 1) {
                std::uniform_real_distribution<float> anyWeight(-3.0f, 3.0f);
                for (std::size_t p = 0; p < network.connections.size(); ++p) network.setWeight(p, anyWeight(rng));
            }
            for (float scale : scales) {
                std::uniform_real_distribution<float> input(-scale, scale);
                setInputs(network, input(rng), input(rng), input(rng));
                expectFastMatchesReference(network);
            }
        }
    });
}

TEST(FastForward, SaturatedZeroAndSignedZeroSums) {
    seedRandom(12);
    Network network = randomNetwork();
    atEveryLevel([&] {
        for (std::size_t p = 0; p < network.connections.size(); ++p) network.setWeight(p, p % 2 ? 1.0f : -1.0f);
        setInputs(network, 1e30f, -1e30f, 5.0f);  // sums far past saturation, and infinite ones
        expectFastMatchesReference(network);
        setInputs(network, -0.0f, -0.0f, -0.0f);  // products of -0: the sums start at +0
        expectFastMatchesReference(network);
        for (std::size_t p = 0; p < network.connections.size(); ++p) network.setWeight(p, 0.0f);
        setInputs(network, 3.0f, -2.0f, 1.0f);
        expectFastMatchesReference(network);
    });
}

TEST(NetworkMirror, FollowsWritesCopiesAndMoves) {
    seedRandom(13);
    Network source = randomNetwork();
    EXPECT_TRUE(source.packedWeightsMatch());

    Network copy = source;  // copy construction
    Network assigned = randomNetwork();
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
    source.feedForward();
    assigned.feedForward();
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(sameBits(assigned.outputs[j], source.outputs[j]));

    Network moved = std::move(assigned);
    EXPECT_TRUE(moved.packedWeightsMatch());
    Network movedAgain;
    movedAgain = std::move(moved);
    EXPECT_TRUE(movedAgain.packedWeightsMatch());
    setInputs(movedAgain, -0.6f, 0.1f, 0.8f);
    expectFastMatchesReference(movedAgain);
}

namespace {

struct SearchCase {
    const char* name;
    Vector2 at;
    std::vector<Food> food;
};

Food pelletAt(float x, float y, bool eaten = false) {
    Food pellet;
    pellet.position = {x, y};
    pellet.eaten = eaten;
    return pellet;
}

void expectSameNearest(const std::vector<Food>& food, Vector2 at) {
    FoodLanes lanes;
    loadFoodLanes(lanes, food);
    ASSERT_TRUE(foodLanesMatch(lanes, food));
    const NearestPellet plain = nearestUneatenPellet(food, at);
    atEveryLevel([&] {
        const NearestPellet fast = nearestUneatenPellet(lanes, at);
        EXPECT_EQ(fast.index, plain.index);
        EXPECT_TRUE(sameBits(fast.distance, plain.distance)) << fast.distance << " vs " << plain.distance;
    });
}

}  // namespace

TEST(FoodLanes, NearestPelletEdgeCases) {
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

TEST(FoodLanes, NearestPelletOnRandomFields) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coordinate(0, 60);  // a small grid: many equal distances
    std::uniform_real_distribution<float> jitter(-1e-4f, 1e-4f);
    for (std::size_t count : {1u, 7u, 8u, 9u, 100u, 131u}) {
        for (int trial = 0; trial < 60; ++trial) {
            std::vector<Food> food;
            for (std::size_t i = 0; i < count; ++i)
                food.push_back(pelletAt(static_cast<float>(coordinate(rng)) + (trial % 3 == 0 ? jitter(rng) : 0.0f),
                                        static_cast<float>(coordinate(rng)), rng() % 4 == 0));
            expectSameNearest(food, {static_cast<float>(coordinate(rng)) + 0.5f, static_cast<float>(coordinate(rng))});
        }
    }
}

TEST(FoodLanes, FirstTouchedPelletMatchesThePlainScan) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> near(-12.0f, 12.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int touched = 0;
    for (std::size_t count : {1u, 8u, 9u, 100u}) {
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<Food> food;
            for (std::size_t i = 0; i < count; ++i) food.push_back(pelletAt(near(rng), near(rng), rng() % 3 == 0));
            const Vector2 start = {near(rng), near(rng)};
            // Every fifth mouth has no length (a facing of (0, 0)).
            const Vector2 facing = trial % 5 == 0 ? Vector2{0, 0} : Vector2{unit(rng), unit(rng)};
            const Vector2 end = {start.x + 10 * facing.x, start.y + 10 * facing.y};
            FoodLanes lanes;
            loadFoodLanes(lanes, food);
            const std::size_t plain = firstTouchedPellet(food, start, end);
            touched += plain < count ? 1 : 0;
            atEveryLevel([&] { ASSERT_EQ(firstTouchedPellet(lanes, start, end), plain); });
        }
    }
    EXPECT_GT(touched, 100) << "the cases should mostly touch something";
}

// As an animal feeds: it senses, moves a little, and its mouth scan may use
// what the search saw. Pellets near the edge of reach are the cases that count.
TEST(FoodLanes, FirstTouchedPelletAfterSensingMatchesThePlainScan) {
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> field(-50.0f, 50.0f);
    std::uniform_real_distribution<float> step(-4.0f, 4.0f);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f);
    int touched = 0, skipped = 0;
    for (float offset : {0.0f, 25000.0f}) {
        for (int trial = 0; trial < 3000; ++trial) {
            std::vector<Food> food;
            for (int i = 0; i < 9; ++i)
                food.push_back(pelletAt(offset + field(rng), offset + field(rng), rng() % 4 == 0));
            const Vector2 sensed = {offset + field(rng) * 0.2f, offset + field(rng) * 0.2f};
            const Vector2 start = {sensed.x + step(rng), sensed.y + step(rng)};
            const float a = angle(rng);
            const Vector2 end = {start.x + 10 * std::cos(a), start.y + 10 * std::sin(a)};
            const std::size_t plain = firstTouchedPellet(food, start, end);
            touched += plain < food.size() ? 1 : 0;
            atEveryLevel([&] {
                FoodLanes lanes;
                loadFoodLanes(lanes, food);
                nearestUneatenPellet(lanes, sensed);
                ASSERT_EQ(firstTouchedPellet(lanes, start, end), plain);
            });
            FoodLanes lanes;
            loadFoodLanes(lanes, food);
            const float distance = nearestUneatenPellet(lanes, sensed).distance;
            skipped += distance > 25 ? 1 : 0;
        }
    }
    EXPECT_GT(touched, 500);
    EXPECT_GT(skipped, 500) << "the cases should also test the shortcut";
}

TEST(FoodLanes, MealsAndRefillsKeepTheLanesInStep) {
    seedRandom(9);
    std::vector<Food> food;
    spawnFood(food);
    for (std::size_t i = 2; i < food.size(); ++i) food[i].eaten = true;
    FoodLanes lanes;
    loadFoodLanes(lanes, food);
    int32_t alive = 2;
    Animal first, second;
    first.network = randomNetwork();
    second.network = randomNetwork();
    first.position = food[0].position;  // the mouth starts on the pellet
    second.position = food[1].position;
    eatAndScore(first, food, lanes, alive);
    EXPECT_TRUE(food[0].eaten);
    EXPECT_TRUE(foodLanesMatch(lanes, food));
    eatAndScore(second, food, lanes, alive);  // the last pellet: all respawn
    for (const Food& pellet : food) EXPECT_FALSE(pellet.eaten);
    EXPECT_TRUE(foodLanesMatch(lanes, food));
}

namespace {

void expectSameWorld(const World& a, const World& b) {
    ASSERT_EQ(a.animals.size(), b.animals.size());
    for (std::size_t i = 0; i < a.animals.size(); ++i) {
        const Animal& x = a.animals[i];
        const Animal& y = b.animals[i];
        SCOPED_TRACE(i);
        const float xs[] = {x.position.x, x.position.y, x.facing.x, x.facing.y, x.foodDirection.x, x.foodDirection.y,
                            x.velocity.x, x.velocity.y, x.heading, x.speed, x.energy, x.fitness, x.foodDistance,
                            x.foodBearing};
        const float ys[] = {y.position.x, y.position.y, y.facing.x, y.facing.y, y.foodDirection.x, y.foodDirection.y,
                            y.velocity.x, y.velocity.y, y.heading, y.speed, y.energy, y.fitness, y.foodDistance,
                            y.foodBearing};
        for (std::size_t f = 0; f < sizeof xs / sizeof xs[0]; ++f) ASSERT_TRUE(sameBits(xs[f], ys[f])) << "field " << f;
        ASSERT_EQ(x.alive, y.alive);
        for (int j = 0; j < 4; ++j) ASSERT_TRUE(sameBits(x.network.outputs[j], y.network.outputs[j]));
        ASSERT_EQ(x.network.packedWeights, y.network.packedWeights);
    }
    ASSERT_EQ(a.food.size(), b.food.size());
    for (std::size_t i = 0; i < a.food.size(); ++i) {
        ASSERT_TRUE(sameBits(a.food[i].position.x, b.food[i].position.x) &&
                    sameBits(a.food[i].position.y, b.food[i].position.y))
            << "pellet " << i;
        ASSERT_EQ(a.food[i].eaten, b.food[i].eaten) << "pellet " << i;
    }
    EXPECT_EQ(a.stats.generation, b.stats.generation);
    EXPECT_EQ(a.stats.animalsAlive, b.stats.animalsAlive);
    EXPECT_TRUE(sameBits(a.stats.bestScore, b.stats.bestScore));
    EXPECT_TRUE(sameBits(a.stats.generationBest, b.stats.generationBest));
    EXPECT_EQ(a.stats.bestAnimal, b.stats.bestAnimal);
    EXPECT_EQ(a.stats.currentBest.packedWeights, b.stats.currentBest.packedWeights);
    EXPECT_EQ(a.stats.allTimeBest.packedWeights, b.stats.allTimeBest.packedWeights);
}

// A fresh world of `seed` in which only pellets 0 and 1 are uneaten, with
// animals 0 and 1 standing on them: in the first step animal 0 eats one,
// animal 1 eats the last and refills the food, and the other 48 sense and
// eat among the new pellets.
World lastTwoPellets(uint64_t seed, StepPath path) {
    seedRandom(seed);
    World world;
    world.path = path;
    populateWorld(world);
    for (std::size_t i = 2; i < world.food.size(); ++i) world.food[i].eaten = true;
    world.animals[0].position = world.food[0].position;
    world.animals[1].position = world.food[1].position;
    return world;
}

World afterSteps(World world, int steps, SteeringMode mode) {
    const FrameInput noKeys;
    for (int s = 0; s < steps; ++s) updateStep(world, mode, noKeys, nullptr);
    return world;
}

}  // namespace

// Each run below starts from its seed and finishes before the next begins:
// both paths draw from the one generator in the same order.
TEST(FastWorldStep, MatchesThePlainPathThroughMealsAndARefill) {
    for (SteeringMode mode : {SteeringMode::Kinematic, SteeringMode::Momentum}) {
        const World plainOne = afterSteps(lastTwoPellets(4, StepPath::Plain), 1, mode);
        int uneaten = 0;
        for (const Food& pellet : plainOne.food) uneaten += pellet.eaten ? 0 : 1;
        ASSERT_GT(uneaten, 2) << "the scenario refills in its first step";
        expectSameWorld(afterSteps(lastTwoPellets(4, StepPath::Fast), 1, mode), plainOne);

        const World plain = afterSteps(lastTwoPellets(4, StepPath::Plain), 400, mode);
        atEveryLevel([&] { expectSameWorld(afterSteps(lastTwoPellets(4, StepPath::Fast), 400, mode), plain); });
    }
}
