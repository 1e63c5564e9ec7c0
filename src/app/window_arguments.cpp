/*
 * Declares the window program's options and the rules between them, and returns the command line
 * ready to parse. Options store straight into a field of WindowArguments or through a callback
 * that checks or converts the value first. The handles returned by the declarations are kept only
 * where a rule at the end needs them, so an option must be declared before its rules. Each rule
 * carries the message for the user who breaks it.
 */
#include "app/window_arguments.h"

#include <string>

namespace {

const char* const description =
    "Opens the window of the world: 50 animals, each steered by its own small\n"
    "neural network, chase drifting food. An option's value goes after it or\n"
    "after '=': --experiment x.toml, --experiment=x.toml. With --record it renders\n"
    "a movie off screen instead: zelvane [RUNFILE] --record MOVIE --frames N.";

const char* const footer =
    "ZELVANE_SEED=N in the environment is the same as --seed N (the command line\n"
    "wins); without either the seed comes from the clock.\n"
    "The window needs a display (DISPLAY or WAYLAND_DISPLAY); without one it says\n"
    "so and exits. V in the window records it into movies/. Exit status: 0 when\n"
    "the window was closed or the movie written, 1 when the window could not open,\n"
    "a file could not be read or the movie not written, 2 for bad arguments.";

}  // namespace

// The callbacks capture `arguments` by reference, and they run when the command line is parsed,
// after this function has returned. The caller must therefore keep `arguments` alive, and in the
// same place, for as long as the returned object may parse.
std::unique_ptr<CommandLine> windowCommandLine(WindowArguments& arguments, const std::string& version) {
    auto commandLine = std::make_unique<CommandLine>("zelvane", description, footer, version);
    CommandLine& c = *commandLine;
    CLI::Option* runFile = c.positional("RUNFILE", arguments.runFile,
                                        "start on a saved run (Ctrl+S saves one in runs/), under\n"
                                        "its own rules; a run file that cannot be read ends the\n"
                                        "program with the reason",
                                        "a second run file ");
    CLI::Option* experiment = c.file("--experiment", arguments.experimentPath, "FILE",
                                     "the rules of the world from a TOML experiment file");
    // Each --set adds one entry, so the order on the command line is kept and the same key may
    // come twice. Only an empty text is refused here, which is why the message needs no value to
    // quote; the KEY=VALUE form itself is not examined at this point.
    CLI::Option* set = c.value(
            "--set", "KEY=VALUE",
            "one rule, after the file: --set world.pellets=300\n"
            "(repeatable; zelvane-train --print-experiment lists them)",
            [&arguments](const std::string& text) {
                if (text.empty()) return false;
                arguments.ruleSettings.push_back(text);
                return true;
            },
            [](const std::string*) { return std::string("--set needs KEY=VALUE"); });
    // The whole unsigned 64-bit range is valid, 0 included, so no value of `seed` could mean "not
    // given". seedGiven says it instead, and lets the command line win over the environment.
    CLI::Option* seed = c.wholeNumber(
            "--seed", 0, UINT64_MAX,
            [&arguments](uint64_t n) {
                arguments.seed = n;
                arguments.seedGiven = true;
            },
            "seed of the random generator, as ZELVANE_SEED=N: the same\nrun for the same seed");
    CLI::Option* momentum =
            c.flag("--momentum", arguments.momentum, "start in the Momentum model instead of Kinematic (R switches)");
    CLI::Option* import = c.file("--import", arguments.importPath, "FILE",
                                 "load a weight file into every animal at the start\n"
                                 "(as zelvane-train --import); a bad file ends the program");
    // The lower bound keeps 0 free to mean that the option was not given, and the upper bound of
    // 256 makes the cast to int32_t lossless. The handle is not kept: no rule restricts this
    // option, so it goes with a run file too.
    c.wholeNumber("--threads", 1, 256, [&arguments](uint64_t n) { arguments.threads = static_cast<int32_t>(n); },
                  "threads of the world's step (default: every CPU the program\n"
                  "may use); worlds of fewer than 256 living animals step on one");
    // Stores only the path. movie.container is not set here and keeps its default until
    // movieContainerOf is asked about the name. A path that is not empty is also what tells a
    // movie from the window.
    CLI::Option* record = c.file("--record", arguments.movie.path, "MOVIE",
                                 "render the window's picture off screen into a movie\n"
                                 "(1200 x 1200, 60 frames per second; needs ffmpeg), with\n"
                                 "no window, display or sound, then exit; its extension\n"
                                 "names the container: .mp4 or .mkv (H.264), .webm (VP9),\n"
                                 ".gif (for sharing). A file there is replaced once the\n"
                                 "movie is complete; a device or fifo is written into (a\n"
                                 "fifo with no reader refused); a link is followed");
    // The upper bound fits int64_t, so the cast cannot change the number. At 60 frames per second,
    // --frames 600 makes a movie of ten seconds.
    CLI::Option* frames = c.number(
            "--frames", 1, static_cast<uint64_t>(maxMovieFrames),
            [&arguments](uint64_t n) { arguments.movie.frames = static_cast<int64_t>(n); }, "N",
            "the movie's length in frames, one world frame each",
            [](const std::string* value) {
                // The pointer is tested before it is read, since there may be no value at all. A
                // value that is out of range is quoted back: "--frames 0: not a whole number from
                // 1 to 10000000".
                if (value == nullptr || value->empty()) return std::string("--frames needs a number of frames");
                return "--frames " + *value + ": not a whole number from 1 to " + std::to_string(maxMovieFrames);
            });
    CLI::Option* fast = c.flag("--fast", arguments.movie.fast, "fast mode from the first frame: a generation per frame");
    // The match is exact, so "Evolution" with a capital is refused. Returning false leads to the
    // message below, which names the one accepted word. No rule ties this option to others: it
    // goes with the window, a movie or a run file.
    c.value(
            "--show", "WINDOW",
            "open a window of the dashboard from the first frame, in the\n"
            "window or in a movie: evolution (G: the fitness and\n"
            "diversity plots)",
            [&arguments](const std::string& text) {
                if (text != "evolution") return false;
                arguments.showEvolution = true;
                return true;
            },
            [](const std::string* value) {
                if (value == nullptr || value->empty()) return std::string("--show needs a window: evolution");
                return "--show " + *value + ": the one window it shows is evolution";
            });

    // A run file brings its own rules, seed, model and networks.
    const char* const ownRules = "a run continues under its own rules: --experiment and --set cannot go with a run file";
    // Options that would change what the saved run already fixes are refused rather than silently
    // ignored. Those that leave the run itself alone, such as --threads, --record and --show, are
    // not listed and may go with it. A new option that alters the world's start belongs in this
    // list.
    c.excludes(runFile, experiment, ownRules);
    c.excludes(runFile, set, ownRules);
    c.excludes(runFile, seed, "a run continues from its own seed: --seed cannot go with a run file");
    c.excludes(runFile, momentum, "a run continues in its own model: --momentum cannot go with a run file");
    c.excludes(runFile, import, "a run continues with its own networks: --import cannot go with a run file");
    // --fast is optional with --record but means nothing without it.
    c.needs(fast, record, "--fast goes with --record");
    // This rule and the next work as a pair: --record and --frames come together or not at all. A
    // movie request that passes them has both a path and a length of at least 1, so the default of
    // 0 frames never goes with a path.
    c.needs(frames, record, "--frames goes with --record");
    c.needs(record, frames, "--record needs --frames N");
    return commandLine;
}
