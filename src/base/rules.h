#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Every number that decides a run, in one place. A world owns its Rules and
// every step reads them from there; defaultRules() gives the classic world
// (3-32-32-4 brains, 50 animals, 100 pellets on 1200 x 1200), and with it
// every output is what it has always been.
//
// Decimal rules are single-precision floats: the step computes with exactly
// these values. Each field's meaning and valid range are written once, in the
// table of ruleFields() (rules.cpp), which drives validation, the experiment
// file's reader and printer, and the documentation.
struct Rules {
    struct World {
        int32_t width = 1200;          // spawn x is drawn in 0..width
        int32_t height = 1200;         // spawn y is drawn in 0..height
        int32_t pellets = 100;
        float pelletNutrition = 50.0f;  // energy a meal gives
        float pelletRadius = 5.0f;
        int32_t pelletDrift = 10;      // each drift component is drawn in -drift..drift pixels per second
    } world;
    struct Population {
        int32_t size = 50;
    } population;
    struct Network {
        // Sizes of the hidden layers between the 3 inputs and the 4 outputs.
        std::vector<int32_t> hidden = {32, 32};
    } network;
    struct Energy {
        float start = 250.0f;  // at creation and after every breeding
        float drain = 25.0f;   // per second
    } energy;
    struct Fitness {
        float nearnessScale = 200.0f;  // distance at which the nearness reward reaches 0
        float mealReward = 10.0f;      // per meal, plus this much times the alignment
        float mouthLength = 10.0f;     // the mouth reaches this far along the facing
    } fitness;
    struct Locomotion {
        float turnRate = 4.0f;         // heading units per second
        float speedLimit = 250.0f;     // no forward push at or above this speed
        float slowDown = 30.0f;        // Kinematic decay per second while no steering key is held
        float acceleration = 200.0f;   // Kinematic speed change per second
        float thrust = 750.0f;         // Momentum push, forward or back
        float drag = 500.0f;           // Momentum slow-down per second
        float restThreshold = 0.1f;    // Momentum: slower than this stops
        float velocityCap = 500.0f;    // Momentum
    } locomotion;
    struct Breeding {
        int32_t survivors = 2;          // the fittest, kept unchanged; children come from the top two
        int32_t mutationFrom = 80;      // a weight's draw of 0..100 at or above this mutates
        int32_t firstParentUpTo = 50;   // an inheriting draw up to this takes the fittest parent's weight
        int32_t colourChange = 10;      // a mutation shifts each channel by -change..change percent
    } breeding;
    struct Time {
        int32_t stepsPerSecond = 120;   // update steps per simulated second
        float generationSeconds = 60.0f;
        int32_t fastFactor = 60;        // simulated seconds per frame in fast mode
    } time;

    // The length of one update step in seconds, computed in single precision
    // (0.0083333338 by default).
    float stepSeconds() const { return 1.0f / static_cast<float>(time.stepsPerSecond); }
};

Rules defaultRules();

bool operator==(const Rules& a, const Rules& b);
inline bool operator!=(const Rules& a, const Rules& b) { return !(a == b); }

// The layer sizes of every network under `rules`: 3 inputs, the hidden
// layers, 4 outputs.
std::vector<int32_t> networkLayerSizes(const Rules& rules);

// The number of connections of a network with these layer sizes: each layer
// fully linked to the next (1248 in the default shape; at most some 200,000
// within the rules' ranges).
int32_t connectionCountOf(const std::vector<int32_t>& layerSizes);

enum class RuleKind { Integer, Decimal, LayerSizes };

// One rule: where it lives, what it means and what it may be. Integer and
// decimal rules lie in [min, max]; a list of layer sizes holds at most
// `maxCount` sizes, each in [min, max].
struct RuleField {
    const char* table;    // "world"
    const char* key;      // "pellet_radius"
    RuleKind kind;
    double min;
    double max;
    int32_t maxCount;     // LayerSizes only
    const char* maxRule;  // when not null, the rule (an integer) that is the upper bound instead of max
    const char* meaning;  // one line, for the printed file and the documentation

    // Where the rule's value lives in a Rules, to change it or to read it.
    template <class T>
    struct Member {
        T* (*in)(Rules&);
        const T* (*of)(const Rules&);
    };
    Member<int32_t> integerMember;             // Integer
    Member<float> decimalMember;               // Decimal
    Member<std::vector<int32_t>> sizesMember;  // LayerSizes

    int32_t* integer(Rules& rules) const { return integerMember.in(rules); }
    const int32_t* integer(const Rules& rules) const { return integerMember.of(rules); }
    float* decimal(Rules& rules) const { return decimalMember.in(rules); }
    const float* decimal(const Rules& rules) const { return decimalMember.of(rules); }
    std::vector<int32_t>* sizes(Rules& rules) const { return sizesMember.in(rules); }
    const std::vector<int32_t>* sizes(const Rules& rules) const { return sizesMember.of(rules); }
};

struct RuleSpan {
    const RuleField* first;
    const RuleField* last;
    const RuleField* begin() const { return first; }
    const RuleField* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

// Every rule, grouped by table in the order of the experiment file.
RuleSpan ruleFields();

// "world.width"
std::string ruleName(const RuleField& field);

// The rule called `name` ("world.width"), or null.
const RuleField* findRule(const std::string& name);

// The value of the rule as TOML writes it: 1200, 0.1, [32, 32]. Decimals are
// written with the fewest digits that read back to the same float.
std::string ruleValueText(const RuleField& field, const Rules& rules);

// The valid range in words: "100 to 10000", "0 to 4 sizes, each 1 to 256".
std::string ruleRangeText(const RuleField& field, const Rules& rules);

// The most bytes of memory a world under `rules` takes at its peak, from
// above: its animals, networks and pellets, the step's copies of them, and
// a save of its run (the run file's text, its tree and the run read back to
// check it), measured per weight, animal and pellet. A long run's history
// adds some 60 bytes per generation.
int64_t worldPeakBytes(const Rules& rules);

// The most a world's rules may ask for: 2 GiB.
constexpr int64_t maxWorldBytes = int64_t{2} << 30;

// Empty when every rule lies in its range and the world fits in
// maxWorldBytes (worldPeakBytes), else the first problem found, as
// "breeding.survivors = 60 is out of range: 2 to population.size (50)".
std::string rulesProblem(const Rules& rules);

// Names of the rules whose values differ from the defaults, in table order.
std::vector<std::string> changedRules(const Rules& rules);
