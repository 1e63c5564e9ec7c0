#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/rng.h"
#include "base/worker_team.h"
#include "evolution/genome_map.h"

namespace {

// A population as the map reads it: `count` rows of `weights` floats.
struct Population {
    std::size_t weights = 0;
    std::vector<std::vector<float>> networks;

    std::vector<const float*> rows() const {
        std::vector<const float*> out;
        for (const std::vector<float>& n : networks) out.push_back(n.data());
        return out;
    }
};

// Small noise in -scale..scale, from the project's generator, so each case
// is the same on every machine.
float noise(Rng& rng, float scale) { return scale * (static_cast<float>(rng.randomValue(-1000, 1000)) / 1000.0f); }

// Networks spread along one direction of weight space (a random unit-free
// direction, amounts from -1 to 1), a second weaker one, and noise.
Population structured(std::size_t count, std::size_t weights, float second, float noiseScale, uint64_t seed) {
    Rng rng(seed);
    std::vector<float> base(weights), first(weights), other(weights);
    for (std::size_t k = 0; k < weights; ++k) {
        base[k] = noise(rng, 1.0f);
        first[k] = noise(rng, 1.0f);
        other[k] = noise(rng, 1.0f);
    }
    Population p;
    p.weights = weights;
    for (std::size_t i = 0; i < count; ++i) {
        const float a = noise(rng, 1.0f);
        const float b = noise(rng, second);
        std::vector<float> w(weights);
        for (std::size_t k = 0; k < weights; ++k) w[k] = base[k] + a * first[k] + b * other[k] + noise(rng, noiseScale);
        p.networks.push_back(w);
    }
    return p;
}

void expectValidShares(const GenomeMap& map) {
    EXPECT_GE(map.share[1], 0.0);
    EXPECT_GE(map.share[0], map.share[1]);
    EXPECT_LE(map.share[0] + map.share[1], 1.0);
}

double length(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x * x;
    return std::sqrt(s);
}

}  // namespace

TEST(GenomeMap, WeightsAlongOneDirectionGiveTheFirstComponentNearlyAll) {
    // Below and above the size at which the Gram matrix is no longer built.
    for (std::size_t count : {std::size_t{50}, genomeGramLimit + 44}) {
        const Population p = structured(count, 300, 0.0f, 0.002f, 7);
        const GenomeMap map = genomeMap(p.rows(), p.weights);
        EXPECT_GT(map.share[0], 0.99) << count << " networks";
        EXPECT_LT(map.share[1], 0.01) << count << " networks";
        expectValidShares(map);
        EXPECT_NEAR(length(map.axis[0]), 1.0, 1e-12);
    }
}

TEST(GenomeMap, TwoDirectionsShareTheVarianceInOrder) {
    // The second direction at half the first's spread: about a fifth of the
    // variance (1/4 of the first's), the noise almost nothing.
    for (std::size_t count : {std::size_t{40}, genomeGramLimit + 10}) {
        const Population p = structured(count, 200, 0.5f, 0.001f, 11);
        const GenomeMap map = genomeMap(p.rows(), p.weights);
        expectValidShares(map);
        EXPECT_GT(map.share[0] + map.share[1], 0.99) << count;
        EXPECT_GT(map.share[1], 0.08) << count;
        EXPECT_LT(map.share[1], 0.35) << count;
        // The axes are orthogonal unit vectors.
        double cross = 0.0;
        for (std::size_t k = 0; k < p.weights; ++k) cross += map.axis[0][k] * map.axis[1][k];
        EXPECT_NEAR(cross, 0.0, 1e-6) << count;
        EXPECT_NEAR(length(map.axis[1]), 1.0, 1e-12) << count;
    }
}

TEST(GenomeMap, IdenticalNetworksHaveNoVariance) {
    Population p = structured(30, 100, 0.0f, 0.0f, 3);
    for (std::vector<float>& n : p.networks) n = p.networks.front();
    const GenomeMap map = genomeMap(p.rows(), p.weights);
    EXPECT_EQ(map.share[0], 0.0);
    EXPECT_EQ(map.share[1], 0.0);
    EXPECT_EQ(length(map.axis[0]), 0.0);
    const std::array<double, 2> at = projectOnMap(map, p.networks[4].data());
    EXPECT_EQ(at[0], 0.0);
    EXPECT_EQ(at[1], 0.0);
}

TEST(GenomeMap, EdgeCasesOfSizeAndShape) {
    struct Case {
        std::size_t count;
        std::size_t weights;
    };
    // No network, one network, two (one direction only), one weight each,
    // more networks than weights.
    for (const Case c : {Case{0, 10}, Case{1, 10}, Case{2, 10}, Case{20, 1}, Case{60, 3}}) {
        const Population p = structured(c.count, c.weights, 1.0f, 0.3f, 5);
        const GenomeMap map = genomeMap(p.rows(), p.weights);
        expectValidShares(map);
        EXPECT_EQ(map.mean.size(), c.weights);
        if (c.count < 2) {
            EXPECT_EQ(map.share[0], 0.0) << c.count << " networks do not vary";
        }
        if (c.count == 2 || c.weights == 1) {
            EXPECT_NEAR(map.share[0], 1.0, 1e-9) << c.count << "x" << c.weights << ": one direction";
            EXPECT_NEAR(map.share[1], 0.0, 1e-9);
        }
    }
}

TEST(GenomeMap, ProjectionsPlaceTheMeanAtTheCentreAndKeepTheSpread) {
    const Population p = structured(25, 80, 0.4f, 0.05f, 9);
    const GenomeMap map = genomeMap(p.rows(), p.weights);
    std::array<double, 2> sum{}, squares{};
    for (const std::vector<float>& n : p.networks) {
        const std::array<double, 2> at = projectOnMap(map, n.data());
        for (int c = 0; c < 2; ++c) {
            sum[c] += at[c];
            squares[c] += at[c] * at[c];
        }
    }
    double total = 0.0;
    for (const std::vector<float>& n : p.networks)
        for (std::size_t k = 0; k < p.weights; ++k) total += (n[k] - map.mean[k]) * (n[k] - map.mean[k]);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(sum[c], 0.0, 1e-9);
        // The spread along each axis is its share of the whole.
        EXPECT_NEAR(squares[c] / total, map.share[c], 1e-6);
    }
    const std::array<double, 2> centre = projectOnMap(map, map.mean);
    EXPECT_EQ(centre[0], 0.0);
    EXPECT_EQ(centre[1], 0.0);
}

TEST(GenomeMap, SameWeightsSameBits) {
    const Population p = structured(50, 1248, 0.7f, 0.2f, 13);
    const GenomeMap a = genomeMap(p.rows(), p.weights);
    const GenomeMap b = genomeMap(p.rows(), p.weights);
    EXPECT_EQ(a.share, b.share);
    EXPECT_EQ(a.axis[0], b.axis[0]);
    EXPECT_EQ(a.axis[1], b.axis[1]);
}

// Shared out over a team, every pass keeps its sums' order: the same bits at
// every thread count, on the Gram matrix and on the weights, in the edge
// cases of size (fewer networks or fewer weights than threads).
TEST(GenomeMapThreads, EveryThreadCountGivesTheBitsOfOne) {
    struct Case {
        std::size_t count;
        std::size_t weights;
    };
    std::vector<std::unique_ptr<WorkerTeam>> teams;
    for (int32_t threads : {2, 3, 4, 7}) teams.push_back(std::make_unique<WorkerTeam>(threads));
    for (const Case c : {Case{40, 200}, Case{genomeGramLimit + 50, 1248}, Case{genomeGramLimit + 3, 5},
                         Case{3, 2}, Case{0, 10}}) {
        SCOPED_TRACE(testing::Message() << c.count << " networks of " << c.weights << " weights");
        const Population p = structured(c.count, c.weights, 0.6f, 0.1f, 17);
        const GenomeMap alone = genomeMap(p.rows(), p.weights);
        if (c.count > 2) {
            EXPECT_GT(alone.share[1], 0.0) << "both components should explain something";
        }
        for (const std::unique_ptr<WorkerTeam>& team : teams) {
            SCOPED_TRACE(testing::Message() << team->size() << " threads");
            const GenomeMap shared = genomeMap(p.rows(), p.weights, team.get());
            EXPECT_EQ(shared.share, alone.share);
            EXPECT_EQ(shared.mean, alone.mean);
            EXPECT_EQ(shared.axis[0], alone.axis[0]);
            EXPECT_EQ(shared.axis[1], alone.axis[1]);
        }
    }
}
