#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/rules.h"

// Called by a seed's run after each ended generation with that generation's
// output line and log row, each ending in "\n". Returns false when the run
// is to end now (the sweep failed). It returns once the line and the row are
// written when the run is the one being written, and holds a run ahead of it
// while that run's unwritten text passes a bound: neither a slow reader nor
// a stalled one lets the runs fill memory.
using GenerationEmitter = std::function<bool(const std::string& line, const std::string& row)>;

// Called by a seed's run when it ends, with a file to write for it (its run
// file, its best network): the file is written after the run's lines and
// rows, and only once all of them are written, so that no file runs ahead of
// the output. A run ahead of the one being written waits here for its turn,
// so that at most one such text per thread is held.
using FileKeeper = std::function<void(const std::string& path, std::string text)>;

// Runs one seed to its last generation, calling `emit` after each one.
// Returns false when it ended early: a stop was asked for between two update
// steps, `emit` returned false, or the run failed on its own (having said
// why on standard error).
using SeedRunner = std::function<bool(uint64_t seed, const GenerationEmitter& emit)>;
// The same, with files to keep for the run (see FileKeeper).
using KeepingSeedRunner = std::function<bool(uint64_t seed, const GenerationEmitter& emit, const FileKeeper& keep)>;

// The CPUs a program may use shared between the runs of a sweep (`jobs`) and
// the threads of each run's step (`threads`): never more threads than CPUs
// unless both are given. A single run takes them all for its step.
struct ThreadShare {
    unsigned jobs = 1;
    int32_t threads = 1;
};

// `jobs` and `threads` as given (0: not given), for `cpus` CPUs; `manyRuns`
// when the program runs a sweep rather than one run.
ThreadShare shareCpus(unsigned cpus, bool manyRuns, unsigned jobs, int32_t threads);

struct SweepOutput {
    std::FILE* lines = stdout;
    std::string linesName = "standard output";  // for messages
    std::FILE* log = nullptr;  // the CSV log's rows go here; null without a log
    std::string logName;       // the log's path, printable, for messages
    bool progress = false;     // a progress line on standard error (a terminal), erased before each line and at the end
    long long generations = 0; // per seed, for the progress line
    // When given, set to the generations of each seed (by position) whose
    // line and row were both written whole.
    std::vector<long long>* generationsWritten = nullptr;
};

// The most bytes of lines and rows a run ahead of the one being written
// holds unwritten before it waits.
constexpr std::size_t sweepBacklogBytes = std::size_t{1} << 20;

// Runs the seeds on `jobs` threads, each running one seed at a time, and
// writes their lines and rows ordered by seed position, then generation: the
// earliest unfinished seed is written as its generations end, later ones are
// held until their turn. So the output does not depend on `jobs`. Threads run
// at most a bounded number of seeds ahead of the one being written, and each
// of those holds at most sweepBacklogBytes, which bounds the memory held.
// Each line and row goes out in one write where it fits in a pipe's atomic
// write, so a reader never sees part of one.
//
// Returns 0 when every seed ran; 128 + the signal when `stop` became non-zero,
// also while a write waited for a stalled reader (the lines and rows written
// by then are whole, and reach as far as the seed being written has run);
// 128 + SIGPIPE, saying nothing, when the reader of a pipe on `output.lines`
// has gone (SIGPIPE must be ignored, so that the write fails instead); 1 when
// the lines, the log or a kept file could not be written (said on standard
// error) or a run returned false on its own (the run says why).
int runSweep(const std::vector<uint64_t>& seeds, unsigned jobs, const SeedRunner& run, const SweepOutput& output,
             const std::atomic<int>& stop);
int runSweep(const std::vector<uint64_t>& seeds, unsigned jobs, const KeepingSeedRunner& run,
             const SweepOutput& output, const std::atomic<int>& stop);

// The bytes of physical memory of this machine, or 0 when unknown.
int64_t machineMemoryBytes();

// Empty when `jobs` worlds at once of the largest of `rules` (worldPeakBytes)
// fit in `memory` bytes, else says how much they need and how much there is.
std::string sweepMemoryProblem(const std::vector<Rules>& rules, unsigned jobs, int64_t memory);
