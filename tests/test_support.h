#pragma once
// Helpers shared by the tests: bit comparisons, the vector levels of this
// processor, small fixtures and whole-world comparisons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/simd_level.h"
#include "sim/animal.h"
#include "world/run_records.h"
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

// Update steps with nothing asked until a generation ends; returns how many.
inline int stepsUntilGenerationEnds(World& world, const FrameRequest& request = {}) {
    int steps = 1;
    while (!updateStep(world, request, nullptr)) ++steps;
    return steps;
}

// As a frame steps: the networks settle once, after the last step.
inline World afterSteps(World world, int steps, const FrameRequest& request = {}) {
    for (int s = 0; s < steps; ++s) advanceStep(world, request, nullptr);
    settleNetworks(world);
    return world;
}

inline FrameRequest keepingSpeed() {
    FrameRequest request;
    request.keepSpeed = true;
    return request;
}

// ---------------------------------------------------------------- comparing worlds

// Two values of a field the same, bit for bit; for a network, the part of it
// that differs (".weights"), or nothing when none does.
inline bool sameValue(float a, float b) { return sameBits(a, b); }
inline bool sameValue(Vector2 a, Vector2 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y); }
inline bool sameValue(Color a, Color b) { return a == b; }
inline bool sameValue(bool a, bool b) { return a == b; }
inline bool sameValue(int32_t a, int32_t b) { return a == b; }
inline bool sameValue(std::size_t a, std::size_t b) { return a == b; }
inline bool sameValue(SteeringMode a, SteeringMode b) { return a == b; }
// Bit for bit; an empty vector's storage may be null, which memcmp must not see.
inline bool sameFloats(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}
inline std::string networkDifference(const Network& a, const Network& b) {
    if (!(a.color == b.color)) return ".color";
    if (!sameFloats(a.outputs, b.outputs)) return ".outputs";
    if (a.layerSizes() != b.layerSizes()) return ".layers";
    if (!sameFloats(a.packedWeights, b.packedWeights)) return ".weights";
    return "";
}

// Compares two records through the list of their fields in the run file,
// adding the place of each field that differs ("animals[3].position").
class RecordDifferences {
public:
    RecordDifferences(std::string place, std::vector<std::string>& out) : place_(std::move(place)), out_(out) {}

    template <class Check, class T>
    void operator()(const char* key, Check, const T& a, const T& b) {
        if (!sameValue(a, b)) out_.push_back(place_ + key);
    }
    template <class T>
    void operator()(const char*, field_check::NotKept, const T&, const T&) {}
    template <class T>
    void operator()(const char*, field_check::Derived, const T&, const T&) {}
    template <class Check>
    void operator()(const char* key, Check, const Network& a, const Network& b) {
        const std::string part = networkDifference(a, b);
        if (!part.empty()) out_.push_back(place_ + key + part);
    }
    void operator()(const char* key, field_check::Records, const std::vector<GenerationRecord>& a,
                    const std::vector<GenerationRecord>& b) {
        if (a.size() != b.size()) return out_.push_back(place_ + key);
        for (std::size_t i = 0; i < a.size(); ++i)
            historyRecordFields(RecordDifferences(place_ + key + "[" + std::to_string(i) + "].", out_), a[i], b[i]);
    }

private:
    std::string place_;
    std::vector<std::string>& out_;
};

// The parts of two runs, through runFields: the records among them through
// their own lists, the others as values.
class RunDifferences {
public:
    explicit RunDifferences(std::vector<std::string>& out) : out_(out) {}

    void operator()(const char* key, field_check::RulesOfRun, const Rules& a, const Rules& b) {
        if (!(a == b)) out_.push_back(key);
    }
    void operator()(const char* key, field_check::Seed, uint64_t a, uint64_t b) {
        if (a != b) out_.push_back(key);
    }
    void operator()(const char* key, field_check::GeneratorState, const Rng& a, const Rng& b) {
        if (a.state != b.state) out_.push_back(key);
    }
    void operator()(const char* key, field_check::WithinGeneration, int32_t a, int32_t b) {
        if (a != b) out_.push_back(key);
    }
    void operator()(const char* key, field_check::RecordsOf, const WorldControls& a, const WorldControls& b) {
        controlsFields(RecordDifferences(key, out_), a, b);
    }
    void operator()(const char* key, field_check::RecordsOf, const RunStats& a, const RunStats& b) {
        statsFields(RecordDifferences(std::string(key) + ".", out_), a, b);
    }
    void operator()(const char* key, field_check::RecordsOf, const std::vector<Animal>& a, const std::vector<Animal>& b) {
        each(key, animalFields, a, b);
    }
    void operator()(const char* key, field_check::RecordsOf, const std::vector<Food>& a, const std::vector<Food>& b) {
        each(key, pelletFields, a, b);
    }

private:
    template <class List, class T>
    void each(const char* key, List list, const std::vector<T>& a, const std::vector<T>& b) {
        if (a.size() != b.size()) out_.push_back(key);
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            list(RecordDifferences(std::string(key) + "[" + std::to_string(i) + "].", out_), a[i], b[i]);
    }

    std::vector<std::string>& out_;
};

// Everything that decides a world's future, compared bit for bit: every part
// of the run (runFields), each record through its list of fields in the run
// file. Gives the place of each difference, as the run file names it.
inline std::vector<std::string> worldDifferences(const World& a, const World& b) {
    std::vector<std::string> out;
    runFields(RunDifferences(out), a.run, b.run);
    return out;
}

inline void expectNoDifferences(const std::vector<std::string>& differences) {
    std::string listed;
    for (std::size_t i = 0; i < differences.size() && i < 20; ++i) listed += "\n  " + differences[i];
    if (differences.size() > 20) listed += "\n  and " + std::to_string(differences.size() - 20) + " more";
    EXPECT_TRUE(differences.empty()) << "the worlds differ in" << listed;
}

inline void expectSameWorld(const World& a, const World& b) { expectNoDifferences(worldDifferences(a, b)); }

// The networks' latest inputs and last layer's values, which the window
// shows but a run file does not keep (a read world senses again before it
// thinks): every animal's, and the best networks' copies.
inline void expectSameNetworkValues(const World& a, const World& b) {
    std::vector<std::string> differences;
    const auto compare = [&](const std::string& place, const Network& x, const Network& y) {
        if (x.layers.size() != y.layers.size() || x.layers.empty()) {
            if (x.layers.size() != y.layers.size()) differences.push_back(place + ".layers");
            return;
        }
        for (const std::size_t layer : {std::size_t{0}, x.layers.size() - 1}) {
            const std::vector<Neuron>& p = x.layers[layer].neurons;
            const std::vector<Neuron>& q = y.layers[layer].neurons;
            bool same = p.size() == q.size();
            for (std::size_t k = 0; same && k < p.size(); ++k) same = sameBits(p[k].value, q[k].value);
            if (!same) differences.push_back(place + (layer == 0 ? ".inputs" : ".last layer"));
        }
    };
    if (a.run.animals.size() != b.run.animals.size()) differences.push_back("animals");
    for (std::size_t i = 0; i < a.run.animals.size() && i < b.run.animals.size(); ++i)
        compare("animals[" + std::to_string(i) + "].network", a.run.animals[i].network, b.run.animals[i].network);
    compare("stats.currentBest", a.run.stats.currentBest, b.run.stats.currentBest);
    compare("stats.allTimeBest", a.run.stats.allTimeBest, b.run.stats.allTimeBest);
    expectNoDifferences(differences);
}
