#include "evolution/breeding.h"

#include <algorithm>
#include <cassert>

#include "base/rng.h"
#include "base/worker_team.h"

uint8_t mutateChannel(uint8_t channel, int d) {
    const float shifted = static_cast<float>(channel) + static_cast<float>(d) / 100.0f * 255.0f;
    return static_cast<uint8_t>(static_cast<int>(shifted) & 0xff);
}

namespace {

// The draws of one child's weights, in connection order: `put(j, weight)`
// receives weight j, the colour changes with each mutation. breedFrom writes
// each weight in place; the threaded breeding writes them to a buffer that
// other threads copy in. One body for both, so that both draw alike.
template <class Put>
void drawChildWeights(std::size_t count, const std::vector<Network>& parents, Rng& rng, Color& childColor,
                      const Rules::Breeding& rules, Put put) {
    assert(parents.size() == 2);
    // The packed copies hold the same weights as the connections, contiguous.
    const std::vector<float>& fittest = parents[0].packedWeights;
    const std::vector<float>& second = parents[1].packedWeights;
    assert(parents[0].packedWeightsMatch() && parents[1].packedWeightsMatch());
    assert(fittest.size() == count && second.size() == count);
    // The generator and the colour work as locals, kept in registers: in
    // place, every weight written (and its version count) could be a write to
    // them as far as the compiler knows, and each draw would wait for the
    // state to go through memory. Both go back at the end.
    Rng draws = rng;
    Color color = childColor;
    // Which parent a weight comes from is a coin toss the processor cannot
    // predict, so it picks an address rather than a branch.
    const float* const sources[2] = {fittest.data(), second.data()};
    const int mutationFrom = rules.mutationFrom;
    const int firstParentUpTo = rules.firstParentUpTo;
    const int change = rules.colourChange;
    for (std::size_t j = 0; j < count; ++j) {
        const int a = draws.randomValue(0, 100);
        if (a < mutationFrom) {
            put(j, sources[a > firstParentUpTo][j]);
        } else {
            color.r = mutateChannel(color.r, draws.randomValue(-change, change));
            color.g = mutateChannel(color.g, draws.randomValue(-change, change));
            color.b = mutateChannel(color.b, draws.randomValue(-change, change));
            put(j, randomWeight(draws));
        }
    }
    childColor = color;
    rng = draws;
}

// The restart of every animal after its breeding: alive, fed, still, at a
// random place and heading (three draws).
void restart(Animal& animal, Rng& rng, const Rules& rules) {
    animal.alive = true;
    animal.energy = rules.energy.start;
    animal.fitness = 0.0f;
    animal.speed = 0.0f;
    animal.velocity = {0.0f, 0.0f};
    animal.heading = static_cast<float>(rng.randomValue(0, 360));
    animal.position.x = static_cast<float>(rng.randomValue(0, rules.world.width));
    animal.position.y = static_cast<float>(rng.randomValue(0, rules.world.height));
}

}  // namespace

void breedFrom(Network& child, const std::vector<Network>& parents, Rng& rng, const Rules::Breeding& rules) {
    drawChildWeights(child.connections.size(), parents, rng, child.color, rules,
                     [&child](std::size_t j, float weight) { child.setWeight(j, weight); });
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
        restart(animal, rng, rules);
    }
}

void breedNextGeneration(std::vector<Animal>& population, BreedingScratch& scratch, Rng& rng, const Rules& rules,
                         WorkerTeam* team) {
    if (team == nullptr || team->size() < 2) {
        breedNextGeneration(population, scratch.parents, rng, rules);
        return;
    }
    assert(population.size() >= 2);
    std::sort(population.begin(), population.end(),
              [](const Animal& a, const Animal& b) { return a.fitness > b.fitness; });
    std::vector<Network>& parents = scratch.parents;
    parents.resize(2);
    parents[0] = population[0].network;
    parents[1] = population[1].network;
    const Color bestColor = population[0].network.color;

    // Every draw stays on the caller, in the one-thread order: animal after
    // animal, a child's weights, then its restart. What the draws give is
    // written to the animal at once, except a child's weights, which go to a
    // buffer; the workers copy them into the networks (the connections and
    // the packed copy, a child's 30 kB) a block behind. So phase p draws
    // block p on the caller while the workers copy block p - 1 in: the two
    // touch different animals, and different halves of the buffer.
    const std::size_t count = population.size();
    const std::size_t weights = parents[0].packedWeights.size();
    const std::size_t blocks = (count + breedingBlock - 1) / breedingBlock;
    const std::size_t survivors = static_cast<std::size_t>(rules.breeding.survivors);
    scratch.drawn.resize(2 * breedingBlock * weights);
    const int32_t copiers = team->size() - 1;
    for (std::size_t phase = 0; phase <= blocks; ++phase) {
        team->run(team->size(), [&](int32_t job, int32_t) {
            if (job == 0) {
                if (phase == blocks) return;
                float* drawn = scratch.drawn.data() + phase % 2 * breedingBlock * weights;
                const std::size_t end = std::min(count, (phase + 1) * breedingBlock);
                for (std::size_t i = phase * breedingBlock; i < end; ++i, drawn += weights) {
                    Animal& animal = population[i];
                    if (i < survivors) {
                        animal.elite = true;
                    } else {
                        animal.network.color = bestColor;
                        animal.elite = false;
                        assert(animal.network.connections.size() == weights);
                        drawChildWeights(weights, parents, rng, animal.network.color, rules.breeding,
                                         [drawn](std::size_t j, float weight) { drawn[j] = weight; });
                    }
                    restart(animal, rng, rules);
                }
                return;
            }
            if (phase == 0) return;
            // This copier's share of the previous block's animals.
            const std::size_t first = (phase - 1) * breedingBlock;
            const std::size_t size = std::min(count, phase * breedingBlock) - first;
            const std::size_t begin = size * static_cast<std::size_t>(job - 1) / static_cast<std::size_t>(copiers);
            const std::size_t end = size * static_cast<std::size_t>(job) / static_cast<std::size_t>(copiers);
            const float* block = scratch.drawn.data() + (phase - 1) % 2 * breedingBlock * weights;
            for (std::size_t k = begin; k < end; ++k) {
                if (first + k < survivors) continue;
                Network& child = population[first + k].network;
                const float* drawn = block + k * weights;
                for (std::size_t j = 0; j < weights; ++j) child.setWeight(j, drawn[j]);
            }
        });
    }
}
