/*
 * Checks that a simulated world repeats exactly from its seed, ends and records its generations as
 * expected, obeys pause, fast mode and reset, and breeds by its rules. Most tests build a World
 * from a seed, set a few animals by hand, then advance it with updateStep for one step or
 * stepWorld for one frame, which may hold no step, one or thousands. Where no fixed number can be
 * expected, the expectation comes from a second world with the same start, or from a second
 * generator that repeats the same draws in the same order. Once a generation has ended, run.stats
 * already describes the next one, while lastEnd and the history keep the one that ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "actions/file_actions.h"
#include "base/rng.h"
#include "evolution/breeding.h"
#include "files/experiment_file.h"
#include "sim/population.h"
#include "test_support.h"

namespace {

// Tells whether w can be a freshly drawn weight, which is one of the 21 tenths from -1.0 to 1.0.
// The candidates come from a division rather than from literals or a running sum, so the
// comparison needs no tolerance: for i = 3 it is 3.0f / 10.0f.
bool isWeightValue(float w) {
    for (int i = -10; i <= 10; ++i)
        if (sameBits(w, static_cast<float>(i) / 10.0f)) return true;
    return false;
}

}  // namespace

TEST(WorldStep, OneSeedGivesOneHistory) {
    // The first world runs to its end before the second is made, so anything it left behind
    // outside itself would show up as a difference in the second.
    World first = makeWorld(31);
    for (int g = 0; g < 2; ++g) stepsUntilGenerationEnds(first);
    World second = makeWorld(31);
    for (int g = 0; g < 2; ++g) stepsUntilGenerationEnds(second);
    ASSERT_EQ(first.run.stats.history.size(), 2u);
    // Generations are numbered from 1, so entry 0 of the history is generation 1 and entry 1 is
    // generation 2.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(first.run.stats.history[i].generation, static_cast<int32_t>(i + 1));
    expectSameWorld(first, second);
}

// Each world owns its generator: two worlds stepped at once on two threads
// end exactly where each ends alone, in both models and with a key held.
TEST(WorldStep, TwoWorldsOnTwoThreadsMatchEachAlone) {
    struct Play {
        uint64_t seed;
        SteeringMode mode;
        FrameRequest request;
    };
    // The two plays differ in seed, model and request, so a value leaking from one world into the
    // other could not pass unseen.
    const Play plays[2] = {{51, SteeringMode::Kinematic, keepingSpeed()}, {52, SteeringMode::Momentum, {}}};
    // The world is made inside the lambda, so in the threaded run its creation overlaps with the
    // other play too, not just its steps.
    auto play = [](const Play& run) {
        World world = makeWorld(run.seed, run.mode);
        for (int g = 0; g < 2; ++g) stepsUntilGenerationEnds(world, run.request);
        return afterSteps(std::move(world), 300, run.request);  // and into the middle of the next
    };
    // Both reference runs finish one after the other here, before any second thread exists.
    const World alone[2] = {play(plays[0]), play(plays[1])};
    World together[2];
    // The new thread writes together[1] and this one together[0], so they share no element; both
    // are read only after the join.
    std::thread other([&] { together[1] = play(plays[1]); });
    together[0] = play(plays[0]);
    other.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        expectSameWorld(together[i], alone[i]);
    }
    // Guards the comparison above: if both plays gave the same run, a mix-up between the two
    // worlds would go unnoticed.
    EXPECT_NE(alone[0].run.stats.bestScore, alone[1].run.stats.bestScore) << "two different runs";
}

// With one animal that cannot die, the time limit is what ends the generation. The counters in
// run.stats must then already be those of the new generation, with 50 animals alive and time 0,
// while lastEnd still tells of the old one and its 7200 steps.
TEST(WorldStep, GenerationWithASurvivorEndsInItsStep7200) {
    World world = makeWorld(32);
    // Floats near 1e9 lie 64 apart, so a loss of less than 32 in one step rounds away and leaves
    // the energy as it was.
    world.run.animals[17].energy = 1e9f;  // never starves
    EXPECT_EQ(stepsUntilGenerationEnds(world), 7200);
    EXPECT_EQ(world.run.stats.generation, 1);
    EXPECT_EQ(world.run.stats.generationTime, 0.0f);
    EXPECT_EQ(world.run.stats.generationBest, 0.0f);
    EXPECT_EQ(world.run.stats.animalsAlive, 50);
    EXPECT_EQ(world.lastEnd.steps, 7200);
    EXPECT_EQ(world.run.generationSteps, 0);
    EXPECT_GE(world.lastEnd.animalsAlive, 1);
}

// Breeding resets the scores in the same step that ends the generation, so they cannot be read
// from the world under test afterwards. A copy that is kept going by one survivor supplies them
// instead.
TEST(WorldStep, LastDeathEndsTheGenerationAndItsRecordAveragesAllScores) {
    World world = makeWorld(33);
    for (Animal& animal : world.run.animals) animal.energy = -100.0f;  // all die in the first step, meal or not
    // The same step in a world where one animal survives shows the scores
    // the generation ends with (energy changes no one's behaviour).
    World witness = world;
    // One living animal is enough to keep the generation open, so updateStep returns false here
    // and the scores stay readable.
    witness.run.animals[0].energy = 1e9f;
    ASSERT_FALSE(updateStep(witness, {}, nullptr));
    // The sum is taken in animal order because float addition depends on order, and the average is
    // compared bit for bit below. The best starts at 0, so negative scores alone would give 0.
    float sum = 0.0f;
    float best = 0.0f;
    std::vector<float> scores;
    for (const Animal& animal : witness.run.animals) {
        sum += animal.fitness;
        best = std::max(best, animal.fitness);
        scores.push_back(animal.fitness);
    }
    // lastEnd lists the scores in ascending order and not by animal, so the expected list needs
    // the same order.
    std::sort(scores.begin(), scores.end());

    // All 50 animals die in this step, so it returns true and has already recorded the generation
    // and bred the next.
    EXPECT_TRUE(updateStep(world, {}, nullptr));
    ASSERT_EQ(world.run.stats.history.size(), 1u);
    EXPECT_EQ(world.run.stats.history[0].generation, 1);
    EXPECT_TRUE(sameBits(world.run.stats.history[0].averageFitness, sum / 50.0f));
    EXPECT_TRUE(sameBits(world.run.stats.history[0].generationBest, best));
    EXPECT_EQ(world.lastEnd.steps, 1);
    EXPECT_EQ(world.lastEnd.animalsAlive, 0);
    EXPECT_EQ(world.lastEnd.fitness, scores) << "every score before breeding, ascending";
}

// Who holds the best after one step in which only animal 0 lives (scoring
// about nothing) and the others keep the fitness they were given.
TEST(WorldStep, BestTracking) {
    // One row per outcome. In the first, animals 3 and 7 both have 5.0 and the earlier one keeps
    // the title, so a later animal needs a strictly higher score. In the second, animal 7 with 6.0
    // beats 5.0 before it and 5.5 after it. In the third, no score rises above zero, so the best
    // stays 0 and the stored networks stay empty.
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, float>> fitness;  // animal, fitness; all others -1000
        bool anyAboveZero;
        std::size_t bestAnimal;
        float best;
    };
    const Case cases[] = {
        {"the earlier of two equal scores", {{3, 5.0f}, {7, 5.0f}}, true, 3, 5.0f},
        {"strictly the highest", {{3, 5.0f}, {7, 6.0f}, {9, 5.5f}}, true, 7, 6.0f},
        {"no score above zero: nothing stored", {}, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world = makeWorld(34);
        for (Animal& animal : world.run.animals) {
            animal.alive = false;
            animal.fitness = -1000.0f;
        }
        world.run.animals[0].alive = true;
        // The number of living animals is stored apart from the alive flags, so it is set by hand
        // to agree with them.
        world.run.stats.animalsAlive = 1;
        for (auto [index, fitness] : c.fitness) {
            world.run.animals[index].fitness = fitness;
            // In the second row, for instance, the stored network must show 7 as its first weight,
            // which proves whose network was taken.
            world.run.animals[index].network.setWeight(0, static_cast<float>(index));  // tells the networks apart
        }
        updateStep(world, {}, nullptr);
        EXPECT_EQ(world.run.stats.bestAnimal, c.bestAnimal);
        EXPECT_EQ(world.run.stats.generationBest, c.best);
        EXPECT_EQ(world.run.stats.bestScore, c.best);
        EXPECT_EQ(world.run.stats.currentBest.empty(), !c.anyAboveZero);
        EXPECT_EQ(world.run.stats.allTimeBest.empty(), !c.anyAboveZero);
        // The stored networks are empty in this row, so there is no first connection to read.
        if (!c.anyAboveZero) continue;
        EXPECT_EQ(world.run.stats.currentBest.connections[0].weight, static_cast<float>(c.bestAnimal));
        EXPECT_EQ(world.run.stats.allTimeBest.connections[0].weight, static_cast<float>(c.bestAnimal));
        // The colour must be stored along with the weights, since both belong to the network.
        EXPECT_EQ(world.run.stats.currentBest.color, world.run.animals[c.bestAnimal].network.color);
    }
}

TEST(WorldStep, StoredBestFollowsChangedWeightsOfTheSameAnimal) {
    World world = makeWorld(38);
    // Puts the other animals far below zero, so that animal 5 is the one that can hold the best.
    for (Animal& animal : world.run.animals) animal.fitness = -1000.0f;
    world.run.animals[5].fitness = 1.0f;
    updateStep(world, {}, nullptr);
    ASSERT_EQ(world.run.stats.bestAnimal, 5u);
    // An import between two steps changes the holder's weights; the next
    // rise stores the new ones, not the ones it held before.
    world.run.animals[5].network.setWeight(100, 0.25f);
    // The score must rise above the stored 1.0, as it is a new best that makes the network be
    // stored again.
    world.run.animals[5].fitness = 2.0f;
    updateStep(world, {}, nullptr);
    EXPECT_EQ(world.run.stats.currentBest.connections[100].weight, 0.25f);
    // A network holds its weights twice, in its connections and packed together; both copies must
    // carry the new value.
    EXPECT_EQ(world.run.stats.currentBest.packedWeights[100], 0.25f);
    EXPECT_EQ(world.run.stats.allTimeBest.connections[100].weight, 0.25f);
}

// One frame asks for three changes at once. If any of them took effect after the first step, the
// world would differ from a witness that had the new model from the start.
TEST(WorldStep, FastModeTheModelAndAFileCommandInOneFrameActFromItsFirstStep) {
    World world = makeWorld(36);
    FileActionState files;
    // Three names make a repeated key visible: 7200 moves would end on entry 0 if the selection
    // wraps round, or on entry 2 if it stops at the last, but not on 1.
    files.files = {"saves/a", "saves/b", "saves/c"};
    FrameRequest request;
    request.toggleFastMode = true;
    request.switchModel = true;
    request.frameTime = 0.25f;
    FileKeysFrame keys{files, {}};
    keys.commands.nextFile = true;
    const FrameHook fileKeys = fileKeysHook(keys);
    stepWorld(world, request, &fileKeys);

    EXPECT_TRUE(world.run.controls.fastMode);
    EXPECT_EQ(world.run.controls.steeringMode, SteeringMode::Momentum);
    EXPECT_EQ(world.run.controls.stepsPerFrame, 7200);
    EXPECT_EQ(files.selected, 1) << "a file key acts once per frame";
    // 0.25 has an exact binary form, so a plain equality will do; adding it in each of the 7200
    // steps would give 1800.
    EXPECT_EQ(world.run.stats.elapsed, 0.25f) << "real time grows once per frame";

    // The witness is made in the Momentum model and takes the same 7200 steps without any switch.
    World witness = makeWorld(36, SteeringMode::Momentum);
    witness = afterSteps(std::move(witness), 7200);
    // The witness never received the toggles or the frame time, so these are copied over and the
    // comparison is left with what the steps themselves did.
    witness.run.controls = world.run.controls;
    witness.run.stats.elapsed = world.run.stats.elapsed;
    expectSameWorld(world, witness);
}

// What a frame asks of the step, 1/8 s long.
enum Ask { FastMode = 1, SwitchModel = 2, Pause = 4, SingleStep = 8, KeepSpeed = 16 };
// Builds a request from Ask flags joined with |. SingleStep | SwitchModel is 8 | 2 = 10, which
// sets those two fields and leaves the other three false. The frame time of 0.125 is exact in
// binary, so its sums compare exactly.
FrameRequest frameAsking(int asks) {
    FrameRequest request;
    request.toggleFastMode = (asks & FastMode) != 0;
    request.switchModel = (asks & SwitchModel) != 0;
    request.togglePause = (asks & Pause) != 0;
    request.singleStep = (asks & SingleStep) != 0;
    request.keepSpeed = (asks & KeepSpeed) != 0;
    request.frameTime = 0.125f;
    return request;
}

// A pause stops the update steps and a single step runs one at a time; a run
// paused and resumed ends where a run never paused ends, given the same
// requests in each step.
TEST(WorldPause, PausedRunKeepsTheHistoryOfOneNeverPaused) {
    World never = makeWorld(38);
    // Six frames that make 1 + 1 + 1 + 7200 + 1 + 1 = 7205 steps, with the second FastMode turning
    // fast mode off again before its step. The frames with steps in the table below must add up to
    // the same number, with the same requests in the same order.
    const FrameRequest plain[] = {
        frameAsking(KeepSpeed), frameAsking(SwitchModel), frameAsking(0), frameAsking(FastMode),
        frameAsking(FastMode),  frameAsking(KeepSpeed),
    };
    for (const FrameRequest& request : plain) stepWorld(never, request, nullptr);
    ASSERT_GE(never.run.stats.history.size(), 1u) << "the fast frame should end a generation";

    // The same steps with pauses between them; a file command acts while paused.
    World paused = makeWorld(38);
    FileActionState files;
    files.files = {"saves/a", "saves/b"};
    const struct {
        FrameRequest request;
        bool nextFile;
        int32_t steps;
    } frames[] = {
        {frameAsking(KeepSpeed), false, 1},
        {frameAsking(Pause), false, 0},
        {frameAsking(0), true, 0},
        {frameAsking(SingleStep | SwitchModel), false, 1},
        {frameAsking(Pause), false, 1},  // resumed in this frame
        {frameAsking(FastMode), false, 7200},
        {frameAsking(Pause), false, 0},
        {frameAsking(SingleStep), false, 1},  // exactly one, in fast mode too
        {frameAsking(FastMode), false, 0},
        {frameAsking(SingleStep | KeepSpeed), false, 1},
        {frameAsking(KeepSpeed), false, 0},
    };
    float elapsed = 0.0f;
    for (std::size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
        SCOPED_TRACE(i);
        // Copied before the frame, so that a frame without steps can be compared with the state
        // just ahead of it.
        const World before = paused;
        // The commands start afresh in each frame, while files lives outside the loop, so a
        // selection made in one frame is still there at the end.
        FileKeysFrame keys{files, {}};
        keys.commands.nextFile = frames[i].nextFile;
        const FrameHook fileKeys = fileKeysHook(keys);
        ASSERT_EQ(stepWorld(paused, frames[i].request, &fileKeys).steps, frames[i].steps);
        if (frames[i].steps == 0) {
            // What a frame without steps may change is the controls, so those are taken from the
            // paused world and the rest must equal the copy.
            World unchanged = before;
            unchanged.run.controls = paused.run.controls;  // fast mode, the model and the pause still toggle
            expectSameWorld(paused, unchanged);
            EXPECT_EQ(paused.run.stats.elapsed, before.run.stats.elapsed) << "the times stand still";
        } else {
            // Adds up the time in the same way as the run does, for the six frames that step: 6 *
            // 0.125 = 0.75.
            elapsed = elapsed + 0.125f;
        }
    }
    // Three pause toggles leave the run paused: on, off, and on again.
    EXPECT_TRUE(paused.run.controls.paused);
    EXPECT_EQ(files.selected, 1) << "a file command acts while paused";
    EXPECT_EQ(paused.run.stats.elapsed, elapsed);
    expectSameWorld(paused, never);
}

TEST(WorldReset, ClearsTheRunButKeepsElapsedAndStoredNetworks) {
    World world = makeWorld(37);
    // A finished generation leaves a history, a best score and a stored network, so the checks
    // below see the reset at work and not values that were empty from the start.
    stepsUntilGenerationEnds(world);
    world.run.stats.elapsed = 12.5f;
    ASSERT_FALSE(world.run.stats.allTimeBest.empty());
    // A copy taken before the reset, since the stored network itself is what the reset must leave
    // alone.
    const Network keptBest = world.run.stats.allTimeBest;

    resetWorld(world);
    EXPECT_EQ(world.run.animals.size(), 50u);
    EXPECT_EQ(world.run.food.size(), 100u);
    EXPECT_TRUE(world.run.stats.history.empty());
    EXPECT_EQ(world.run.stats.generation, 0);
    EXPECT_EQ(world.run.stats.bestScore, 0.0f);
    EXPECT_EQ(world.run.stats.generationBest, 0.0f);
    EXPECT_EQ(world.run.stats.generationTime, 0.0f);
    EXPECT_EQ(world.run.stats.animalsAlive, 50);
    EXPECT_EQ(world.run.stats.bestAnimal, 0u);
    EXPECT_EQ(world.run.stats.elapsed, 12.5f);
    EXPECT_EQ(world.run.generationSteps, 0);
    for (std::size_t p = 0; p < classicConnections(); ++p)
        ASSERT_EQ(world.run.stats.allTimeBest.connections[p].weight, keptBest.connections[p].weight);
}

// Starts from animals whose state differs visibly from a fresh start, so that a field breeding
// forgot to reset keeps its odd value, such as speed 99, and fails the check.
TEST(Breeding, ElitesKeptChildrenBredEveryoneRestarted) {
    Rng rng(41);
    std::vector<Animal> population;
    createPopulation(population, rng, classicRules());
    for (std::size_t i = 0; i < population.size(); ++i) {
        // 37 and 50 share no factor, so the 50 animals get each value from 0 to 49 once, less 10:
        // from -10 to 39. Animal 27 gets 999 % 50 - 10 = 39 and animal 4 gets 148 % 50 - 10 = 38.
        population[i].fitness = static_cast<float>((i * 37) % 50) - 10.0f;  // distinct, some negative
        // Animal 27, the fittest, is dead under this rule, so the test also shows that a dead
        // animal can be chosen as a parent.
        population[i].alive = i % 3 != 0;
        population[i].speed = 99;
        population[i].velocity = {4, 5};
        population[i].facing = {0.6f, 0.8f};
    }
    // The two fittest: fitness 39 and 38.
    std::size_t first = 0, second = 0;
    for (std::size_t i = 0; i < population.size(); ++i) {
        if (population[i].fitness == 39.0f) first = i;
        if (population[i].fitness == 38.0f) second = i;
    }
    // These are copies because breeding moves networks between animals and overwrites the rest.
    const Network fittest = population[first].network;
    const Network runnerUp = population[second].network;
    // Moving a vector hands over its buffer and copying makes a new one, so an unchanged address
    // at the new place shows a move.
    const Connection* fittestStorage = population[first].network.connections.data();

    breedNextGeneration(population, rng, classicRules());

    EXPECT_EQ(population[0].network.connections.data(), fittestStorage) << "moved, never copied";
    for (std::size_t p = 0; p < classicConnections(); ++p) {
        ASSERT_TRUE(sameBits(population[0].network.connections[p].weight, fittest.connections[p].weight));
        ASSERT_TRUE(sameBits(population[1].network.connections[p].weight, runnerUp.connections[p].weight));
    }
    EXPECT_EQ(population[0].network.color, fittest.color);
    EXPECT_EQ(population[1].network.color, runnerUp.color);

    for (std::size_t i = 0; i < population.size(); ++i) {
        const Animal& animal = population[i];
        EXPECT_EQ(animal.elite, i < 2);
        EXPECT_TRUE(animal.alive);
        EXPECT_EQ(animal.energy, 250.0f);
        EXPECT_EQ(animal.fitness, 0.0f);
        EXPECT_EQ(animal.speed, 0.0f);
        EXPECT_EQ(animal.velocity.x, 0.0f);
        EXPECT_EQ(animal.facing.x, 0.6f) << "facing carries over";
        EXPECT_EQ(animal.acceleration, 200.0f);
        // Heading and position are drawn as whole numbers, so rounding down must change nothing.
        EXPECT_EQ(animal.heading, std::floor(animal.heading));
        EXPECT_TRUE(animal.heading >= 0 && animal.heading <= 360);
        EXPECT_TRUE(animal.position.x >= 0 && animal.position.x <= classicRules().world.width && animal.position.x == std::floor(animal.position.x));
        // The two elites keep their own networks, which were compared above; the rest of the loop
        // is about children.
        if (i < 2) continue;
        EXPECT_EQ(animal.network.color.a, 255);
        for (std::size_t p = 0; p < classicConnections(); ++p) {
            const float w = animal.network.connections[p].weight;
            // A child takes the weight at position p from position p of one parent, or a newly
            // drawn one. Any other value means that positions were mixed up.
            ASSERT_TRUE(sameBits(w, fittest.connections[p].weight) || sameBits(w, runnerUp.connections[p].weight) ||
                        isWeightValue(w));
        }
    }
}

// Pins the order in which breeding uses its generator by making the same draws by hand. A change
// of that order gives every seed a different history, even if each single rule still holds.
TEST(Breeding, DrawOrderOfElitesAndChildren) {
    Rng rng(42);
    std::vector<Animal> population;
    createPopulation(population, rng, classicRules());
    // Falling scores mean the population is already ranked, so animals 0 and 1 are the elites and
    // parents, and animal 2 is the first child.
    for (std::size_t i = 0; i < population.size(); ++i) population[i].fitness = 100.0f - static_cast<float>(i);
    std::vector<Network> parents = {population[0].network, population[1].network};
    Network expectedChild = population[2].network;
    // A child's colour starts from that of the fittest parent, and mutations then move it from
    // there.
    expectedChild.color = population[0].network.color;

    // Breeding gets a generator of its own, so the draws that made the population need not be
    // repeated in the replay.
    Rng breeding(4242);
    breedNextGeneration(population, breeding, classicRules());

    Rng replay(4242);
    // Heading, x and y are drawn in separate statements to fix their order; C++ leaves the order
    // of function arguments open.
    const float heading0 = static_cast<float>(replay.randomValue(0, 360));
    const float x0 = static_cast<float>(replay.randomValue(0, classicRules().world.width));
    const float y0 = static_cast<float>(replay.randomValue(0, classicRules().world.height));
    replay.randomValue(0, 360), replay.randomValue(0, classicRules().world.width), replay.randomValue(0, classicRules().world.height);  // position 1
    // The child's network is bred before its heading is drawn; the other way round, both would
    // come out different.
    breedFrom(expectedChild, parents, replay, classicRules().breeding);
    const float heading2 = static_cast<float>(replay.randomValue(0, 360));
    EXPECT_EQ(population[0].heading, heading0);
    EXPECT_EQ(population[0].position.x, x0);
    EXPECT_EQ(population[0].position.y, y0);
    EXPECT_EQ(population[2].heading, heading2);
    EXPECT_EQ(population[2].network.color, expectedChild.color);
    for (std::size_t p = 0; p < classicConnections(); ++p)
        ASSERT_TRUE(sameBits(population[2].network.connections[p].weight, expectedChild.connections[p].weight));
}

// The expected values fit a change of 2.55 for each unit of d, cut toward zero and then wrapped at
// 256. So 2 - 2.55 = -0.55 gives 0, 0 - 2.55 is cut to -2 and wraps to 254, and 255 + 25.5 is cut
// to 280 and wraps to 24.
TEST(Breeding, ColourArithmeticTruncatesAndWraps) {
    struct Case { int channel, d, expected; };
    const Case cases[] = {{100, -1, 97}, {100, 1, 102}, {2, -1, 0}, {0, -1, 254},
                          {0, -10, 231}, {255, 10, 24}, {77, 0, 77}};
    for (const Case& c : cases)
        EXPECT_EQ(mutateChannel(static_cast<uint8_t>(c.channel), c.d), c.expected) << c.channel << " " << c.d;
}

// The trainer's pinned lines of two experiments (one file each, the second
// in the Momentum model) come out of the plain path too: the rules reach the
// one-by-one step as they reach the side-by-side one.
TEST(Experiments, ThePlainPathGivesThePinnedTrainerLines) {
    struct Case {
        const char* experiment;
        SteeringMode mode;
        uint64_t seed;
        const char* pinned;
    };
    const Case cases[] = {
        {"small_brains.toml", SteeringMode::Kinematic, 3, "train_small_brains_seed3_g6.txt"},
        {"momentum_deep.toml", SteeringMode::Momentum, 5, "train_momentum_deep_seed5_g6.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.experiment);
        Rules rules = defaultRules();
        std::string error;
        ASSERT_TRUE(loadExperimentFile(std::string(ZELVANE_TEST_DATA) + "/" + c.experiment, rules, error)) << error;
        // Without this, an experiment file that changed nothing would leave the test checking the
        // default rules.
        ASSERT_NE(rules, defaultRules());
        World world = makeWorld(rules, c.seed, c.mode, SimdLevel::Portable);
        // Chooses the one-by-one step; it must be set before the first step is taken.
        world.path = StepPath::Plain;
        std::ifstream pinned(std::string(ZELVANE_TEST_DATA) + "/" + c.pinned);
        std::string expected;
        // Takes the first three pinned lines. A missing or short file ends the loop early without
        // an error of its own, which the generation count after the loop then catches.
        for (int generation = 1; generation <= 3 && std::getline(pinned, expected); ++generation) {
            stepsUntilGenerationEnds(world);
            char line[96];
            // Nine significant digits tell any two floats apart, so equal text means equal values.
            // The line holds the best score of the run, as the best of the generation is already
            // back at 0 by now.
            std::snprintf(line, sizeof line, "%d %.9g %.9g", world.run.stats.history.back().generation,
                          static_cast<double>(world.run.stats.history.back().averageFitness),
                          static_cast<double>(world.run.stats.bestScore));
            EXPECT_EQ(line, expected);
        }
        EXPECT_EQ(world.run.stats.generation, 3);
    }
}

// The breeding rules: how many survive, where a draw mutates, which parent a
// draw up to which value takes, and how far a mutation moves the colour. The
// child is replayed from the same draws under each set of rules.
TEST(Breeding, RulesDecideSurvivorsThresholdsAndColourChange) {
    Rng rng(43);
    std::vector<Animal> population;
    Rules rules = defaultRules();
    rules.breeding.survivors = 5;
    createPopulation(population, rng, rules);
    for (std::size_t i = 0; i < population.size(); ++i) population[i].fitness = 100.0f - static_cast<float>(i);
    std::vector<Network> kept;
    // Copies of the five best in rank order, taken before breeding replaces them; the first three
    // also serve as parents and child below.
    for (std::size_t i = 0; i < 5; ++i) kept.push_back(population[i].network);
    breedNextGeneration(population, rng, rules);
    for (std::size_t i = 0; i < population.size(); ++i) {
        EXPECT_EQ(population[i].elite, i < 5);
        if (i < 5) {
            ASSERT_EQ(population[i].network.packedWeights, kept[i].packedWeights) << "survivor " << i;
        }
    }

    struct Case {
        int32_t mutationFrom;
        int32_t firstParentUpTo;
        int32_t colourChange;
    };
    // Draws run from 0 to 100. From 101 nothing mutates, and the parent limit 100 or 0 takes the
    // first parent for every draw or for draw 0 alone. From 0 every weight mutates, with a colour
    // that stands still or moves widely. The last row mixes all three: 0 to 20 takes the first
    // parent, 21 to 59 the second, and 60 to 100 mutates.
    const Case cases[] = {{101, 100, 10}, {101, 0, 10}, {0, 50, 0}, {0, 50, 40}, {60, 20, 3}};
    const std::vector<Network> parents = {kept[0], kept[1]};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mutationFrom << " " << c.firstParentUpTo << " " << c.colourChange);
        Rules::Breeding breeding = rules.breeding;
        breeding.mutationFrom = c.mutationFrom;
        breeding.firstParentUpTo = c.firstParentUpTo;
        breeding.colourChange = c.colourChange;
        // The child's old weights are all replaced, but its colour is the starting point that the
        // mutations change.
        Network child = kept[2];
        Rng draws(77);
        Rng replay(77);
        breedFrom(child, parents, draws, breeding);
        Color color = kept[2].color;
        for (std::size_t p = 0; p < child.connections.size(); ++p) {
            // The replay must draw in the order of breedFrom: the choice, then for a mutation red,
            // green, blue and the new weight. One draw too many or too few shifts all later
            // weights.
            const int a = replay.randomValue(0, 100);
            float expected;
            if (a < c.mutationFrom) {
                expected = (a <= c.firstParentUpTo ? parents[0] : parents[1]).connections[p].weight;
            } else {
                color.r = mutateChannel(color.r, replay.randomValue(-c.colourChange, c.colourChange));
                color.g = mutateChannel(color.g, replay.randomValue(-c.colourChange, c.colourChange));
                color.b = mutateChannel(color.b, replay.randomValue(-c.colourChange, c.colourChange));
                expected = randomWeight(replay);
            }
            ASSERT_TRUE(sameBits(child.connections[p].weight, expected)) << "weight " << p;
        }
        EXPECT_EQ(child.color, color);
        // Equal states show that both made the same draws to the end, including any after the last
        // weight, which the comparisons above could not notice.
        EXPECT_EQ(draws.state, replay.state);
        if (c.mutationFrom > 100 || c.colourChange == 0) {
            EXPECT_EQ(child.color, kept[2].color) << "nothing mutates, or the colour cannot move";
        }
    }
}

// A fast-mode frame may end several generations; the frame returns each end,
// in order, for the dashboard, and the next frame only its own.
TEST(WorldStep, AFrameKeepsEveryGenerationEndItMade) {
    Rules rules = defaultRules();
    rules.energy.start = 5.0f;  // every animal starves within a second unless it eats
    World world = makeWorld(rules, 3);
    FrameRequest fast;
    fast.toggleFastMode = true;
    const FrameSteps frame = stepWorld(world, fast, nullptr);
    const std::size_t ended = world.run.stats.history.size();
    ASSERT_GE(ended, 3u);
    ASSERT_EQ(frame.ends.size(), ended);
    // The last end of the frame is also the one the world itself keeps.
    EXPECT_EQ(frame.ends.back().fitness, world.lastEnd.fitness);
    for (const GenerationEnd& end : frame.ends) EXPECT_EQ(end.fitness.size(), world.run.animals.size());
    // Fast mode is a toggle and stays on, so this plain request runs a fast frame too and may end
    // more generations; the ends of the first frame must not come back.
    const FrameSteps next = stepWorld(world, FrameRequest{}, nullptr);
    EXPECT_EQ(next.ends.size(), world.run.stats.history.size() - ended);
}

// With generations of one step a frame ends one per step; it keeps every
// end's numbers but the weights of the last few only.
TEST(WorldStep, AFrameOfManyEndsKeepsTheWeightsOfTheLastOnly) {
    Rules rules = defaultRules();
    // Less than the length of one step, so the time limit is reached in each of the 200 steps.
    rules.time.generationSeconds = 0.001f;
    World world = makeWorld(rules, 5);
    FrameRequest request;
    request.steps = 200;
    const FrameSteps frame = stepWorld(world, request, nullptr);
    ASSERT_EQ(frame.ends.size(), 200u);
    // The weights of the whole population lie in one list, so its length is the number of animals
    // times the weights of one.
    const std::size_t weights = world.run.animals.size() * world.run.animals.front().network.packedWeights.size();
    for (std::size_t i = 0; i < frame.ends.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame.ends[i].fitness.size(), world.run.animals.size());
        // With N for endsWithWeights, ends 200 - N to 199 carry weights and the earlier ones an
        // empty list. Adding N to i avoids a subtraction that could wrap below zero in unsigned
        // numbers.
        EXPECT_EQ(frame.ends[i].weights.size(), i + FrameSteps::endsWithWeights >= 200 ? weights : 0u);
    }
    EXPECT_EQ(frame.ends.back().weights, world.lastEnd.weights);
}
