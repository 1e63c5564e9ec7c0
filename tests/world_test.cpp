#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "evolution/breeding.h"
#include "files/file_actions.h"
#include "platform/random.h"
#include "sim/world.h"

namespace {

World seededWorld(uint64_t seed) {
    seedRandom(seed);
    World world;
    populateWorld(world);
    return world;
}

// Steps until a generation ends; returns the number of steps it took.
int stepsUntilGenerationEnds(World& world, SteeringMode mode = SteeringMode::Kinematic) {
    const FrameInput noKeys;
    int steps = 1;
    while (!updateStep(world, mode, noKeys, nullptr)) ++steps;
    return steps;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool isWeightValue(float w) {
    for (int i = -10; i <= 10; ++i)
        if (sameBits(w, static_cast<float>(i) / 10.0f)) return true;
    return false;
}

}  // namespace

// All draws share one generator, so each run below starts from its seed and
// finishes before the next one begins.
TEST(WorldStep, OneSeedGivesOneHistory) {
    World first = seededWorld(31);
    for (int g = 0; g < 2; ++g) stepsUntilGenerationEnds(first);
    World second = seededWorld(31);
    for (int g = 0; g < 2; ++g) stepsUntilGenerationEnds(second);
    ASSERT_EQ(first.stats.history.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first.stats.history[i].generation, static_cast<int32_t>(i + 1));
        EXPECT_TRUE(sameBits(first.stats.history[i].averageFitness, second.stats.history[i].averageFitness));
    }
    EXPECT_TRUE(sameBits(first.stats.bestScore, second.stats.bestScore));
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(first.animals[i].position.x, second.animals[i].position.x);
        EXPECT_EQ(first.animals[i].network.color, second.animals[i].network.color);
    }
}

TEST(WorldStep, GenerationWithASurvivorEndsInItsStep7200) {
    World world = seededWorld(32);
    world.animals[17].energy = 1e9f;  // never starves
    EXPECT_EQ(stepsUntilGenerationEnds(world), 7200);
    EXPECT_EQ(world.stats.generation, 1);
    EXPECT_EQ(world.stats.generationTime, 0.0f);
    EXPECT_EQ(world.stats.generationBest, 0.0f);
    EXPECT_EQ(world.stats.animalsAlive, 50);
}

TEST(WorldStep, LastDeathEndsTheGenerationAndItsRecordAveragesAllScores) {
    World world = seededWorld(33);
    for (Animal& animal : world.animals) animal.energy = -100.0f;  // all die in the first step, meal or not
    // The same step in a world where one animal survives shows the scores
    // the generation ends with (energy changes no one's behaviour).
    World witness = world;
    witness.animals[0].energy = 1e9f;
    const FrameInput noKeys;
    ASSERT_FALSE(updateStep(witness, SteeringMode::Kinematic, noKeys, nullptr));
    float sum = 0.0f;
    for (const Animal& animal : witness.animals) sum += animal.fitness;

    EXPECT_TRUE(updateStep(world, SteeringMode::Kinematic, noKeys, nullptr));
    ASSERT_EQ(world.stats.history.size(), 1u);
    EXPECT_EQ(world.stats.history[0].generation, 1);
    EXPECT_TRUE(sameBits(world.stats.history[0].averageFitness, sum / 50.0f));
}

TEST(WorldStep, BestTrackingKeepsTheEarlierOfEqualScores) {
    World world = seededWorld(34);
    for (Animal& animal : world.animals) animal.alive = false;
    world.animals[0].alive = true;
    world.animals[0].fitness = -100.0f;
    world.stats.animalsAlive = 1;
    world.animals[3].fitness = 5.0f;
    world.animals[7].fitness = 5.0f;
    world.animals[7].network.setWeight(0, 0.7f);  // tell the two networks apart
    world.animals[3].network.setWeight(0, -0.7f);

    const FrameInput noKeys;
    updateStep(world, SteeringMode::Kinematic, noKeys, nullptr);
    EXPECT_EQ(world.stats.bestAnimal, 3u);
    EXPECT_EQ(world.stats.generationBest, 5.0f);
    EXPECT_EQ(world.stats.bestScore, 5.0f);
    EXPECT_EQ(world.stats.currentBest.connections[0].weight, -0.7f);
    EXPECT_EQ(world.stats.allTimeBest.connections[0].weight, -0.7f);
    EXPECT_EQ(world.stats.currentBest.color, world.animals[3].network.color);
}

TEST(WorldStep, StoredNetworksStayEmptyUntilAScoreRisesAboveZero) {
    World world = seededWorld(35);
    for (Animal& animal : world.animals) animal.fitness = -1000.0f;
    const FrameInput noKeys;
    updateStep(world, SteeringMode::Kinematic, noKeys, nullptr);
    EXPECT_TRUE(world.stats.currentBest.empty());
    EXPECT_TRUE(world.stats.allTimeBest.empty());
    EXPECT_EQ(world.stats.bestAnimal, 0u);
}

TEST(WorldStep, SpaceRAndAFileKeyInOneFrameActFromItsFirstStep) {
    World world = seededWorld(36);
    WorldControls controls;
    FileActionState files;
    files.files = {"saves/a", "saves/b", "saves/c"};
    FrameInput input;
    input.press(Key::Space);
    input.press(Key::R);
    input.press(Key::Three);
    input.frameTime = 0.25f;
    stepWorld(world, controls, input, &files);

    EXPECT_TRUE(controls.fastMode);
    EXPECT_EQ(controls.steeringMode, SteeringMode::Momentum);
    EXPECT_EQ(controls.stepsPerFrame, 7200);
    EXPECT_EQ(files.selected, 1) << "a file key acts once per frame";
    EXPECT_EQ(world.stats.elapsed, 0.25f) << "real time grows once per frame";

    World witness = seededWorld(36);
    const FrameInput noKeys;
    for (int step = 0; step < 7200; ++step) updateStep(witness, SteeringMode::Momentum, noKeys, nullptr);
    EXPECT_EQ(world.stats.generation, witness.stats.generation);
    EXPECT_TRUE(sameBits(world.stats.generationTime, witness.stats.generationTime));
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_TRUE(sameBits(world.animals[i].position.x, witness.animals[i].position.x));
        EXPECT_TRUE(sameBits(world.animals[i].fitness, witness.animals[i].fitness));
    }
}

TEST(WorldReset, ClearsTheRunButKeepsElapsedStoredNetworksAndStorage) {
    World world = seededWorld(37);
    stepsUntilGenerationEnds(world);
    world.stats.elapsed = 12.5f;
    ASSERT_FALSE(world.stats.allTimeBest.empty());
    const Network keptBest = world.stats.allTimeBest;
    const Animal* storage = world.animals.data();

    resetWorld(world);
    EXPECT_EQ(world.animals.size(), 50u);
    EXPECT_EQ(world.food.size(), 100u);
    EXPECT_EQ(world.animals.data(), storage) << "the best animal is a place in this array";
    EXPECT_TRUE(world.stats.history.empty());
    EXPECT_EQ(world.stats.generation, 0);
    EXPECT_EQ(world.stats.bestScore, 0.0f);
    EXPECT_EQ(world.stats.generationBest, 0.0f);
    EXPECT_EQ(world.stats.generationTime, 0.0f);
    EXPECT_EQ(world.stats.animalsAlive, 50);
    EXPECT_EQ(world.stats.bestAnimal, 0u);
    EXPECT_EQ(world.stats.elapsed, 12.5f);
    for (std::size_t p = 0; p < 1248; ++p)
        ASSERT_EQ(world.stats.allTimeBest.connections[p].weight, keptBest.connections[p].weight);
}

TEST(Breeding, ElitesKeptChildrenBredEveryoneRestarted) {
    seedRandom(41);
    std::vector<Animal> population;
    createPopulation(population);
    for (std::size_t i = 0; i < population.size(); ++i) {
        population[i].fitness = static_cast<float>((i * 37) % 50) - 10.0f;  // distinct, some negative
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
    const Network fittest = population[first].network;
    const Network runnerUp = population[second].network;
    const Connection* fittestStorage = population[first].network.connections.data();

    breedNextGeneration(population);

    EXPECT_EQ(population[0].network.connections.data(), fittestStorage) << "moved, never copied";
    for (std::size_t p = 0; p < 1248; ++p) {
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
        EXPECT_EQ(animal.heading, std::floor(animal.heading));
        EXPECT_TRUE(animal.heading >= 0 && animal.heading <= 360);
        EXPECT_TRUE(animal.position.x >= 0 && animal.position.x <= 1200 && animal.position.x == std::floor(animal.position.x));
        if (i < 2) continue;
        EXPECT_EQ(animal.network.color.a, 255);
        for (std::size_t p = 0; p < 1248; ++p) {
            const float w = animal.network.connections[p].weight;
            ASSERT_TRUE(sameBits(w, fittest.connections[p].weight) || sameBits(w, runnerUp.connections[p].weight) ||
                        isWeightValue(w));
        }
    }
}

TEST(Breeding, DrawOrderOfElitesAndChildren) {
    seedRandom(42);
    std::vector<Animal> population;
    createPopulation(population);
    for (std::size_t i = 0; i < population.size(); ++i) population[i].fitness = 100.0f - static_cast<float>(i);
    std::vector<Network> parents = {population[0].network, population[1].network};
    Network expectedChild = population[2].network;
    expectedChild.color = population[0].network.color;

    const uint64_t seed = 4242;
    seedRandom(seed);
    breedNextGeneration(population);

    seedRandom(seed);
    const float heading0 = static_cast<float>(randomValue(0, 360));
    const float x0 = static_cast<float>(randomValue(0, 1200));
    const float y0 = static_cast<float>(randomValue(0, 1200));
    randomValue(0, 360), randomValue(0, 1200), randomValue(0, 1200);  // position 1
    expectedChild.breedFrom(parents);
    const float heading2 = static_cast<float>(randomValue(0, 360));
    EXPECT_EQ(population[0].heading, heading0);
    EXPECT_EQ(population[0].position.x, x0);
    EXPECT_EQ(population[0].position.y, y0);
    EXPECT_EQ(population[2].heading, heading2);
    EXPECT_EQ(population[2].network.color, expectedChild.color);
    for (std::size_t p = 0; p < 1248; ++p)
        ASSERT_TRUE(sameBits(population[2].network.connections[p].weight, expectedChild.connections[p].weight));
}

TEST(Breeding, ColourArithmeticTruncatesAndWraps) {
    struct Case { int channel, d, expected; };
    const Case cases[] = {{100, -1, 97}, {100, 1, 102}, {2, -1, 0}, {0, -1, 254},
                          {0, -10, 231}, {255, 10, 24}, {77, 0, 77}};
    for (const Case& c : cases)
        EXPECT_EQ(mutateChannel(static_cast<uint8_t>(c.channel), c.d), c.expected) << c.channel << " " << c.d;
}
