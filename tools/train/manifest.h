#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/rules.h"
#include "rule_grid.h"

// The manifest beside a log (manifestPathOf): how the log's results were
// made. It is written when the run starts and again when it ends, each time
// whole (a file replaced in one step), as JSON:
//
//   version        1, the manifest's format
//   program        "zelvane-train 0.4.0"
//   command        the command line, one string per argument
//   sweep          what makes the results what they are, the same in every
//                  part of a sweep run in slices: the experiment (every rule,
//                  by table), the varied rules and their values, the seeds,
//                  the generations, the model and whether W was held
//   slice          with --slice: its index, the number of slices and its runs
//   files          the run files (--save-run) and weight files (--export)
//                  the runs write, one per run, as "runs" and "weights"
//   started        local time, ISO 8601; host; vector_path
//   ended          once it has: how ("complete", "stopped by signal N",
//                  "stopped: standard output closed", "failed"), its seconds,
//                  update steps and animal-steps, and both per second

// What the command line decided.
struct ManifestFacts {
    std::string program;  // "zelvane-train 0.4.0"
    std::vector<std::string> command;
    Rules rules;  // before the varied rules
    RuleGrid grid;
    std::string seeds;  // as a seed list: "1-16"
    long long generations = 0;
    bool momentum = false;
    bool keepSpeed = false;  // --keep-speed; written as the field hold_key
    unsigned jobs = 1;       // runs at once
    int32_t threads = 1;     // threads of each run's step
    std::size_t runs = 0;  // of the whole sweep
    bool sliced = false;
    std::size_t sliceIndex = 0;
    std::size_t sliceCount = 1;
    std::size_t firstRun = 0;  // the slice's runs, [firstRun, endRun)
    std::size_t endRun = 0;
    std::vector<std::string> runFiles;     // --save-run: the run files, one per run
    std::vector<std::string> weightFiles;  // --export: the weight files, one per run
};

// Where and when the run started.
struct ManifestStart {
    std::string started;  // local time, ISO 8601
    std::string host;
    std::string vectorPath;
};

// The start of a run now, on this host.
ManifestStart manifestStartNow();

// How the run ended.
struct ManifestEnd {
    std::string how;
    double seconds = 0;
    long long steps = 0;
    long long animalSteps = 0;
};

// The manifest's text; `end` is null while the run goes on.
std::string manifestText(const ManifestFacts& facts, const ManifestStart& start, const ManifestEnd* end);

// How an exit status of the trainer reads in the manifest.
std::string endedHow(int status);
