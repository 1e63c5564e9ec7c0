// zelvane-train: the simulation without a window. It runs the world as the
// window program does in fast mode, with no key held and no file action, and
// prints one line per ended generation: its number, its average fitness and
// the run's best score. With --seeds it runs many seeds on every core, each
// line led by its seed; --log writes a CSV row per generation and seed. A run
// saved with --save-run continues with --resume exactly as if it had never
// stopped.

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/caught_error.h"
#include "base/printable.h"
#include "base/worker_team.h"
#include "files/experiment_file.h"
#include "files/file_io.h"
#include "files/rule_setting.h"
#include "files/weight_file.h"
#include "generation_log.h"
#include "manifest.h"
#include "rule_grid.h"
#include "seed_list.h"
#include "seed_run.h"
#include "stop_signal.h"
#include "sweep.h"
#include "train_options.h"
#include "world/run_file.h"
#include "world/scenario.h"

namespace {

// One line that says what is wrong, one that points to --help.
int usageError(const CommandLine& commandLine, const std::string& message) {
    std::fputs(commandLine.usageError(message).c_str(), stderr);
    return 2;
}

// A CSV field: quoted, its quotes doubled, when it holds a comma, a quote or
// a line end (the values of array rules do: "[16,16]").
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A sweep keeps a file per run in a folder, named as a folder; usage
// errors (2).
int checkSweepFiles(const TrainOptions& options, const CommandLine& commandLine) {
    if (!options.manyRuns()) return 0;
    const char* const sweep = options.sweepGiven ? "--seeds" : "--vary";
    if (!options.exportPath.empty() && !namesFolder(options.exportPath))
        return usageError(commandLine, std::string("--export with ") + sweep + " writes a file per run into a folder: end " +
                                           printable(options.exportPath) + " with '/'");
    if (!options.saveRunPath.empty() && !namesFolder(options.saveRunPath))
        return usageError(commandLine, std::string("--save-run with ") + sweep + " writes a file per run into a folder: end " +
                                           printable(options.saveRunPath) + " with '/'");
    if (!options.exportPath.empty() && !options.saveRunPath.empty() &&
        std::filesystem::path(options.exportPath).lexically_normal() ==
            std::filesystem::path(options.saveRunPath).lexically_normal())
        return usageError(commandLine, "--save-run and --export need folders of their own: "
                                       "a run's run file and weight file take the same name");
    return 0;
}

// A file the trainer reads or writes, named by an option.
struct NamedFile {
    const char* option;
    std::string path;
    bool output;
};

// Whether two paths name one file: the same device and inode where both
// exist, else the same absolute spelling once the links along it are
// followed. Character devices (/dev/null) take any number of writers.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    const bool firstExists = ::stat(a.c_str(), &first) == 0;
    const bool secondExists = ::stat(b.c_str(), &second) == 0;
    if (firstExists && secondExists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino && !S_ISCHR(first.st_mode);
    if (firstExists != secondExists) return false;
    std::error_code error;
    const std::filesystem::path one = std::filesystem::weakly_canonical(a, error);
    if (error) return a == b;
    const std::filesystem::path other = std::filesystem::weakly_canonical(b, error);
    if (error) return a == b;
    return one == other;
}

// No output may land on an input, on another output, or on the file that
// standard output goes to: each would destroy what another part of the run
// reads or writes. --save-run may name the run that --resume continues: it
// is read whole before anything runs and replaced whole, and that is how a
// run goes on from job to job. Usage errors (2).
int checkPaths(const TrainOptions& options, const CommandLine& commandLine) {
    std::vector<NamedFile> files;
    const auto add = [&files](const char* option, const std::string& path, bool output) {
        if (!path.empty()) files.push_back({option, path, output});
    };
    add("--resume", options.resumePath, false);
    add("--import", options.importPath, false);
    add("--experiment", options.experimentPath, false);
    // A sweep's folders of files are no file to compare.
    if (!options.manyRuns()) add("--save-run", options.saveRunPath, true);
    if (!options.manyRuns()) add("--export", options.exportPath, true);
    add("--log", options.logPath, true);
    if (!options.logPath.empty()) add("the log's manifest", manifestPathOf(options.logPath), true);
    struct stat standardOutput {};
    const bool toRegularFile = ::fstat(STDOUT_FILENO, &standardOutput) == 0 && S_ISREG(standardOutput.st_mode);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const NamedFile& file = files[i];
        if (!file.output) continue;
        struct stat info {};
        if (toRegularFile && ::stat(file.path.c_str(), &info) == 0 && info.st_dev == standardOutput.st_dev &&
            info.st_ino == standardOutput.st_ino)
            return usageError(commandLine, file.option + (" " + printable(file.path) + " is where standard output goes"));
        for (std::size_t j = 0; j < files.size(); ++j) {
            const NamedFile& other = files[j];
            if (j == i || (other.output && j < i)) continue;  // each pair of outputs once
            const bool continued = std::strcmp(file.option, "--save-run") == 0 && std::strcmp(other.option, "--resume") == 0;
            if (continued || !sameFile(file.path, other.path)) continue;
            return usageError(commandLine, file.option + (" " + printable(file.path) + " names the same file as " +
                                                          other.option + " " + printable(other.path) +
                                                          "; an output must have a file of its own"));
        }
    }
    return 0;
}

// The CPUs this process may use, shared between the runs of a sweep (--jobs)
// and the threads of each run's step (--threads).
ThreadShare shareCpus(const TrainOptions& options) {
    return ::shareCpus(static_cast<unsigned>(usableCpus()), options.manyRuns(), options.jobs,
                     static_cast<int32_t>(options.threads));
}

// 0 when everything written to standard output has arrived; else says why
// (unless its reader has gone, which ends the program quietly) and returns
// the exit status.
int standardOutputStatus() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    if (errno == EPIPE) return 128 + SIGPIPE;
    std::fprintf(stderr, "zelvane-train: cannot write standard output: %s\n", std::strerror(errno));
    return 1;
}

// Saves the single run to --save-run, saying why when it cannot; 0 or 1.
int saveRunTo(const std::string& path, const World& world, const char* what) {
    const RunFileResult saved = saveRun(path, world);
    if (saved.ok()) return 0;
    std::fprintf(stderr, "zelvane-train: cannot save %s %s\n", what, saved.error.c_str());
    return 1;
}

}  // namespace

namespace {

int train(int argc, char** argv);

}  // namespace

// A failed allocation or a thread that would not start anywhere in the
// trainer ends it with a message, never an abort.
int main(int argc, char** argv) {
    try {
        return train(argc, argv);
    } catch (...) {
        std::fprintf(stderr, "zelvane-train: %s\n", caughtError("not enough memory").c_str());
        return 1;
    }
}

namespace {

int train(int argc, char** argv) {
    // First, so that a signal while a file is read or opened ends the run
    // as one while it runs does (and a closed pipe gives EPIPE).
    catchStopSignals();
    TrainOptions options;
    const std::unique_ptr<CommandLine> commandLine = trainerCommandLine(options, ZELVANE_VERSION);
    const CommandLineResult read = commandLine->parse(argc, argv);
    if (!read.run) {
        std::fputs(read.error.c_str(), stderr);
        std::fputs(read.output.c_str(), stdout);
        return read.status == 0 ? standardOutputStatus() : read.status;
    }
    if (const int status = checkPaths(options, *commandLine); status != 0) return status;
    if (const int status = checkSweepFiles(options, *commandLine); status != 0) return status;
    options.settings.logRows = !options.logPath.empty();  // nothing else reads the rows

    // The rules of the run, before anything else can fail: a bad file exits 1, a bad --set 2.
    Rules rules;
    std::string error;
    if (const RulesFailure failure = rulesFromArguments(options.experimentPath, options.ruleSettings, rules, error);
        failure != RulesFailure::None) {
        std::fprintf(stderr, "zelvane-train: %s\n", error.c_str());
        return failure == RulesFailure::BadSetting ? 2 : 1;
    }
    if (options.printExperiment) {
        std::fputs(experimentText(rules).c_str(), stdout);
        return standardOutputStatus();
    }

    // A sweep over rules: every combination checked before any run.
    RuleGrid grid;
    for (const std::string& argument : options.varied) {
        if (!addVariedRule(argument, rules, grid, error)) {
            std::fprintf(stderr, "zelvane-train: %s\n", error.c_str());
            return 2;
        }
    }
    const std::vector<uint64_t> seeds = options.sweepGiven ? options.sweep.seeds : std::vector<uint64_t>{options.seed};
    const std::size_t combinations = grid.combinations();
    if (combinations > maxSweepSeeds / seeds.size())
        return usageError(*commandLine, "--vary: too many runs; a sweep runs at most 1000000 (combinations times seeds)");
    std::vector<Rules> combinationRules(combinations);
    for (std::size_t c = 0; c < combinations && !grid.rules.empty(); ++c) {
        if (!rulesOfCombination(rules, grid, c, combinationRules[c], error)) {
            std::fprintf(stderr, "zelvane-train: %s\n", printable(error).c_str());
            return 2;
        }
    }
    // The sweep's runs, in the order of their lines: each combination with
    // each seed in turn. A slice is a stretch of them.
    const std::size_t runs = combinations * seeds.size();
    if (options.printSlices > 0) {
        if (grid.rules.empty()) {
            for (const std::string& slice : sliceSeedList(seeds, options.printSlices)) std::printf("%s\n", slice.c_str());
        } else {
            const std::size_t slices = std::min(options.printSlices, runs);
            for (std::size_t k = 0; k < slices; ++k)
                std::printf("%zu-%zu\n", k * runs / slices + 1, (k + 1) * runs / slices);
        }
        return standardOutputStatus();
    }
    const std::size_t slices = std::min(options.sliceCount, runs);
    if (options.sliceIndex >= slices) {
        const std::string runCount = std::to_string(runs) + (runs == 1 ? " run" : " runs");
        return usageError(*commandLine, "--slice: the sweep has only " + runCount + ", too few for this slice");
    }
    const std::size_t firstRun = options.sliceIndex * runs / slices;
    const std::size_t endRun = (options.sliceIndex + 1) * runs / slices;

    const SteeringMode mode = options.settings.momentum ? SteeringMode::Momentum : SteeringMode::Kinematic;
    // A single run's world, with its import or the run it continues, before
    // anything else can fail.
    const ThreadShare share = shareCpus(options);
    World single;
    if (!options.manyRuns()) {
        single = makeWorld(rules, options.seed, mode);
        single.threads = share.threads;
        if (!options.resumePath.empty()) {
            const RunFileResult resumed = loadRun(options.resumePath, single);
            if (!resumed.ok()) {
                std::fprintf(stderr, "zelvane-train: cannot resume %s\n", resumed.error.c_str());
                return 1;
            }
        }
        if (!options.importPath.empty()) {
            const WeightFileResult imported = importWeights(options.importPath, single.run.animals);
            if (!imported.ok()) {
                std::fprintf(stderr, "zelvane-train: cannot import %s\n", imported.error.c_str());
                return 1;
            }
        }
    }

    // A sweep's worlds at once must fit in the machine's memory.
    const unsigned jobs = static_cast<unsigned>(std::min<std::size_t>(share.jobs, std::max<std::size_t>(endRun - firstRun, 1)));
    if (options.manyRuns()) {
        const std::string problem =
            sweepMemoryProblem(grid.rules.empty() ? std::vector<Rules>{rules} : combinationRules, jobs, machineMemoryBytes());
        if (!problem.empty()) {
            std::fprintf(stderr, "zelvane-train: %s\n", problem.c_str());
            return 1;
        }
    }

    // Files written only at the end are refused now when they could not be
    // written then; a sweep's folders are made first.
    for (const auto& [path, what] : {std::pair{&options.saveRunPath, "save the run"}, std::pair{&options.exportPath, "export"}}) {
        if (path->empty()) continue;
        if (options.manyRuns()) {
            const std::string problem = makeRunFolder(*path);
            if (!problem.empty()) {
                std::fprintf(stderr, "zelvane-train: cannot %s %s\n", what, problem.c_str());
                return 1;
            }
        }
        const std::string problem = outputPlaceProblem(options.manyRuns() ? *path + "seed-1.json" : *path);
        if (problem.empty()) continue;
        std::fprintf(stderr, "zelvane-train: cannot %s %s\n", what, problem.c_str());
        return 1;
    }

    SweepOutput output;
    output.logName = printable(options.logPath);
    std::FILE* log = nullptr;
    if (!options.logPath.empty()) {
        // A fifo with no reader is refused at once, not waited on.
        std::string why;
        const int fd = openOutputFile(options.logPath, why);
        if (fd >= 0) {
            log = fdopen(fd, "w");
            if (log == nullptr) {
                why = std::strerror(errno);
                ::close(fd);
            }
        }
        // The varied rules come first, named by their keys.
        std::string header;
        for (const VariedRule& varied : grid.rules) header += csvField(varied.key) + ",";
        header += generationLogHeader;
        if (log != nullptr && (std::fprintf(log, "%s\n", header.c_str()) < 0 || std::fflush(log) != 0))
            why = std::strerror(errno);
        if (log == nullptr || !why.empty()) {
            std::fprintf(stderr, "zelvane-train: cannot write the log %s: %s\n", output.logName.c_str(), why.c_str());
            if (log != nullptr) std::fclose(log);
            return 1;
        }
    }

    output.log = log;
    output.progress = !options.quiet && isatty(STDERR_FILENO) != 0;
    output.generations = options.settings.generations;

    // Beside the log, how it was made: written now, and again when the run ends.
    ManifestFacts facts;
    facts.program = std::string("zelvane-train ") + ZELVANE_VERSION;
    facts.command.assign(argv, argv + argc);
    facts.rules = options.resumePath.empty() ? rules : single.run.rules;
    facts.grid = grid;
    facts.seeds = formatSeedList(options.manyRuns() ? seeds : std::vector<uint64_t>{single.run.seed}, 0,
                                 options.manyRuns() ? seeds.size() : 1);
    facts.generations = options.settings.generations;
    facts.momentum = options.settings.momentum;
    facts.keepSpeed = options.settings.keepSpeed;
    facts.jobs = share.jobs;
    facts.threads = share.threads;
    facts.runs = runs;
    facts.sliced = options.sliceGiven;
    facts.sliceIndex = options.sliceIndex;
    facts.sliceCount = options.sliceCount;
    facts.firstRun = firstRun;
    facts.endRun = endRun;
    // A sweep's files: one per run of the slice in each folder.
    for (std::size_t r = firstRun; r < endRun && options.manyRuns(); ++r) {
        const std::string name = runFileName(grid.rules.empty() ? 0 : r / seeds.size() + 1, seeds[r % seeds.size()]);
        if (!options.saveRunPath.empty()) facts.runFiles.push_back(options.saveRunPath + name);
        if (!options.exportPath.empty()) facts.weightFiles.push_back(options.exportPath + name);
    }
    if (!options.manyRuns() && !options.saveRunPath.empty()) facts.runFiles.push_back(options.saveRunPath);
    if (!options.manyRuns() && !options.exportPath.empty()) facts.weightFiles.push_back(options.exportPath);
    const ManifestStart start = manifestStartNow();
    const std::string manifestPath = manifestPathOf(options.logPath);
    const auto writeManifest = [&](const ManifestEnd* end) {
        const FileWrite written = writeFileAtomically(manifestPath, manifestText(facts, start, end));
        if (!written.ok())
            std::fprintf(stderr, "zelvane-train: cannot write the manifest %s: %s\n", printable(manifestPath).c_str(),
                         written.error.c_str());
        return written.ok();
    };
    if (log != nullptr && !writeManifest(nullptr)) {
        std::fclose(log);
        return 1;
    }
    StepCounts counts;
    const auto startTime = std::chrono::steady_clock::now();

    int result = 0;
    if (options.manyRuns()) {
        // Each run is known by its place in the sweep. Every thread builds
        // the world of each run it takes, so no two threads ever share one.
        std::vector<uint64_t> places;
        for (std::size_t r = firstRun; r < endRun; ++r) places.push_back(r);
        const KeepingSeedRunner run = [&](uint64_t place, const GenerationEmitter& emit, const FileKeeper& keep) {
            const std::size_t c = static_cast<std::size_t>(place) / seeds.size();
            const uint64_t seed = seeds[static_cast<std::size_t>(place) % seeds.size()];
            World world = makeWorld(grid.rules.empty() ? rules : combinationRules[c], seed, mode);
            world.threads = share.threads;
            const std::string name = runFileName(grid.rules.empty() ? 0 : c + 1, seed);
            // The run's files once it ends, kept until its lines are written.
            const auto keepFiles = [&](bool completed) {
                if (!options.saveRunPath.empty()) {
                    std::string text;
                    const RunFileResult checked = checkedRunText(world, text);
                    if (!checked.ok()) {
                        std::fprintf(stderr, "zelvane-train: cannot save the run %s%s: %s\n",
                                     printable(options.saveRunPath).c_str(), name.c_str(), checked.error.c_str());
                        return false;
                    }
                    keep(options.saveRunPath + name, std::move(text));
                }
                if (completed && !options.exportPath.empty())
                    keep(options.exportPath + name, formatWeights(networkWeights(world.run.stats.allTimeBest)));
                return completed;
            };
            if (grid.rules.empty())
                return keepFiles(runSeed(world, seed, options.settings, true, emit, stopSignal, &counts));
            // The lines and rows of a sweep over rules start with the values.
            std::string line;
            std::string row;
            for (const std::string& value : grid.valuesOf(c)) {
                line += value + " ";
                row += csvField(value) + ",";
            }
            const GenerationEmitter withValues = [&](const std::string& seedLine, const std::string& seedRow) {
                return emit(line + seedLine, row + seedRow);
            };
            return keepFiles(runSeed(world, seed, options.settings, true, withValues, stopSignal, &counts));
        };
        result = runSweep(places, share.jobs, run, output, stopSignal);
    } else {
        // The run as of the last generation written, and the generations
        // handed to the writer, so that the run saved never runs ahead of
        // its lines and rows.
        RunSnapshot snapshot;
        long long handed = 0;
        const SeedRunner run = [&](uint64_t seed, const GenerationEmitter& emit) {
            // Every --checkpoint-every generations the run is saved as it
            // stands between two update steps, so that even a kill -9 loses
            // no more; the last generation's save is the one at the end.
            long long ended = 0;
            const GenerationEmitter emitAndKeep = [&](const std::string& line, const std::string& row) {
                ++handed;
                if (!emit(line, row)) return false;
                ++ended;
                if (options.checkpointEvery == 0 || ended % options.checkpointEvery != 0 ||
                    ended == options.settings.generations)
                    return true;
                return saveRunTo(options.saveRunPath, single, "the checkpoint") == 0;
            };
            return runSeed(single, seed, options.settings, false, emitAndKeep, stopSignal, &counts,
                           options.saveRunPath.empty() ? nullptr : &snapshot);
        };
        std::vector<long long> written;
        output.generationsWritten = &written;
        result = runSweep({single.run.seed}, 1, run, output, stopSignal);
        if (result == 0 && !options.exportPath.empty()) {
            const WeightFileResult exported = exportWeights(options.exportPath, single.run.stats.allTimeBest);
            if (!exported.ok()) {
                std::fprintf(stderr, "zelvane-train: cannot export %s\n", exported.error.c_str());
                result = 1;
            }
        }
        // However the run ended, it is saved as far as it went: a run
        // stopped between two update steps goes on from there with --resume
        // exactly as if it had never stopped.
        if (!options.saveRunPath.empty() && !runAsWritten(single, snapshot, handed, written.front())) {
            std::fprintf(stderr, "zelvane-train: the run is not saved: its output ran ahead of what was written\n");
            result = 1;
        } else if (!options.saveRunPath.empty() && saveRunTo(options.saveRunPath, single, "the run") != 0) {
            result = 1;
        }
    }
    if (log != nullptr && std::fclose(log) != 0 && result == 0) {
        std::fprintf(stderr, "zelvane-train: cannot write the log %s: %s\n", output.logName.c_str(),
                     std::strerror(errno));
        result = 1;
    }
    // A reader of standard output known to be gone is not asked about
    // again: the stream's error flag stays, but errno by now tells of
    // whatever ran since (the save of the run, say).
    if (result == 0) {
        const int written = standardOutputStatus();
        if (written != 0) result = written;
    }
    if (log != nullptr) {
        ManifestEnd end;
        end.how = endedHow(result);
        end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
        end.steps = counts.steps;
        end.animalSteps = counts.animalSteps;
        if (!writeManifest(&end) && result == 0) result = 1;
    }
    if (result > 128 && result != 128 + SIGPIPE) {
        std::fprintf(stderr, "zelvane-train: stopped by signal %d%s%s\n", result - 128,
                     options.saveRunPath.empty() ? "" : "; the run so far is in ",
                     printable(options.saveRunPath).c_str());
    }
    return result;
}

}  // namespace
