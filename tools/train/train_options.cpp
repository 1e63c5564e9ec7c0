/*
 * Builds the trainer's command line by declaring each option with a handler that stores its value
 * into the caller's TrainOptions, then adding the rules between options. A text value is checked
 * as it is stored, and one that does not fit its form is refused with a message made from the
 * refused text. The option handles returned by the declarations are kept only where a later rule
 * names them, so declarations come before rules. Values such as KEY=VALUE stay raw text here, so
 * nothing in this code tells whether a key names a real rule.
 */
#include "train_options.h"

#include <functional>
#include <string>
#include <utility>

#include "sweep.h"

namespace {

const char* const description =
    "Runs the world without a window and prints a line per ended generation: its\n"
    "number, its average fitness and the run's best score (led by the seed with\n"
    "--seeds). An option's value goes after it or after '=': --seed 7, --seed=7.";

// The statuses follow the codes runSweep returns: 128 plus the signal number gives 130 for SIGINT,
// and 141 is 128 + 13, SIGPIPE. A change to either has to reach this text too.
const char* const footer =
    "No output may name an input or another output (--save-run may name the run\n"
    "of --resume).\n"
    "Exit status: 0 when the run ended, 1 when a file could not be read or written,\n"
    "2 for bad arguments, 128 + the signal when stopped by one (SIGINT, SIGTERM,\n"
    "SIGHUP; the lines printed by then are whole), 141 when the reader of standard\n"
    "output has gone.";

// "--set needs KEY=VALUE, not energy.drain"
Complaint needsForm(const std::string& option, const std::string& form) {
    // Both strings are captured by copy because the returned function is called after this one's
    // parameters are gone. It takes a pointer, not a string, and hands it to shownValue as it is,
    // so that function deals with a null one.
    return [option, form](const std::string* value) { return option + " needs " + form + ", not " + shownValue(value); };
}

// A repeatable option of the form KEY=..., each value kept in `values` in
// the order given; a value without '=' is refused with needsForm.
CLI::Option* keyedValues(CommandLine& commandLine, const std::string& name, const std::string& form,
                         const std::string& help, std::vector<std::string>& values) {
    // The handler holds a reference to `values`, so the vector must outlive the command line. The
    // name and form go both to the declaration and to needsForm, which keeps the help and the
    // complaint in step.
    return commandLine.value(
            name, form, help,
            [&values](const std::string& text) {
                // Only the presence of '=' is checked and the text is kept whole:
                // "energy.drain=20" is stored as given, "energy.drain" is refused, and "=20" with
                // its empty key still passes here.
                if (text.find('=') == std::string::npos) return false;
                values.push_back(text);
                return true;
            },
            needsForm(name, form));
}

// "K/N": the K-th (from 0) of N slices.
bool parseSlice(const std::string& text, std::size_t& index, std::size_t& count) {
    const std::size_t slash = text.find('/');
    uint64_t k = 0;
    uint64_t n = 0;
    // The missing slash must be tested first: npos + 1 wraps to 0, so the second substr would
    // otherwise take the whole text as N. K counts from 0, so "2/3" is the last of three slices
    // and "3/3" is refused. The results are assigned only after every test, so a refused text
    // leaves the caller's index and count as they were.
    if (slash == std::string::npos || !parseWholeNumber(text.substr(0, slash), k) ||
        !parseWholeNumber(text.substr(slash + 1), n) || n < 1 || n > maxSweepSeeds || k >= n)
        return false;
    index = static_cast<std::size_t>(k);
    count = static_cast<std::size_t>(n);
    return true;
}

}  // namespace

// The handlers keep references into `options`, so it must outlive the returned command line and
// stay at the same address. Options that are not given leave the defaults of TrainOptions
// untouched.
std::unique_ptr<CommandLine> trainerCommandLine(TrainOptions& options, const std::string& version) {
    auto commandLine = std::make_unique<CommandLine>("zelvane-train", description, footer, version);
    CommandLine& c = *commandLine;

    // The whole 64-bit range is accepted, 0 included, so no value can stand for "not given". The
    // default in the help text repeats the initializer in TrainOptions, and the two must change
    // together.
    CLI::Option* seed = c.wholeNumber("--seed", 0, UINT64_MAX, [&options](uint64_t n) { options.seed = n; },
                                      "seed of the random generator (default 1)");
    c.wholeNumber("--generations", 1, 1000000000,
                  [&options](uint64_t n) { options.settings.generations = static_cast<long long>(n); },
                  "generations to run, at least 1 (default 10)");
    CLI::Option* experiment = c.file("--experiment", options.experimentPath, "FILE",
                                     "the rules of the world from a TOML experiment file\n"
                                     "(rules it does not name keep their defaults)");
    CLI::Option* set = keyedValues(c, "--set", "KEY=VALUE",
                                   "one rule, after the file: --set energy.drain=20,\n"
                                   "--set network.hidden=[16,16] (repeatable); rules whose world\n"
                                   "would need more than 2 GiB of memory are refused",
                                   options.ruleSettings);
    CLI::Option* printExperiment = c.flag("--print-experiment", options.printExperiment,
                                          "print the whole experiment in effect as a TOML file and exit");
    CLI::Option* vary = keyedValues(c, "--vary", "KEY=V1,V2,...",
                                    "a sweep over a rule: every combination of the values of\n"
                                    "every --vary (the first varying slowest) with every seed,\n"
                                    "each line led by the values: --vary network.hidden=[16],[32,32]",
                                    options.varied);
    CLI::Option* resume = c.file("--resume", options.resumePath, "RUNFILE",
                                 "continue a saved run (its seed, model and rules come from the\n"
                                 "file, so not with --seed, --momentum, --import, --experiment\n"
                                 "or --set)");
    CLI::Option* seeds = c.value(
            "--seeds", "LIST",
            "a sweep: seeds such as 1-100 or 3,7,42 or 1-5,9, each line\n"
            "led by its seed, in the order of the seeds",
            [&options](const std::string& text) {
                options.sweep = parseSeedList(text);
                // Set apart from the list because manyRuns() reads this flag, not the number of
                // seeds.
                options.sweepGiven = true;
                return options.sweep.ok();
            },
            [](const std::string* value) {
                // A complaint gets only the refused text, so the list is parsed a second time to
                // obtain its error. A null value means there is no text to parse.
                return value == nullptr ? std::string("--seeds needs a list of seeds")
                                        : "--seeds: " + parseSeedList(*value).error;
            });
    // The lower bound of 1 keeps 0 free to mean "not given" in TrainOptions; --threads does the
    // same.
    c.wholeNumber("--jobs", 1, 4096, [&options](uint64_t n) { options.jobs = static_cast<unsigned>(n); },
                  "runs at once in a sweep (default: the CPUs this process may use,\n"
                  "divided by --threads)");
    c.wholeNumber("--threads", 1, 256, [&options](uint64_t n) { options.threads = static_cast<int32_t>(n); },
                  "threads of each run's step (default: the CPUs this process may\n"
                  "use, divided by --jobs); worlds of fewer than 256 living\n"
                  "animals step on one; the output is the same at any count");
    CLI::Option* log = c.file("--log", options.logPath, "FILE.csv", "a CSV row per ended generation and seed");
    CLI::Option* momentum =
            c.flag("--momentum", options.settings.momentum, "animals move by the Momentum model instead of Kinematic");
    c.flag("--keep-speed,--hold-key", options.settings.keepSpeed,
           "keep the Kinematic speed for the whole run (no speed decay);\n"
           "--hold-key is the same option");
    CLI::Option* import = c.file("--import", options.importPath, "FILE", "load a weight file into every animal before the run");
    c.file("--export", options.exportPath, "FILE",
           "write the run's best network to FILE at the end; with --seeds\n"
           "or --vary, FILE is a folder ending in '/' that gets a file per run");
    CLI::Option* saveRun = c.file("--save-run", options.saveRunPath, "FILE",
                                  "write the whole run to FILE at the end, or where it stopped\n"
                                  "when a signal, a failed write or a closed pipe ends it (the\n"
                                  "run as of its last line written); with --seeds or --vary,\n"
                                  "FILE is a folder ending in '/': DIR/seed-7.json per run,\n"
                                  "DIR/3-seed-7.json for the third combination of --vary");
    CLI::Option* checkpointEvery = c.wholeNumber(
            "--checkpoint-every", 1, 1000000000,
            [&options](uint64_t n) { options.checkpointEvery = static_cast<long long>(n); },
            "also rewrite the --save-run file every N generations");
    c.flag("--quiet", options.quiet,
           "no progress line (it shows on standard error only when that\n"
           "is a terminal, and is erased before each line and at the end)");
    // The upper bound is the one parseSlice puts on N, so a count that can be printed here can
    // also be run with --slice.
    CLI::Option* printSlices = c.wholeNumber(
            "--print-slices", 1, maxSweepSeeds,
            [&options](uint64_t n) { options.printSlices = static_cast<std::size_t>(n); },
            "print the seeds cut into N slices, a list per line (with\n"
            "--vary the runs, counted from 1), and end");
    CLI::Option* slice = c.value(
            "--slice", "K/N",
            "run only the K-th (from 0) of N such slices of a sweep's runs\n"
            "(scripts/sweep gives one to each of its array tasks)",
            [&options](const std::string& text) {
                // Set before the text is parsed, so it records that the option appeared, not that
                // its value was good. Without the option, index 0 of count 1 stands for the whole
                // sweep.
                options.sliceGiven = true;
                return parseSlice(text, options.sliceIndex, options.sliceCount);
            },
            needsForm("--slice", "K/N, N from 1 to " + std::to_string(maxSweepSeeds) + " and K from 0 to N - 1"));

    // The rules between options, in the order a command line is checked.
    c.needs(checkpointEvery, saveRun, "--checkpoint-every rewrites the --save-run file; give --save-run FILE");
    c.excludes(printSlices, log, "--print-slices writes only to standard output; --log cannot go with it");
    // A resumed run is the saved one: its seed and model, its networks, its rules.
    c.excludes(resume, seed, "--resume takes the seed from the run file; drop --seed");
    // Position matters: with --resume, --momentum and --set together, the rule on --momentum is
    // checked before the one on --set.
    c.excludes(resume, momentum, "--resume takes the model from the run file; drop --momentum");
    c.excludes(resume, import, "--resume continues the saved networks; --import cannot go with it");
    c.excludes(resume, seeds, "--seeds and --resume exclude each other");
    c.excludes(resume, experiment, "--resume continues the run under its own rules; --experiment cannot go with it");
    c.excludes(resume, set, "--resume continues the run under its own rules; --set cannot go with it");
    // With the rule on --seeds above, this keeps manyRuns() false for a resumed run.
    c.excludes(resume, vary, "--resume continues the run under its own rules; --vary cannot go with it");
    // --set and --experiment stay allowed, since they shape the one experiment that is printed.
    c.excludes(printExperiment, vary, "--print-experiment prints one experiment; --vary cannot go with it");
    c.excludes(slice, printSlices, "--slice runs a slice that --print-slices only prints; give one of them");
    // Either option is enough, and these are the two that make manyRuns() true.
    c.needsOneOf(printSlices, {seeds, vary}, "--print-slices needs --seeds or --vary");
    c.needsOneOf(slice, {seeds, vary}, "--slice needs --seeds or --vary");
    // --vary has no such rule, so one --seed can be combined with varied values.
    c.excludes(seeds, seed, "--seeds and --seed exclude each other");
    // What belongs to a single run: its import, its checkpoints. A sweep
    // writes its run and weight files into folders, a file per run.
    for (const auto& [option, name] : {std::pair{import, "--import"}, {checkpointEvery, "--checkpoint-every"}}) {
        // The name is a plain character pointer, so it becomes a std::string before the literal
        // can be appended. Two options against two kinds of sweep make four rules, the first
        // reading "--import belongs to a single run (--seed), not to --seeds".
        c.excludes(option, seeds, std::string(name) + " belongs to a single run (--seed), not to --seeds");
        c.excludes(option, vary, std::string(name) + " belongs to a single run (--seed), not to --vary");
    }
    return commandLine;
}
