#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "world/world.h"

// A run file holds everything that decides the rest of a run, so that a run
// saved at any step continues after loading exactly as if it had never
// stopped. It is one JSON object, its fields in this order:
//
//   format           "zelvane-run"
//   version          1 under the default rules, 2 under any others
//   rules            (version 2 only) every rule, {"world": {"width": 1200,
//                    ...}, ...}, grouped as the experiment file groups them
//   seed             the seed the run started from (for the record)
//   model            "Kinematic" or "Momentum"
//   fastMode         true or false
//   generator        the generator's four 32-bit words
//   generationSteps  update steps of the current generation so far
//   animals          the rules' population (50), every field, each with its
//                    network's colour, outputs and weights in connection
//                    order (1248 in the default shape)
//   food             the rules' pellets (100), every field
//   stats            the counters, the best animal's index, the two stored
//                    networks (no weights before anything scored) and the
//                    history as [generation, averageFitness, generationBest]
//
// Floats are written as weight files write them: widened to double, in the
// shortest text that reads back the same, so every float comes back bit for
// bit. Not kept, because nothing reads them before they are rewritten: the
// neuron values (each forward pass writes its layers before reading them, and
// nothing reads those of the stored networks), the summary of the last
// generation end (rewritten at the next one) and the update step's scratch.
// The step path and the vector level are settings of the program, not of the
// run: the same run gives the same bits on any of them. Nor is the pause
// kept: it decides when steps run, not what they do, and a loaded run runs.
//
// A run under the default rules is written as version 1, exactly as before
// rules were data; a version 1 file reads as the default rules.
//
// Reading is strict: a file is used only when all of it is good, and the
// first bad element is named by its place, for example
// "animals[12].network.weights[431]: not a number (a string)".

// The most bytes the run file of a run under `rules` with `generations`
// ended generations can take: its fixed part (animals, pellets, the stored
// networks) with every float at its longest text, and a history record per
// generation at its longest. The writer's text always fits it, and the
// reader takes any file within it for the rules the file names and the
// longest history a run can have, so every run saved can be read again.
std::size_t runFileBound(const Rules& rules, std::size_t generations);

// The bytes of a run file's start that name its rules.
constexpr std::size_t runFileStartBytes = std::size_t{64} << 10;

// The rules of a run file's "rules" object (its text), or the default rules
// when it is not one.
Rules rulesOfRunText(std::string_view text);

// The longest history a run can have: its generation counts in an int32.
constexpr std::size_t maxRunGenerations = 2147483647;

// The outcome of saving or loading. An empty `error` means it worked;
// otherwise it says in words what went wrong, ready to show the user.
struct RunFileResult {
    std::string error;

    bool ok() const { return error.empty(); }
};

// The text of the run file of `world`, compact, ending in a line break.
std::string formatRun(const World& world);

// Reads the text of a run file. Only when the whole text is a good run does
// `world` become that run (keeping its own step path and vector level);
// otherwise it stays exactly as it was and the result says why. Never
// throws. No text makes it recurse deeply or allocate much more than the
// text's own size: nesting, list lengths and the count of values are
// bounded by what a run file holds, and the history is read straight into
// its records.
RunFileResult parseRun(std::string_view text, World& world);

// The text of the run file of `world` in `text`, checked as saveRun checks
// it; the error says why it cannot be saved, without a path.
RunFileResult checkedRunText(const World& world, std::string& text);

// Writes the run of `world` to `path`, replacing any file of that name
// atomically: a failure never leaves a half-written file. A run is written
// only if it reads back (it is checked first), so a saved run always loads.
RunFileResult saveRun(const std::string& path, const World& world);

// Reads the run file at `path` into `world` (see parseRun); errors start
// with the path. Missing files, folders, fifos, devices and files over
// runFileBound of the rules the file's start names (the default rules for a
// version 1 file) and the longest history are refused without reading them
// whole.
RunFileResult loadRun(const std::string& path, World& world);
