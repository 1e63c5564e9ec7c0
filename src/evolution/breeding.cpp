#include "evolution/breeding.h"

#include <algorithm>
#include <cassert>

#include "base/rng.h"

uint8_t mutateChannel(uint8_t channel, int d) {
    const float shifted = static_cast<float>(channel) + static_cast<float>(d) / 100.0f * 255.0f;
    return static_cast<uint8_t>(static_cast<int>(shifted) & 0xff);
}

void breedFrom(Network& child, const std::vector<Network>& parents, Rng& rng, const Rules::Breeding& rules) {
    assert(parents.size() == 2);
    // The packed copies hold the same weights as the connections, contiguous.
    const std::vector<float>& fittest = parents[0].packedWeights;
    const std::vector<float>& second = parents[1].packedWeights;
    assert(parents[0].packedWeightsMatch() && parents[1].packedWeightsMatch());
    assert(fittest.size() == child.connections.size() && second.size() == child.connections.size());
    // The generator and the colour work as locals, kept in registers: in
    // place, every weight written (and its version count) could be a write to
    // them as far as the compiler knows, and each draw would wait for the
    // state to go through memory. Both go back at the end.
    Rng draws = rng;
    Color color = child.color;
    // Which parent a weight comes from is a coin toss the processor cannot
    // predict, so it picks an address rather than a branch.
    const float* const sources[2] = {fittest.data(), second.data()};
    const int mutationFrom = rules.mutationFrom;
    const int firstParentUpTo = rules.firstParentUpTo;
    const int change = rules.colourChange;
    for (std::size_t j = 0; j < child.connections.size(); ++j) {
        const int a = draws.randomValue(0, 100);
        if (a < mutationFrom) {
            child.setWeight(j, sources[a > firstParentUpTo][j]);
        } else {
            color.r = mutateChannel(color.r, draws.randomValue(-change, change));
            color.g = mutateChannel(color.g, draws.randomValue(-change, change));
            color.b = mutateChannel(color.b, draws.randomValue(-change, change));
            child.setWeight(j, randomWeight(draws));
        }
    }
    child.color = color;
    rng = draws;
}

void breedNextGeneration(std::vector<Animal>& population, Rng& rng, const Rules& rules) {
    std::vector<Network> parents;
    breedNextGeneration(population, parents, rng, rules);
}

void breedNextGeneration(std::vector<Animal>& population, std::vector<Network>& parents, Rng& rng,
                         const Rules& rules) {
    assert(population.size() >= 2);
    std::sort(population.begin(), population.end(),
              [](const Animal& a, const Animal& b) { return a.fitness > b.fitness; });

    // Copies of the two fittest networks; assigning over the copies of the
    // previous generation reuses their storage.
    parents.resize(2);
    parents[0] = population[0].network;
    parents[1] = population[1].network;
    const Color bestColor = population[0].network.color;

    const std::size_t survivors = static_cast<std::size_t>(rules.breeding.survivors);
    for (std::size_t i = 0; i < population.size(); ++i) {
        Animal& animal = population[i];
        if (i < survivors) {
            animal.elite = true;
        } else {
            animal.network.color = bestColor;
            animal.elite = false;
            breedFrom(animal.network, parents, rng, rules.breeding);
        }
        animal.alive = true;
        animal.energy = rules.energy.start;
        animal.fitness = 0.0f;
        animal.speed = 0.0f;
        animal.velocity = {0.0f, 0.0f};
        animal.heading = static_cast<float>(rng.randomValue(0, 360));
        animal.position.x = static_cast<float>(rng.randomValue(0, rules.world.width));
        animal.position.y = static_cast<float>(rng.randomValue(0, rules.world.height));
    }
}
