#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "seed_list.h"
#include "seed_run.h"

// What zelvane-train's command line asks for.
struct TrainOptions {
    uint64_t seed = 1;
    SeedList sweep;     // with --seeds
    unsigned jobs = 0;  // 0: the CPUs this process may use (divided by --threads)
    int32_t threads = 0;  // of each run's step; 0: the CPUs left to each run
    std::size_t printSlices = 0;
    TrainSettings settings;
    std::string importPath;
    std::string exportPath;
    std::string logPath;
    std::string resumePath;
    std::string saveRunPath;
    long long checkpointEvery = 0;  // 0: only at the end
    std::string experimentPath;
    std::vector<std::string> ruleSettings;  // --set, in the order given
    bool printExperiment = false;
    bool quiet = false;               // no progress line even on a terminal
    std::vector<std::string> varied;  // --vary, in the order given
    bool sliceGiven = false;          // --slice K/N
    std::size_t sliceIndex = 0;
    std::size_t sliceCount = 1;
    bool sweepGiven = false;  // --seeds

    // Many runs, each line led by its seed (and its varied values).
    bool manyRuns() const { return sweepGiven || !varied.empty(); }
};

// zelvane-train's command line, every option declared on it storing into
// `options`; --version names `version`.
std::unique_ptr<CommandLine> trainerCommandLine(TrainOptions& options, const std::string& version);
