#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/movie_render.h"
#include "base/command_line.h"

// What the window program's command line asks for.
struct WindowArguments {
    std::string runFile;                    // a run to start on, if named
    std::string experimentPath;             // --experiment
    std::vector<std::string> ruleSettings;  // --set, in the order given
    MovieRequest movie;                     // --record, --frames, --fast
    bool seedGiven = false;                 // --seed, else ZELVANE_SEED or the clock
    uint64_t seed = 0;
    bool momentum = false;   // start in the Momentum model
    std::string importPath;  // a weight file for every animal at the start
    int32_t threads = 0;     // of the world's step; 0: every CPU the program may use
    bool showEvolution = false;  // --show evolution: the Evolution window from the first frame
};

// The window program's command line, every option declared on it storing
// into `arguments`; --version names `version`.
std::unique_ptr<CommandLine> windowCommandLine(WindowArguments& arguments, const std::string& version);
