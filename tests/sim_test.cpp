/*
 * Pins the parts of a simulation step to worked numbers: creating and respawning, sensing, the two
 * movement models, and feeding with its scoring and deaths. Random results are checked by
 * replaying a second generator from the same seed or state, which tests the order and number of
 * draws too. The functions hand data on through the animal: sensing leaves the distance and
 * bearing that the network inputs and the scoring read. Most tests therefore set those fields by
 * hand and call one function alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/rng.h"
#include "sim/feeding.h"
#include "sim/locomotion.h"
#include "sim/population.h"
#include "sim/sensing.h"
#include "test_support.h"

TEST(Creation, PelletsTakeTheFirstDrawsThenAnimals) {
    Rng rng(21);
    std::vector<Food> food;
    std::vector<Animal> animals;
    spawnFood(food, rng, classicRules());
    createPopulation(animals, rng, classicRules());
    ASSERT_EQ(food.size(), 100u);
    ASSERT_EQ(animals.size(), 50u);

    // The replay must draw in the same order as the creation: x, y, the two velocity parts, then
    // the inner and outer colour. One draw added, dropped or swapped shifts what follows, and
    // every later pellet and animal stops matching.
    Rng replay(21);
    for (const Food& pellet : food) {
        EXPECT_EQ(pellet.position.x, static_cast<float>(replay.randomValue(0, classicRules().world.width)));
        EXPECT_EQ(pellet.position.y, static_cast<float>(replay.randomValue(0, classicRules().world.height)));
        EXPECT_EQ(pellet.velocity.x, static_cast<float>(replay.randomValue(-10, 10)));
        EXPECT_EQ(pellet.velocity.y, static_cast<float>(replay.randomValue(-10, 10)));
        const Color inner = randomOpaqueColor(replay);
        const Color outer = randomOpaqueColor(replay);
        EXPECT_EQ(pellet.innerColor, inner);
        EXPECT_EQ(pellet.outerColor, outer);
        EXPECT_EQ(pellet.nutrition, 50.0f);
        EXPECT_EQ(pellet.radius, 5.0f);
        EXPECT_FALSE(pellet.eaten);
    }
    // Each animal: its network's 1251 draws, then x and y.
    for (const Animal& animal : animals) {
        // Only the network's colour is compared directly, but the position drawn after it matches
        // only if the whole network took as many draws as this one.
        const Network network = randomNetwork(replay, classicLayers());
        EXPECT_EQ(animal.network.color, network.color);
        EXPECT_EQ(animal.position.x, static_cast<float>(replay.randomValue(0, classicRules().world.width)));
        EXPECT_EQ(animal.position.y, static_cast<float>(replay.randomValue(0, classicRules().world.height)));
        EXPECT_EQ(animal.heading, 50.0f);
        EXPECT_EQ(animal.energy, 250.0f);
        EXPECT_EQ(animal.acceleration, 200.0f);
        EXPECT_TRUE(animal.alive);
        EXPECT_FALSE(animal.elite);
        EXPECT_EQ(animal.facing.x, 0.0f);
        EXPECT_EQ(animal.foodDirection.y, 0.0f);
    }

    spawnFood(food, rng, classicRules());
    EXPECT_EQ(food.size(), 200u) << "appends, does not replace";
}

TEST(Creation, RespawnKeepsNutritionRadiusAndColours) {
    Rng rng(22);
    std::vector<Food> food;
    spawnFood(food, rng, classicRules());
    const std::vector<Food> before = food;
    for (Food& pellet : food) pellet.eaten = true;

    Rng respawn(5);
    respawnFood(food, respawn, classicRules());
    // A respawn takes four draws per pellet. If it drew colours as well, the replay would be out
    // of step from the second pellet on, even if the old colours were put back afterwards.
    Rng replay(5);
    for (std::size_t i = 0; i < food.size(); ++i) {
        EXPECT_FALSE(food[i].eaten);
        EXPECT_EQ(food[i].position.x, static_cast<float>(replay.randomValue(0, classicRules().world.width)));
        EXPECT_EQ(food[i].position.y, static_cast<float>(replay.randomValue(0, classicRules().world.height)));
        EXPECT_EQ(food[i].velocity.x, static_cast<float>(replay.randomValue(-10, 10)));
        EXPECT_EQ(food[i].velocity.y, static_cast<float>(replay.randomValue(-10, 10)));
        EXPECT_EQ(food[i].innerColor, before[i].innerColor);
        EXPECT_EQ(food[i].outerColor, before[i].outerColor);
        EXPECT_EQ(food[i].nutrition, 50.0f);
        EXPECT_EQ(food[i].radius, 5.0f);
    }
}

TEST(Sensing, NearestUneatenPelletLaterWinsTies) {
    Rng rng(1);
    Animal animal = animalAt(rng, 100, 100);
    // Two pellets at distance 5, one eaten pellet closer than both.
    std::vector<Food> food = {pelletAt(500, 500), pelletAt(103, 104), pelletAt(101, 100, true), pelletAt(97, 96)};
    // The pellets at offsets (3, 4) and (-3, -4) are both exactly 5 away, and the eaten one at
    // distance 1 must not count. The bearing tells which of the two won, as the distance cannot.
    senseFood(animal, food);
    EXPECT_EQ(animal.foodDistance, 5.0f);
    EXPECT_EQ(animal.foodBearing, std::atan2(-4.0f, -3.0f)) << "the later of two equal pellets";

    for (Food& pellet : food) pellet.eaten = true;
    // With nothing left to eat the distance is infinite, yet the bearing stays a usable angle:
    // from (100, 100) to the first pellet at (500, 500) it is atan2(400, 400). The input made from
    // the infinite distance must be 1, not NaN.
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
    // The distance input starts at 0.5 for a pellet at the animal's own place and reaches 1 at
    // infinity.
    EXPECT_EQ(animal.network.layers[0].neurons[0].value, 0.5f);
}

TEST(Sensing, InputsFromFacingAndFoodDirection) {
    Rng rng(1);
    Animal animal = animalAt(rng, 0, 0);
    // A zero vector has no direction, and dividing it by its length would put NaN into the
    // network. It must give 0 for both inputs instead.
    writeInputs(animal);  // fresh animal: both vectors (0, 0)
    EXPECT_EQ(animal.network.layers[0].neurons[1].value, 0.0f);
    EXPECT_EQ(animal.network.layers[0].neurons[2].value, 0.0f);

    animal.facing = {1, 0};
    // Facing (1, 0) against the normalised (0, 1) has a dot product of 0 and a cross product of 1,
    // the two values expected below. Without normalising, the second would be 3.
    animal.foodDirection = {0, 3};  // straight below on screen; normalised first
    writeInputs(animal);
    EXPECT_EQ(animal.network.layers[0].neurons[1].value, 0.0f);
    EXPECT_EQ(animal.network.layers[0].neurons[2].value, 1.0f) << "food to the right is positive";
}

TEST(Kinematic, HeadingWrapsAt360) {
    EXPECT_EQ(wrapHeading(-0.01f), 359.99f);
    // More than one full turn has to come off: 725.5 - 720 = 5.5, where a single subtraction of
    // 360 would leave 365.5.
    EXPECT_EQ(wrapHeading(725.5f), 5.5f);
    EXPECT_EQ(wrapHeading(360.0f), 0.0f);
}

// One step of the Kinematic model from a given speed, heading and outputs.
TEST(Kinematic, OneStepFromEachState) {
    // The rows fix the order inside a step: decay or the reset of a negative speed, then the move,
    // then thrust and turning. A speed of 0.1 decays by 0.25 to -0.15 and moves the animal
    // slightly backwards; the next row starts from that -0.15 and gets 0 with no move. Thrust of
    // 200 / 120 shows in the speed but not yet in the position.
    struct Case {
        const char* what;
        float speed, heading;
        float outputs[4];  // forward, back, right, left
        bool keepSpeed;
        float speedAfter, headingAfter, movedX;
    };
    const float dt = 1.0f / 120.0f;
    const Case cases[] = {
        {"no output: the speed decays", 1, 0, {0, 0, 0, 0}, false, 0.75f, 0, 0.75f * dt},
        {"decay overshoots below zero for this step's move", 0.1f, 0, {0, 0, 0, 0}, false, 0.1f - 0.25f, 0,
         (0.1f - 0.25f) * dt},
        {"a negative speed becomes 0 before the move", -0.15f, 0, {0, 0, 0, 0}, false, 0, 0, 0},
        {"a held steering key suspends the decay", 1, 0, {0, 0, 0, 0}, true, 1, 0, dt},
        {"forward adds after the move", 0, 0, {1, 0, 0, 0}, true, 200 * dt, 0, 0},
        {"back only while moving", 0, 0, {0, 1, 0, 0}, true, 0, 0, 0},
        {"right and left cancel", 120, 0, {0, 0, 1, 1}, true, 120, 0, 1.0f},
        {"right turns toward increasing heading", 0, 1, {0, 0, 1, 0}, true, 0, 1 + 4 * dt, 0},
        {"left wraps below 0 only at the next step", 0, 0, {0, 0, 0, 1}, true, 0, -4 * dt, 0},
    };
    Rng rng(1);
    Animal animal = animalAt(rng, 10, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One animal serves all rows, so whatever a step changes and the next one reads is set
        // anew here.
        animal.position = {10, 20};
        animal.speed = c.speed;
        animal.heading = c.heading;
        setOutputs(animal, c.outputs[0], c.outputs[1], c.outputs[2], c.outputs[3]);
        moveKinematic(animal, c.keepSpeed, classicRules());
        EXPECT_FLOAT_EQ(animal.speed, c.speedAfter);
        EXPECT_FLOAT_EQ(animal.heading, c.headingAfter);
        // Facing comes from the heading before this step's turn: in the row that turns left it is
        // still exactly (1, 0), although the heading has already become -4 / 120.
        if (c.heading == 0) {
            EXPECT_EQ(animal.facing.x, 1.0f);
            EXPECT_EQ(animal.facing.y, 0.0f);
            EXPECT_NEAR(animal.position.x, 10 + c.movedX, 1e-5);
            EXPECT_EQ(animal.position.y, 20.0f);
        }
    }
}

TEST(Kinematic, ForwardReachesTheLimitAfter177StepsAndNeverPassesOneIncrement) {
    Rng rng(1);
    Animal animal = animalAt(rng, 600, 600);
    setOutputs(animal, 1, 0, 0, 0);
    int firstAtLimit = 0;
    float highest = 0;
    // Runs far past the first arrival at the limit, so that the highest speed also covers the
    // later ups and downs around it.
    for (int step = 1; step <= 3000; ++step) {
        moveKinematic(animal, false, classicRules());
        if (firstAtLimit == 0 && animal.speed >= 250) firstAtLimit = step;
        highest = std::max(highest, animal.speed);
    }
    // Each step gains 200 / 120 and loses 0.25, about 1.417 in all; 250 / 1.417 is about 176.5, so
    // the 177th step is the first to get there.
    EXPECT_EQ(firstAtLimit, 177);
    // The limit decides whether thrust is added and does not cut the result, so a speed just under
    // 250 may still rise by one full increment.
    EXPECT_LE(highest, 250.0f + 200.0f / 120.0f);
}

TEST(Momentum, DragThrustAndRest) {
    Rng rng(1);
    Animal animal = animalAt(rng, 0, 0);
    animal.heading = 0;
    setOutputs(animal, 0, 0, 0, 0);

    // Drag takes 500 / 120, about 4.17, off the speed. It may stop the animal but not reverse it:
    // 3 - 4.17 must become 0, not -1.17.
    animal.velocity = {3, 0};
    moveMomentum(animal, classicRules());
    EXPECT_EQ(animal.velocity.x, 0.0f) << "drag of 500/120 stops a velocity of 3";

    animal.velocity = {0.03f, 0.04f};
    moveMomentum(animal, classicRules());
    EXPECT_EQ(animal.velocity.x, 0.0f);
    EXPECT_EQ(animal.velocity.y, 0.0f);

    // Starting from rest, the speed after the step is the whole thrust of 750 / 120 = 6.25: drag
    // takes nothing from thrust added in the same step.
    setOutputs(animal, 1, 0, 0, 0);
    moveMomentum(animal, classicRules());
    EXPECT_FLOAT_EQ(animal.velocity.x, 750.0f / 120.0f);
    EXPECT_EQ(animal.velocity.y, 0.0f);

    Animal still = animalAt(rng, 0, 0);
    setOutputs(still, 0, 1, 0, 0);  // back alone while the Kinematic speed is 0
    moveMomentum(still, classicRules());
    EXPECT_EQ(still.velocity.x, 0.0f);
    EXPECT_EQ(still.velocity.y, 0.0f);

    // Drag and thrust would leave about 602, so the cap must work on the result and also bring
    // down a speed that was already too high.
    animal.velocity = {600, 0};
    setOutputs(animal, 1, 0, 0, 0);
    moveMomentum(animal, classicRules());
    EXPECT_FLOAT_EQ(animal.velocity.x, 500.0f) << "capped";
}

// One feeding step of an animal at (100, 100) facing right, against a few
// pellets: which pellet it eats, its energy, fitness and life afterwards.
TEST(Feeding, OneStepFromEachSituation) {
    struct Case {
        const char* what;
        std::vector<Food> food;
        float energy, foodBearing, foodDistance;
        int eaten;  // index of the pellet eaten, or -1
        float energyAfter;
        bool aliveAfter;
        float fitnessAfter;  // checked when not NaN
    };
    const float dt = 1.0f / 120.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Energy is paid first, then the meal is eaten, then death is decided: 0.1 - 0.21 is below 0,
    // but the 50 from the pellet comes in time. Each row keeps a pellet uneaten, since eating the
    // last one would refill the food and clear the flags compared below. Fitness uses the bearing
    // and distance set on the animal, not the pellets' real places: a bearing of pi and a distance
    // of 400 give (-1 + (1 - 400 / 200)) / 120, about -0.017.
    const std::vector<Case> cases = {
        {"a meal in the last moment saves the animal", {pelletAt(500, 500), pelletAt(104, 100)}, 0.1f, 0, 3, 1,
         0.1f - 25 * dt + 50, true, nan},
        {"energy reaching exactly 0 kills", {pelletAt(900, 900)}, 25 * dt, 0, 3, -1, 0, false, nan},
        {"an eaten pellet is skipped; the earliest touched one eaten; one meal per step",
         {pelletAt(300, 300), pelletAt(103, 100, true), pelletAt(106, 100), pelletAt(109, 100)}, 250, 0, 3, 2,
         250 - 25 * dt + 50, true, nan},
        {"fitness rewards alignment and nearness (food behind, far)", {pelletAt(-5000, -5000)}, 250,
         3.14159265f, 400, -1, 250 - 25 * dt, true, dt * (-1.0f + (1 - 2.0f))},
        {"a meal straight ahead adds 10 plus 10 times the alignment", {pelletAt(105, 100), pelletAt(900, 900)}, 250, 0, 5, 0,
         250 - 25 * dt + 50, true, (dt * (1.0f + (1 - 5.0f / 200.0f)) + 10) + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rng rng(1);
        Animal animal = animalAt(rng, 100, 100);
        animal.facing = {1, 0};
        animal.energy = c.energy;
        animal.foodBearing = c.foodBearing;
        animal.foodDistance = c.foodDistance;
        std::vector<Food> food = c.food;
        int32_t alive = 50;
        eatAndScore(animal, food, alive, rng, classicRules());
        for (std::size_t i = 0; i < food.size(); ++i)
            EXPECT_EQ(food[i].eaten, c.food[i].eaten || static_cast<int>(i) == c.eaten) << "pellet " << i;
        EXPECT_FLOAT_EQ(animal.energy, c.energyAfter);
        EXPECT_EQ(animal.alive, c.aliveAfter);
        EXPECT_EQ(alive, c.aliveAfter ? 50 : 49);
        if (!std::isnan(c.fitnessAfter)) {
            EXPECT_NEAR(animal.fitness, c.fitnessAfter, 1e-5);
        }
        // A second step on the same animal: one that is already dead must not lower the count of
        // the living again.
        eatAndScore(animal, food, alive, rng, classicRules());
        if (!c.aliveAfter) {
            EXPECT_EQ(alive, 49) << "a death counts once";
        }
    }
}

TEST(Feeding, EatingTheLastPelletRespawnsAll) {
    Rng rng(8);
    std::vector<Food> food;
    spawnFood(food, rng, classicRules());
    for (Food& pellet : food) pellet.eaten = true;
    food[40].eaten = false;
    food[40].position = {100, 100};
    const std::vector<Food> before = food;
    Animal animal = animalAt(rng, 98, 100);
    animal.facing = {1, 0};
    int32_t alive = 50;
    // Copied just before the meal, so the respawn below starts from the same state. The positions
    // agree only if eating draws nothing before the refill.
    Rng expected = rng;
    eatAndScore(animal, food, alive, rng, classicRules());
    std::vector<Food> respawned = before;
    respawnFood(respawned, expected, classicRules());
    for (std::size_t i = 0; i < food.size(); ++i) {
        EXPECT_FALSE(food[i].eaten);
        EXPECT_EQ(food[i].innerColor, before[i].innerColor);
        EXPECT_EQ(food[i].outerColor, before[i].outerColor);
        EXPECT_TRUE(sameBits(food[i].position.x, respawned[i].position.x) &&
                    sameBits(food[i].position.y, respawned[i].position.y))
            << "the refill draws from the world's generator, pellet " << i;
    }
}

// The only pellet is out of reach and stays uneaten, so no meal or refill interferes. Paying 25 /
// 120 a step, 250 energy would last exactly 1200 steps; rounding in float leaves a tiny rest after
// the 1200th, so death comes one step later. Changing the order or precision of that subtraction
// can move this number.
TEST(Feeding, AnAnimalThatNeverEatsDiesInIts1201stStep) {
    Rng rng(1);
    int32_t alive = 50;
    std::vector<Food> food = {pelletAt(-5000, -5000)};
    Animal animal = animalAt(rng, 0, 0);
    int steps = 0;
    // The bound of 2000 ends the loop with a failed check, instead of a hang, if the animal never
    // dies.
    while (animal.alive && steps < 2000) {
        ++steps;
        eatAndScore(animal, food, alive, rng, classicRules());
    }
    EXPECT_EQ(steps, 1201);
}
