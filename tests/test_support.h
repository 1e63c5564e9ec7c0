#pragma once
// Helpers shared by the tests: bit comparisons, the vector levels of this
// processor, small fixtures and whole-world comparisons.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/simd_level.h"
#include "sim/animal.h"
#include "world/scenario.h"

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The rules of the classic world, and the shape and size of its networks.
inline const Rules& classicRules() {
    static const Rules rules = defaultRules();
    return rules;
}
inline const std::vector<int32_t>& classicLayers() {
    static const std::vector<int32_t> sizes = networkLayerSizes(defaultRules());
    return sizes;
}
// Hidden layer sizes the evaluation tests cover: the default, none, one of
// one neuron, odd and unequal ones, and the widest.
inline std::vector<std::vector<int32_t>> hiddenShapesToTest() {
    return {{32, 32}, {}, {1}, {8}, {16, 16, 8}, {64}, {5, 256, 3, 17}, {256, 7, 256, 2}};
}
inline std::size_t classicConnections() { return static_cast<std::size_t>(connectionCountOf(classicLayers())); }

// Every vector level this processor runs, lowest first.
inline std::vector<SimdLevel> supportedLevels() {
    std::vector<SimdLevel> levels = {SimdLevel::Portable};
    if (supportedSimdLevel() >= SimdLevel::Avx2) levels.push_back(SimdLevel::Avx2);
    if (supportedSimdLevel() >= SimdLevel::Avx512) levels.push_back(SimdLevel::Avx512);
    return levels;
}

// Runs the body at every vector level this processor has.
template <typename Body>
void atEveryLevel(Body body) {
    for (SimdLevel level : supportedLevels()) {
        SCOPED_TRACE(simdLevelName(level));
        body(level);
    }
}

inline Food pelletAt(float x, float y, bool eaten = false) {
    Food pellet;
    pellet.position = {x, y};
    pellet.eaten = eaten;
    return pellet;
}

// An animal with a random network (drawn from `rng`) at (x, y).
inline Animal animalAt(Rng& rng, float x, float y) {
    Animal animal;
    animal.network = randomNetwork(rng, classicLayers());
    animal.position = {x, y};
    return animal;
}

inline void setOutputs(Animal& animal, float forward, float back, float right, float left) {
    animal.network.outputs = {forward, back, right, left};
}

// Update steps with no key held until a generation ends; returns how many.
inline int stepsUntilGenerationEnds(World& world, const FrameCommands& commands = {}) {
    int steps = 1;
    while (!updateStep(world, commands, nullptr)) ++steps;
    return steps;
}

inline World afterSteps(World world, int steps, const FrameCommands& commands = {}) {
    for (int s = 0; s < steps; ++s) updateStep(world, commands, nullptr);
    return world;
}

inline FrameCommands heldKey(Key key) {
    FrameInput input;
    input.hold(key);
    return frameCommands(input);
}

// Everything that decides a world's future, compared bit for bit: the
// generator, every field of every animal and pellet, the statistics with
// their history and stored networks, the controls and the generation's step
// count.
inline void expectSameWorld(const World& a, const World& b) {
    EXPECT_TRUE(a.rules == b.rules);
    EXPECT_EQ(a.rng.state, b.rng.state);
    ASSERT_EQ(a.animals.size(), b.animals.size());
    for (std::size_t i = 0; i < a.animals.size(); ++i) {
        const Animal& x = a.animals[i];
        const Animal& y = b.animals[i];
        SCOPED_TRACE(i);
        const float xs[] = {x.position.x, x.position.y, x.facing.x, x.facing.y, x.foodDirection.x, x.foodDirection.y,
                            x.velocity.x, x.velocity.y, x.heading, x.acceleration, x.speed, x.energy, x.fitness,
                            x.foodDistance, x.foodBearing};
        const float ys[] = {y.position.x, y.position.y, y.facing.x, y.facing.y, y.foodDirection.x, y.foodDirection.y,
                            y.velocity.x, y.velocity.y, y.heading, y.acceleration, y.speed, y.energy, y.fitness,
                            y.foodDistance, y.foodBearing};
        for (std::size_t f = 0; f < sizeof xs / sizeof xs[0]; ++f) ASSERT_TRUE(sameBits(xs[f], ys[f])) << "field " << f;
        ASSERT_EQ(x.alive, y.alive);
        ASSERT_EQ(x.elite, y.elite);
        ASSERT_EQ(x.network.color, y.network.color);
        for (int j = 0; j < 4; ++j) ASSERT_TRUE(sameBits(x.network.outputs[j], y.network.outputs[j]));
        ASSERT_EQ(0, std::memcmp(x.network.packedWeights.data(), y.network.packedWeights.data(),
                                 x.network.packedWeights.size() * sizeof(float)));
        ASSERT_EQ(x.network.packedWeights.size(), y.network.packedWeights.size());
    }
    ASSERT_EQ(a.food.size(), b.food.size());
    for (std::size_t i = 0; i < a.food.size(); ++i) {
        const Food& x = a.food[i];
        const Food& y = b.food[i];
        ASSERT_TRUE(sameBits(x.position.x, y.position.x) && sameBits(x.position.y, y.position.y) &&
                    sameBits(x.velocity.x, y.velocity.x) && sameBits(x.velocity.y, y.velocity.y))
            << "pellet " << i;
        ASSERT_EQ(x.eaten, y.eaten) << "pellet " << i;
        ASSERT_TRUE(sameBits(x.nutrition, y.nutrition) && sameBits(x.radius, y.radius)) << "pellet " << i;
        ASSERT_EQ(x.innerColor, y.innerColor) << "pellet " << i;
        ASSERT_EQ(x.outerColor, y.outerColor) << "pellet " << i;
    }
    const RunStats& s = a.stats;
    const RunStats& t = b.stats;
    ASSERT_EQ(s.history.size(), t.history.size());
    for (std::size_t i = 0; i < s.history.size(); ++i) {
        EXPECT_EQ(s.history[i].generation, t.history[i].generation);
        EXPECT_TRUE(sameBits(s.history[i].averageFitness, t.history[i].averageFitness)) << "record " << i;
        EXPECT_TRUE(sameBits(s.history[i].generationBest, t.history[i].generationBest)) << "record " << i;
    }
    EXPECT_EQ(s.generation, t.generation);
    EXPECT_EQ(s.animalsAlive, t.animalsAlive);
    EXPECT_TRUE(sameBits(s.bestScore, t.bestScore));
    EXPECT_TRUE(sameBits(s.generationBest, t.generationBest));
    EXPECT_TRUE(sameBits(s.generationTime, t.generationTime));
    EXPECT_EQ(s.bestAnimal, t.bestAnimal);
    EXPECT_EQ(s.currentBest.packedWeights, t.currentBest.packedWeights);
    EXPECT_EQ(s.allTimeBest.packedWeights, t.allTimeBest.packedWeights);
    EXPECT_EQ(a.controls.steeringMode, b.controls.steeringMode);
    EXPECT_EQ(a.controls.fastMode, b.controls.fastMode);
    EXPECT_EQ(a.generationSteps, b.generationSteps);
}
