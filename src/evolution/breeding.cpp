#include "evolution/breeding.h"

#include <algorithm>
#include <cassert>

#include "platform/random.h"

uint8_t mutateChannel(uint8_t channel, int d) {
    const float shifted = static_cast<float>(channel) + static_cast<float>(d) / 100.0f * 255.0f;
    return static_cast<uint8_t>(static_cast<int>(shifted) & 0xff);
}

void Network::breedFrom(const std::vector<Network>& parents) {
    assert(parents.size() == 2);
    const std::vector<Connection>& fittest = parents[0].connections;
    const std::vector<Connection>& second = parents[1].connections;
    assert(fittest.size() == connections.size() && second.size() == connections.size());
    for (std::size_t j = 0; j < connections.size(); ++j) {
        const int a = randomValue(0, 100);
        if (a <= 50) {
            setWeight(j, fittest[j].weight);
        } else if (a < 80) {
            setWeight(j, second[j].weight);
        } else {
            color.r = mutateChannel(color.r, randomValue(-10, 10));
            color.g = mutateChannel(color.g, randomValue(-10, 10));
            color.b = mutateChannel(color.b, randomValue(-10, 10));
            setWeight(j, randomWeight());
        }
    }
}

void breedNextGeneration(std::vector<Animal>& population) {
    std::vector<Network> parents;
    breedNextGeneration(population, parents);
}

void breedNextGeneration(std::vector<Animal>& population, std::vector<Network>& parents) {
    assert(population.size() >= 2);
    std::sort(population.begin(), population.end(),
              [](const Animal& a, const Animal& b) { return a.fitness > b.fitness; });

    // Copies of the two fittest networks; assigning over the copies of the
    // previous generation reuses their storage.
    parents.resize(2);
    parents[0] = population[0].network;
    parents[1] = population[1].network;
    const Color bestColor = population[0].network.color;

    for (std::size_t i = 0; i < population.size(); ++i) {
        Animal& animal = population[i];
        if (i < 2) {
            animal.elite = true;
        } else {
            animal.network.color = bestColor;
            animal.elite = false;
            animal.network.breedFrom(parents);
        }
        animal.alive = true;
        animal.energy = 250.0f;
        animal.fitness = 0.0f;
        animal.speed = 0.0f;
        animal.velocity = {0.0f, 0.0f};
        animal.heading = static_cast<float>(randomValue(0, 360));
        animal.position.x = static_cast<float>(randomValue(0, worldWidth));
        animal.position.y = static_cast<float>(randomValue(0, worldHeight));
    }
}
