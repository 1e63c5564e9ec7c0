#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/random.h"
#include "sim/animal.h"
#include "sim/behaviour.h"

namespace {

Food pelletAt(float x, float y, bool eaten = false) {
    Food pellet;
    pellet.position = {x, y};
    pellet.eaten = eaten;
    return pellet;
}

Animal animalAt(float x, float y) {
    Animal animal;
    animal.network = randomNetwork();
    animal.position = {x, y};
    return animal;
}

void setOutputs(Animal& animal, float forward, float back, float right, float left) {
    animal.network.outputs = {forward, back, right, left};
}

}  // namespace

TEST(Creation, PelletsTakeTheFirstDrawsThenAnimals) {
    seedRandom(21);
    std::vector<Food> food;
    std::vector<Animal> animals;
    spawnFood(food);
    createPopulation(animals);
    ASSERT_EQ(food.size(), 100u);
    ASSERT_EQ(animals.size(), 50u);

    seedRandom(21);
    for (const Food& pellet : food) {
        EXPECT_EQ(pellet.position.x, static_cast<float>(randomValue(0, 1200)));
        EXPECT_EQ(pellet.position.y, static_cast<float>(randomValue(0, 1200)));
        EXPECT_EQ(pellet.velocity.x, static_cast<float>(randomValue(-10, 10)));
        EXPECT_EQ(pellet.velocity.y, static_cast<float>(randomValue(-10, 10)));
        const Color inner = {uint8_t(randomValue(0, 255)), uint8_t(randomValue(0, 255)), uint8_t(randomValue(0, 255)), 255};
        const Color outer = {uint8_t(randomValue(0, 255)), uint8_t(randomValue(0, 255)), uint8_t(randomValue(0, 255)), 255};
        EXPECT_EQ(pellet.innerColor, inner);
        EXPECT_EQ(pellet.outerColor, outer);
        EXPECT_EQ(pellet.nutrition, 50.0f);
        EXPECT_EQ(pellet.radius, 5.0f);
        EXPECT_FALSE(pellet.eaten);
    }
    // Each animal: its network's 1251 draws, then x and y.
    for (const Animal& animal : animals) {
        const Network network = randomNetwork();
        EXPECT_EQ(animal.network.color, network.color);
        EXPECT_EQ(animal.position.x, static_cast<float>(randomValue(0, 1200)));
        EXPECT_EQ(animal.position.y, static_cast<float>(randomValue(0, 1200)));
        EXPECT_EQ(animal.heading, 50.0f);
        EXPECT_EQ(animal.energy, 250.0f);
        EXPECT_EQ(animal.acceleration, 200.0f);
        EXPECT_TRUE(animal.alive);
        EXPECT_FALSE(animal.elite);
        EXPECT_EQ(animal.facing.x, 0.0f);
        EXPECT_EQ(animal.foodDirection.y, 0.0f);
    }

    spawnFood(food);
    EXPECT_EQ(food.size(), 200u) << "appends, does not replace";
}

TEST(Creation, RespawnKeepsNutritionRadiusAndColours) {
    seedRandom(22);
    std::vector<Food> food;
    spawnFood(food);
    const std::vector<Food> before = food;
    for (Food& pellet : food) pellet.eaten = true;

    seedRandom(5);
    respawnFood(food);
    seedRandom(5);
    for (std::size_t i = 0; i < food.size(); ++i) {
        EXPECT_FALSE(food[i].eaten);
        EXPECT_EQ(food[i].position.x, static_cast<float>(randomValue(0, 1200)));
        EXPECT_EQ(food[i].position.y, static_cast<float>(randomValue(0, 1200)));
        EXPECT_EQ(food[i].velocity.x, static_cast<float>(randomValue(-10, 10)));
        EXPECT_EQ(food[i].velocity.y, static_cast<float>(randomValue(-10, 10)));
        EXPECT_EQ(food[i].innerColor, before[i].innerColor);
        EXPECT_EQ(food[i].outerColor, before[i].outerColor);
        EXPECT_EQ(food[i].nutrition, 50.0f);
        EXPECT_EQ(food[i].radius, 5.0f);
    }
}

TEST(Sensing, NearestUneatenPelletLaterWinsTies) {
    seedRandom(1);
    Animal animal = animalAt(100, 100);
    // Two pellets at distance 5, one eaten pellet closer than both.
    std::vector<Food> food = {pelletAt(500, 500), pelletAt(103, 104), pelletAt(101, 100, true), pelletAt(97, 96)};
    senseFood(animal, food);
    EXPECT_EQ(animal.foodDistance, 5.0f);
    EXPECT_EQ(animal.foodBearing, std::atan2(-4.0f, -3.0f)) << "the later of two equal pellets";

    for (Food& pellet : food) pellet.eaten = true;
    senseFood(animal, food);
    EXPECT_EQ(animal.foodDistance, std::numeric_limits<float>::infinity());
    EXPECT_EQ(animal.foodBearing, std::atan2(400.0f, 400.0f)) << "points at the first pellet";
    writeInputs(animal);
    EXPECT_EQ(animal.network.layers[0].neurons[0].value, 1.0f);

    food = {pelletAt(100, 100)};
    senseFood(animal, food);
    EXPECT_EQ(animal.foodDistance, 0.0f);
    EXPECT_EQ(animal.foodBearing, 0.0f);
    writeInputs(animal);
    EXPECT_EQ(animal.network.layers[0].neurons[0].value, 0.5f);
}

TEST(Sensing, InputsFromFacingAndFoodDirection) {
    seedRandom(1);
    Animal animal = animalAt(0, 0);
    writeInputs(animal);  // fresh animal: both vectors (0, 0)
    EXPECT_EQ(animal.network.layers[0].neurons[1].value, 0.0f);
    EXPECT_EQ(animal.network.layers[0].neurons[2].value, 0.0f);

    animal.facing = {1, 0};
    animal.foodDirection = {0, 3};  // straight below on screen; normalised first
    writeInputs(animal);
    EXPECT_EQ(animal.network.layers[0].neurons[1].value, 0.0f);
    EXPECT_EQ(animal.network.layers[0].neurons[2].value, 1.0f) << "food to the right is positive";
}

TEST(Kinematic, HeadingWrapsAt360) {
    EXPECT_EQ(wrapHeading(-0.01f), 359.99f);
    EXPECT_EQ(wrapHeading(725.5f), 5.5f);
    EXPECT_EQ(wrapHeading(360.0f), 0.0f);
}

TEST(Kinematic, SpeedDecaysWithoutOutputsAndStopsAtZero) {
    seedRandom(1);
    Animal animal = animalAt(0, 0);
    setOutputs(animal, 0, 0, 0, 0);
    animal.speed = 1;
    const FrameInput noKeys;
    moveKinematic(animal, noKeys);
    EXPECT_EQ(animal.speed, 0.75f);
    for (int i = 0; i < 3; ++i) moveKinematic(animal, noKeys);
    EXPECT_EQ(animal.speed, 0.0f);
    moveKinematic(animal, noKeys);
    EXPECT_EQ(animal.speed, 0.0f);

    for (Key key : {Key::W, Key::Down, Key::A, Key::D}) {
        FrameInput held;
        held.hold(key);
        animal.speed = 1;
        moveKinematic(animal, held);
        EXPECT_EQ(animal.speed, 1.0f) << "a held steering key suspends the decay";
    }
}

TEST(Kinematic, ForwardReachesTheLimitAfter177StepsAndNeverPassesOneIncrement) {
    seedRandom(1);
    Animal animal = animalAt(600, 600);
    setOutputs(animal, 1, 0, 0, 0);
    const FrameInput noKeys;
    int firstAtLimit = 0;
    float highest = 0;
    for (int step = 1; step <= 3000; ++step) {
        moveKinematic(animal, noKeys);
        if (firstAtLimit == 0 && animal.speed >= 250) firstAtLimit = step;
        highest = std::max(highest, animal.speed);
    }
    EXPECT_EQ(firstAtLimit, 177);
    EXPECT_LE(highest, 250.0f + 200.0f / 120.0f);
}

TEST(Kinematic, MovesWithLastStepsSpeedThenTurns) {
    seedRandom(1);
    Animal animal = animalAt(10, 20);
    animal.heading = 0;
    animal.speed = 120;
    setOutputs(animal, 0, 0, 1, 1);  // right and left cancel
    FrameInput held;
    held.hold(Key::W);
    moveKinematic(animal, held);
    EXPECT_EQ(animal.facing.x, 1.0f);
    EXPECT_EQ(animal.facing.y, 0.0f);
    EXPECT_FLOAT_EQ(animal.position.x, 11.0f);
    EXPECT_EQ(animal.position.y, 20.0f);
    EXPECT_EQ(animal.heading, 0.0f);
}

TEST(Momentum, DragThrustAndRest) {
    seedRandom(1);
    Animal animal = animalAt(0, 0);
    animal.heading = 0;
    setOutputs(animal, 0, 0, 0, 0);

    animal.velocity = {3, 0};
    moveMomentum(animal);
    EXPECT_EQ(animal.velocity.x, 0.0f) << "drag of 500/120 stops a velocity of 3";

    animal.velocity = {0.03f, 0.04f};
    moveMomentum(animal);
    EXPECT_EQ(animal.velocity.x, 0.0f);
    EXPECT_EQ(animal.velocity.y, 0.0f);

    setOutputs(animal, 1, 0, 0, 0);
    moveMomentum(animal);
    EXPECT_FLOAT_EQ(animal.velocity.x, 750.0f / 120.0f);
    EXPECT_EQ(animal.velocity.y, 0.0f);

    Animal still = animalAt(0, 0);
    setOutputs(still, 0, 1, 0, 0);  // back alone while the Kinematic speed is 0
    moveMomentum(still);
    EXPECT_EQ(still.velocity.x, 0.0f);
    EXPECT_EQ(still.velocity.y, 0.0f);

    animal.velocity = {600, 0};
    setOutputs(animal, 1, 0, 0, 0);
    moveMomentum(animal);
    EXPECT_FLOAT_EQ(animal.velocity.x, 500.0f) << "capped";
}

TEST(Feeding, MealsEnergyAndDeath) {
    seedRandom(1);
    Animal animal = animalAt(100, 100);
    animal.facing = {1, 0};
    animal.foodBearing = 0;
    animal.foodDistance = 3;
    animal.energy = 0.1f;
    int32_t alive = 50;
    std::vector<Food> food = {pelletAt(500, 500), pelletAt(104, 100)};
    eatAndScore(animal, food, alive);
    EXPECT_FLOAT_EQ(animal.energy, 50.1f - 25.0f / 120.0f);
    EXPECT_TRUE(animal.alive);
    EXPECT_TRUE(food[1].eaten);
    EXPECT_FALSE(food[0].eaten);
    EXPECT_EQ(alive, 50);

    Animal starving = animalAt(900, 900);
    starving.energy = stepSeconds * 25.0f;  // reaches exactly 0 in this step
    eatAndScore(starving, food, alive);
    EXPECT_EQ(starving.energy, 0.0f);
    EXPECT_FALSE(starving.alive);
    EXPECT_EQ(alive, 49);
    eatAndScore(starving, food, alive);
    EXPECT_EQ(alive, 49) << "a death counts once";
}

TEST(Feeding, EatsTheEarliestTouchedUneatenPelletOnly) {
    seedRandom(1);
    int32_t alive = 50;
    Animal animal = animalAt(100, 100);
    animal.facing = {1, 0};
    std::vector<Food> food = {pelletAt(300, 300), pelletAt(103, 100, true), pelletAt(106, 100), pelletAt(109, 100)};
    eatAndScore(animal, food, alive);
    EXPECT_TRUE(food[2].eaten) << "the eaten pellet is skipped, the next touched one eaten";
    EXPECT_FALSE(food[3].eaten) << "one meal per step";
    EXPECT_FALSE(food[0].eaten);
}

TEST(Feeding, EatingTheLastPelletRespawnsAll) {
    seedRandom(8);
    std::vector<Food> food;
    spawnFood(food);
    for (Food& pellet : food) pellet.eaten = true;
    food[40].eaten = false;
    food[40].position = {100, 100};
    const std::vector<Food> before = food;
    Animal animal = animalAt(98, 100);
    animal.facing = {1, 0};
    int32_t alive = 50;
    eatAndScore(animal, food, alive);
    int moved = 0;
    for (std::size_t i = 0; i < food.size(); ++i) {
        EXPECT_FALSE(food[i].eaten);
        EXPECT_EQ(food[i].innerColor, before[i].innerColor);
        EXPECT_EQ(food[i].outerColor, before[i].outerColor);
        moved += food[i].position.x != before[i].position.x || food[i].position.y != before[i].position.y;
    }
    EXPECT_GT(moved, 90);
}

TEST(Feeding, FitnessRewardsAlignmentAndNearness) {
    seedRandom(1);
    int32_t alive = 50;
    std::vector<Food> food = {pelletAt(-5000, -5000)};
    Animal animal = animalAt(0, 0);
    animal.facing = {0, 1};
    animal.foodBearing = 0;  // food to the right, facing down: alignment ~0
    animal.foodDistance = 400;
    eatAndScore(animal, food, alive);
    EXPECT_NEAR(animal.fitness, -1.0f / 120.0f, 1e-7);
}

TEST(Feeding, AnAnimalThatNeverEatsDiesInIts1201stStep) {
    seedRandom(1);
    int32_t alive = 50;
    std::vector<Food> food = {pelletAt(-5000, -5000)};
    Animal animal = animalAt(0, 0);
    int steps = 0;
    while (animal.alive && steps < 2000) {
        ++steps;
        eatAndScore(animal, food, alive);
    }
    EXPECT_EQ(steps, 1201);
}
