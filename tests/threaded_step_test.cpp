// One run's step shared out over threads: the same bits at every thread
// count, on every vector path, as the plain path, in worlds from two animals
// to thousands, through meals, refills, deaths and generation ends, and a
// run resumed on another thread count.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "world/run_file.h"
#include "world/world.h"

namespace {

struct Shape {
    const char* name;
    int32_t animals;
    int32_t pellets;
    std::vector<int32_t> hidden;
    float side;  // the world's width and height
    int steps;   // update steps to compare after
};

// Short generations that end in the steps run, and little energy, so that
// animals die and the living lanes shrink; refills come with the meals.
Rules rulesOf(const Shape& shape) {
    Rules rules = defaultRules();
    rules.population.size = shape.animals;
    rules.world.pellets = shape.pellets;
    rules.network.hidden = shape.hidden;
    rules.world.width = shape.side;
    rules.world.height = shape.side;
    rules.time.generationSeconds = 2.0f;  // 240 steps
    rules.energy.start = 40.0f;
    return rules;
}

World threadedWorld(const Rules& rules, uint64_t seed, SteeringMode mode, SimdLevel level, int32_t threads) {
    World world = makeWorld(rules, seed, mode, level);
    world.threads = threads;
    world.parallelFrom = 0;  // share out even the smallest world
    return world;
}

World played(World world, int steps) { return afterSteps(std::move(world), steps); }

// Each shape run in both models, on the plain path and at every vector
// level on 1, 2, 3, 4 and 7 threads.
void expectEveryThreadCountLikePlain(const std::vector<Shape>& shapes) {
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Rules rules = rulesOf(shape);
        for (SteeringMode mode : {SteeringMode::Kinematic, SteeringMode::Momentum}) {
            SCOPED_TRACE(static_cast<int>(mode));
            World plainWorld = makeWorld(rules, 9, mode, SimdLevel::Portable);
            plainWorld.path = StepPath::Plain;
            const World plain = played(std::move(plainWorld), shape.steps);
            if (shape.steps >= 240) {
                ASSERT_GE(plain.run.stats.generation, 1) << "the steps should end a generation";
            }
            atEveryLevel([&](SimdLevel level) {
                for (int32_t threads : {1, 2, 3, 4, 7}) {
                    SCOPED_TRACE(testing::Message() << threads << " threads");
                    const World threaded = played(threadedWorld(rules, 9, mode, level, threads), shape.steps);
                    expectSameWorld(threaded, plain);
                    expectSameNetworkValues(threaded, plain);
                    if (testing::Test::HasFailure()) return;
                }
            });
        }
    }
}

}  // namespace

TEST(ThreadedStepThreads, SmallWorldsGiveThePlainPathsBitsAtEveryThreadCount) {
    expectEveryThreadCountLikePlain({
        {"2 animals, 1 pellet", 2, 1, {32, 32}, 300, 500},
        {"17 animals, 5 pellets, no hidden layer", 17, 5, {}, 500, 500},
        {"the default world", 50, 100, {32, 32}, 1200, 300},
        {"130 animals, odd layers", 130, 300, {5, 17, 3}, 1600, 260},
    });
}

TEST(ThreadedStepThreads, LargeWorldsGiveThePlainPathsBitsAtEveryThreadCount) {
    expectEveryThreadCountLikePlain({
        {"600 animals in the grid's world", 600, 1500, {16}, 4000, 260},
        {"5000 animals, 20000 pellets", 5000, 20000, {8}, 12000, 6},
    });
}

// A run saved on one thread count and resumed on another goes on as the run
// never stopped.
TEST(ThreadedStepThreads, ARunResumedOnAnotherThreadCountGoesOnBitForBit) {
    const Rules rules = rulesOf({"", 300, 600, {8}, 2600, 0});
    World uninterrupted = threadedWorld(rules, 12, SteeringMode::Momentum, supportedSimdLevel(), 3);
    uninterrupted = played(std::move(uninterrupted), 150);
    const std::string saved = formatRun(uninterrupted);
    uninterrupted = played(std::move(uninterrupted), 200);  // through a generation end
    ASSERT_GE(uninterrupted.run.stats.generation, 1);
    for (int32_t threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        World resumed = threadedWorld(rules, 1, SteeringMode::Kinematic, supportedSimdLevel(), threads);
        ASSERT_TRUE(parseRun(saved, resumed).ok());
        EXPECT_EQ(resumed.threads, threads) << "a run file does not say how the step computes";
        expectSameWorld(played(std::move(resumed), 200), uninterrupted);
    }
}

// The lanes keep a frame's network inputs and outputs until the networks
// settle, and the lanes of animals that die move: within a generation, the
// dead keep the inputs and outputs of their last step, the living those of
// this one, and the best networks' copies those of the step they were made.
TEST(ThreadedStepThreads, AFrameWithDeathsLeavesEveryNetworkItsLatestValues) {
    Rules rules = rulesOf({"", 300, 600, {8}, 2600, 0});
    rules.time.generationSeconds = 60.0f;
    for (SteeringMode mode : {SteeringMode::Kinematic, SteeringMode::Momentum}) {
        World plainWorld = makeWorld(rules, 5, mode, SimdLevel::Portable);
        plainWorld.path = StepPath::Plain;
        const World plain = played(std::move(plainWorld), 300);
        int32_t dead = 0;
        for (const Animal& animal : plain.run.animals) dead += animal.alive ? 0 : 1;
        ASSERT_EQ(plain.run.stats.generation, 0);
        ASSERT_GT(dead, 10);
        ASSERT_LT(dead, 290);
        for (int32_t threads : {1, 3}) {
            SCOPED_TRACE(threads);
            const World threaded = played(threadedWorld(rules, 5, mode, supportedSimdLevel(), threads), 300);
            expectSameWorld(threaded, plain);
            expectSameNetworkValues(threaded, plain);
        }
    }
}

// Two worlds, each with threads of its own, stepped side by side from two
// threads end as each ends alone.
TEST(ThreadedStepThreads, TwoThreadedWorldsSideBySide) {
    const Rules rules = rulesOf({"", 300, 700, {32, 32}, 2500, 0});
    const World alone[2] = {played(threadedWorld(rules, 21, SteeringMode::Kinematic, supportedSimdLevel(), 1), 300),
                            played(threadedWorld(rules, 22, SteeringMode::Momentum, supportedSimdLevel(), 1), 300)};
    World together[2];
    std::thread other(
        [&] { together[1] = played(threadedWorld(rules, 22, SteeringMode::Momentum, supportedSimdLevel(), 3), 300); });
    together[0] = played(threadedWorld(rules, 21, SteeringMode::Kinematic, supportedSimdLevel(), 2), 300);
    other.join();
    expectSameWorld(together[0], alone[0]);
    expectSameWorld(together[1], alone[1]);
}

namespace {

struct EndingShape {
    const char* name;
    int32_t animals;
    int32_t pellets;
    int32_t survivors;
    std::vector<int32_t> hidden;
    float side;
};

// Generations of 12 steps, so that a few steps hold several generation ends:
// each ranks, records and breeds the whole population.
Rules endingRules(const EndingShape& shape) {
    Rules rules = defaultRules();
    rules.population.size = shape.animals;
    rules.world.pellets = shape.pellets;
    rules.breeding.survivors = shape.survivors;
    rules.network.hidden = shape.hidden;
    rules.world.width = shape.side;
    rules.world.height = shape.side;
    rules.time.generationSeconds = 0.1f;
    return rules;
}

// What a generation end reports beside the run, bit for bit.
void expectSameEnd(const GenerationEnd& a, const GenerationEnd& b) {
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.animalsAlive, b.animalsAlive);
    EXPECT_EQ(a.fitness, b.fitness);
    EXPECT_EQ(std::memcmp(&a.diversity, &b.diversity, sizeof a.diversity), 0) << a.diversity << " " << b.diversity;
    EXPECT_TRUE(a.weights == b.weights) << "the recorded weights differ";
}

// Each shape through three generation ends on the plain path, then on the
// fast path at 1, 2, 3, 4 and 7 threads, every generation end shared out
// from `parallelFrom` animals on.
void expectEveryThreadCountToEndLikePlain(const std::vector<EndingShape>& shapes, int32_t parallelFrom) {
    constexpr int steps = 38;  // three generation ends and two steps
    for (const EndingShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Rules rules = endingRules(shape);
        World plainWorld = makeWorld(rules, 5, SteeringMode::Momentum, SimdLevel::Portable);
        plainWorld.path = StepPath::Plain;
        const World plain = played(std::move(plainWorld), steps);
        ASSERT_EQ(plain.run.stats.generation, 3);
        ASSERT_GT(plain.lastEnd.diversity, 0.0f) << "bred networks should differ";
        for (int32_t threads : {1, 2, 3, 4, 7}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            World world = makeWorld(rules, 5, SteeringMode::Momentum, supportedSimdLevel());
            world.threads = threads;
            world.parallelFrom = parallelFrom;
            world = played(std::move(world), steps);
            if (threads > 1 && shape.animals >= parallelFrom) {
                EXPECT_NE(populationTeam(world), nullptr) << "the generation ends should have shared out";
            }
            expectSameWorld(world, plain);
            expectSameEnd(world.lastEnd, plain.lastEnd);
            if (testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace

// Fewer animals than threads, networks of every size (runs of weights
// shorter than the threads, or many times their number), many survivors,
// every animal a survivor.
TEST(ThreadedGenerationEndThreads, SmallWorldsEndTheirGenerationsLikeThePlainPathAtEveryThreadCount) {
    expectEveryThreadCountToEndLikePlain(
        {
            {"3 animals", 3, 4, 2, {32, 32}, 400},
            {"33 animals, no hidden layer", 33, 40, 2, {}, 800},
            {"90 animals, 35 survivors", 90, 60, 35, {32, 32}, 900},
            {"6 networks of 15,240 weights", 6, 10, 2, {120, 120}, 500},
            {"every animal a survivor", 5, 5, 5, {4}, 400},
        },
        0);
}

// The world's own threshold decides: 5,000 animals share out their ends.
TEST(ThreadedGenerationEndThreads, LargeWorldsEndTheirGenerationsLikeThePlainPathAtEveryThreadCount) {
    expectEveryThreadCountToEndLikePlain({{"5000 animals", 5000, 800, 2, {32, 32}, 9000}}, parallelStepThreshold);
}
