#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "world/world.h"

// The fields of every record a run file holds, each listed once, in the
// order of the file. The writer, the reader and the tests' comparison of two
// worlds all walk these lists, so a field added here is written, read back
// and compared, and a field added to a record but not here fails to compile
// (see the member counts at the end).
//
// A list is a function object that calls
//   visit(key, check, record.field...)
// for each field, with the field of every record it is given: one record to
// write or read, two to compare. `check` says what the reader accepts beyond
// the field's type; the writer and the comparison go by the type alone, and
// pass over the fields a run file does not hold (Derived, NotKept).
// The rules have their table in ruleFields() (base/rules.h).

constexpr const char* runFormat = "zelvane-run";
// Version 1 is a run under the default rules, which it does not record;
// version 2 records its rules after the version. A run under the default
// rules is still written as version 1, so that its file stays what it was.
constexpr int64_t defaultRulesVersion = 1;
constexpr int64_t runVersion = 2;

// The largest bearing atan2 gives in float: pi rounded up to a float.
constexpr float bearingLimit = 3.14159274f;

// What the reader accepts for a field, besides its type.
namespace field_check {

struct AnyValue {};  // any value of the field's type (a float: any finite one)
struct FloatRange {  // a float from low to high
    float low;
    float high;
    const char* words;  // the range in a refusal: "-1 to 1"
};
constexpr FloatRange nonNegative = {0.0f, std::numeric_limits<float>::max(), "0 or more"};
struct NetworkOfRun {  // all of its weights, in the layer sizes of the run's rules
    bool mayBeEmpty;   // a stored network has none before anything scored
};
struct Count {};             // 0 to the largest int32
struct LivingCount {};       // the number of living animals
struct WithinGeneration {};  // 0 to below the rules' generation length
struct AnimalIndex {};       // a position in the animal array
struct Records {};           // one per ended generation, counting 1, 2, 3, ...
struct GenerationNumber {};  // its position in the history, counting from 1
struct Seed {};              // a whole number from 0 to 2^64 - 1
struct GeneratorState {};    // four 32-bit words, not all zero
struct RulesOfRun {};        // the rules' own table (base/rules.h); absent for the default rules
struct RecordsOf {};         // a record, or a list of records, each read by its own list of fields below
// Where and how fast things move: finite, and within what the rules can
// give in one generation (see the bounds in run_reader.cpp).
struct AnimalPosition {};    // each coordinate within the world and an animal's farthest reach from it
struct AnimalSpeed {};       // within the Kinematic speed the rules can give, either way
struct AnimalVelocity {};    // each component within the Momentum velocity cap
struct PelletPosition {};    // each coordinate within the world and a generation's drift from it
struct PelletVelocity {};    // each component within -pellet_drift..pellet_drift
struct RulesAcceleration {}; // the rules' locomotion.acceleration, which every animal takes at creation
struct Derived {};           // neither written nor compared: the reader sets it from the fields it follows from
struct NotKept {};           // neither written nor compared (see run_file.h)

}  // namespace field_check

// An element of "animals".
struct AnimalFields {
    template <class Visit, class... A>
    constexpr void operator()(Visit&& visit, A&... a) const {
        using namespace field_check;
        visit("network", NetworkOfRun{false}, a.network...);
        visit("position", AnimalPosition{}, a.position...);
        visit("facing", AnyValue{}, a.facing...);
        visit("foodDirection", AnyValue{}, a.foodDirection...);
        visit("velocity", AnimalVelocity{}, a.velocity...);
        visit("heading", AnyValue{}, a.heading...);
        visit("acceleration", RulesAcceleration{}, a.acceleration...);
        visit("speed", AnimalSpeed{}, a.speed...);
        visit("energy", AnyValue{}, a.energy...);
        visit("fitness", AnyValue{}, a.fitness...);
        visit("alive", AnyValue{}, a.alive...);
        visit("elite", AnyValue{}, a.elite...);
        visit("foodDistance", nonNegative, a.foodDistance...);
        visit("foodBearing", FloatRange{-bearingLimit, bearingLimit, "-pi to pi"}, a.foodBearing...);
    }
};
inline constexpr AnimalFields animalFields{};

// An element of "food".
struct PelletFields {
    template <class Visit, class... F>
    constexpr void operator()(Visit&& visit, F&... f) const {
        using namespace field_check;
        visit("nutrition", AnyValue{}, f.nutrition...);
        visit("position", PelletPosition{}, f.position...);
        visit("velocity", PelletVelocity{}, f.velocity...);
        visit("eaten", AnyValue{}, f.eaten...);
        visit("radius", nonNegative, f.radius...);
        visit("innerColor", AnyValue{}, f.innerColor...);
        visit("outerColor", AnyValue{}, f.outerColor...);
    }
};
inline constexpr PelletFields pelletFields{};

// "stats". The history comes last: it is the one list that grows with the
// run, and the writer puts its text straight after everything else.
struct StatsFields {
    template <class Visit, class... S>
    constexpr void operator()(Visit&& visit, S&... s) const {
        using namespace field_check;
        visit("generation", Count{}, s.generation...);
        visit("bestScore", AnyValue{}, s.bestScore...);
        visit("generationBest", AnyValue{}, s.generationBest...);
        visit("animalsAlive", LivingCount{}, s.animalsAlive...);
        visit("generationTime", WithinGeneration{}, s.generationTime...);
        visit("elapsed", nonNegative, s.elapsed...);
        visit("bestAnimal", AnimalIndex{}, s.bestAnimal...);
        visit("currentBest", NetworkOfRun{true}, s.currentBest...);
        visit("allTimeBest", NetworkOfRun{true}, s.allTimeBest...);
        visit("history", Records{}, s.history...);
    }
};
inline constexpr StatsFields statsFields{};

// An element of "stats.history", written as a list: [generation,
// averageFitness, generationBest]; the keys name its elements in the tests.
struct HistoryRecordFields {
    template <class Visit, class... R>
    constexpr void operator()(Visit&& visit, R&... r) const {
        using namespace field_check;
        visit("generation", GenerationNumber{}, r.generation...);
        visit("averageFitness", AnyValue{}, r.averageFitness...);
        visit("generationBest", AnyValue{}, r.generationBest...);
    }
};
inline constexpr HistoryRecordFields historyRecordFields{};

// Written among the run's own fields, after the seed.
struct ControlsFields {
    template <class Visit, class... C>
    constexpr void operator()(Visit&& visit, C&... c) const {
        using namespace field_check;
        visit("model", AnyValue{}, c.steeringMode...);
        visit("fastMode", AnyValue{}, c.fastMode...);
        visit("stepsPerFrame", Derived{}, c.stepsPerFrame...);  // from fastMode and the rules
        visit("paused", NotKept{}, c.paused...);
    }
};
inline constexpr ControlsFields controlsFields{};

// The run itself (the Run struct): its parts in the order of the file. The
// controls are written among the run's own fields, the others as values or
// objects of their own. The reader and the writer take these parts one by
// one; this list is what the tests' comparison of two runs walks, and what
// the member count below holds to the struct, so a part added to Run is
// compared, and fails to compile until it is listed here.
struct RunFields {
    template <class Visit, class... R>
    constexpr void operator()(Visit&& visit, R&... r) const {
        using namespace field_check;
        visit("rules", RulesOfRun{}, r.rules...);
        visit("seed", Seed{}, r.seed...);
        visit("", RecordsOf{}, r.controls...);
        visit("generator", GeneratorState{}, r.rng...);
        visit("generationSteps", WithinGeneration{}, r.generationSteps...);
        visit("animals", RecordsOf{}, r.animals...);
        visit("food", RecordsOf{}, r.food...);
        visit("stats", RecordsOf{}, r.stats...);
    }
};
inline constexpr RunFields runFields{};

// ------------------------------------------------------------ completeness

namespace record_members {

// Converts to anything, to count the members an aggregate takes.
struct AnyMember {
    template <class T>
    operator T() const;
};

// Braces with fewer initializers than members are what the count tries
// first, so the warning about them says nothing here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
template <class T, class... A>
constexpr auto takes(int) -> decltype(T{std::declval<A>()...}, true) {
    return true;
}
#pragma GCC diagnostic pop
template <class T, class... A>
constexpr bool takes(...) {
    return false;
}

// The members of the aggregate T: the most initializers its braces take.
template <class T, class... A>
constexpr std::size_t count() {
    if constexpr (takes<T, A..., AnyMember>(0))
        return count<T, A..., AnyMember>();
    else
        return sizeof...(A);
}

struct CountVisits {
    std::size_t visits = 0;
    template <class... Any>
    constexpr void operator()(const char*, Any&&...) {
        ++visits;
    }
};

template <class List>
constexpr std::size_t listed(List list) {
    CountVisits counter;
    list(counter);
    return counter.visits;
}

}  // namespace record_members

// A field added to one of these records must be added to its list above.
static_assert(record_members::count<Animal>() == record_members::listed(animalFields));
static_assert(record_members::count<Food>() == record_members::listed(pelletFields));
static_assert(record_members::count<RunStats>() == record_members::listed(statsFields));
static_assert(record_members::count<GenerationRecord>() == record_members::listed(historyRecordFields));
static_assert(record_members::count<WorldControls>() == record_members::listed(controlsFields));
static_assert(record_members::count<Run>() == record_members::listed(runFields));

// The elements of a history record.
constexpr std::size_t historyRecordSize = record_members::count<GenerationRecord>();
