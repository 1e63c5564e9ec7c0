#include "sweep.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include "progress_line.h"

namespace {

// What a seed's run has produced and the printer has not yet written.
struct Slot {
    std::string lines;
    std::string rows;
    bool finished = false;  // the run reached its last generation
};

// How long a waiting thread sleeps before it looks at the stop flag again;
// the flag is set by a signal handler, which cannot wake a condition variable.
constexpr std::chrono::milliseconds stopPoll(50);

// How often the progress line is drawn anew while no line comes, so that its
// rate and time left stay current during long generations.
constexpr std::chrono::milliseconds progressPoll(500);

enum class WriteOutcome { Written, Failed, ReaderGone };

// Writes lines to standard output and rows to the log. A failure is said on
// standard error, except that a pipe on standard output whose reader has
// gone ends the output quietly, as command-line tools do.
WriteOutcome writeOut(const std::string& lines, const std::string& rows, const SweepOutput& output,
                      ProgressLine& progress) {
    if (!lines.empty()) {
        std::fwrite(lines.data(), 1, lines.size(), output.lines);
        if (std::fflush(output.lines) != 0 || std::ferror(output.lines)) {
            const int error = errno;
            if (error == EPIPE) return WriteOutcome::ReaderGone;
            eraseProgress(progress);
            std::fprintf(stderr, "zelvane-train: cannot write %s: %s\n", output.linesName.c_str(),
                         std::strerror(error));
            return WriteOutcome::Failed;
        }
    }
    if (output.log != nullptr && !rows.empty()) {
        std::fwrite(rows.data(), 1, rows.size(), output.log);
        if (std::fflush(output.log) != 0 || std::ferror(output.log)) {
            const int error = errno;
            eraseProgress(progress);
            std::fprintf(stderr, "zelvane-train: cannot write the log %s: %s\n", output.logName.c_str(),
                         std::strerror(error));
            return WriteOutcome::Failed;
        }
    }
    return WriteOutcome::Written;
}

}  // namespace

int runSweep(const std::vector<uint64_t>& seeds, unsigned jobs, const SeedRunner& run, const SweepOutput& output,
             const std::atomic<int>& stop) {
    const std::size_t count = seeds.size();
    jobs = static_cast<unsigned>(std::min<std::size_t>(std::max(jobs, 1u), count));
    // Seeds at most this far ahead of the one being written may run; their
    // slots form a ring.
    const std::size_t window = std::min<std::size_t>(count, jobs + 64);
    std::vector<Slot> ring(window);

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;     // position of the next seed to hand out
    std::size_t writing = 0;  // position of the earliest seed not yet written whole
    bool failed = false;      // a write or a run failed: every run ends
    bool readerGone = false;  // the reader of standard output has gone
    long long ended = 0;      // generations ended by every seed's run, written or not

    auto halted = [&] { return failed || stop.load(std::memory_order_relaxed) != 0; };

    auto worker = [&] {
        while (true) {
            std::size_t position = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                while (!halted() && next < count && next >= writing + window) changed.wait_for(lock, stopPoll);
                if (halted() || next >= count) return;
                position = next++;
            }
            Slot& slot = ring[position % window];
            const GenerationEmitter emit = [&](const std::string& line, const std::string& row) {
                std::lock_guard<std::mutex> lock(mutex);
                slot.lines += line;
                slot.rows += row;
                ++ended;
                changed.notify_all();
                return !failed;
            };
            const bool completed = run(seeds[position], emit);
            {
                std::lock_guard<std::mutex> lock(mutex);
                slot.finished = completed;
                // A run that gave up on its own has said why: every run ends.
                if (!completed && !halted()) failed = true;
            }
            changed.notify_all();
            if (!completed) return;
        }
    };

    std::vector<std::thread> threads;
    for (unsigned i = 0; i < jobs; ++i) threads.emplace_back(worker);

    // This thread writes: whatever the earliest unfinished seed has produced,
    // as soon as it is there, then the next seed once that one has finished.
    // After a stop it writes what is complete in order, no further.
    ProgressLine progress;
    if (output.progress) progress.terminal = stderr;
    const long long totalGenerations = static_cast<long long>(count) * output.generations;
    drawProgress(progress, 0, totalGenerations);
    std::string lines;
    std::string rows;
    bool stopped = false;
    while (writing < count) {
        bool seedDone = false;
        long long endedNow = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            Slot& slot = ring[writing % window];
            const auto redraw = std::chrono::steady_clock::now() + progressPoll;
            while (!halted() && slot.lines.empty() && !slot.finished) {
                changed.wait_for(lock, stopPoll);
                if (output.progress && std::chrono::steady_clock::now() >= redraw) break;
            }
            stopped = stopped || halted();
            endedNow = ended;
            lines.swap(slot.lines);
            rows.swap(slot.rows);
            seedDone = slot.finished;
            if (seedDone) {
                slot.finished = false;
                ++writing;
                changed.notify_all();
            }
        }
        // Whole lines and rows only: a seed's run hands over one generation
        // at a time, each line and row complete. The progress line leaves
        // the terminal first, in case standard output is that terminal too.
        if (!lines.empty()) eraseProgress(progress);
        const WriteOutcome wrote = writeOut(lines, rows, output, progress);
        lines.clear();
        rows.clear();
        if (wrote != WriteOutcome::Written) {
            std::lock_guard<std::mutex> lock(mutex);
            if (wrote == WriteOutcome::ReaderGone) readerGone = true;
            failed = true;
        }
        drawProgress(progress, endedNow, totalGenerations);
        if (failed || (stopped && !seedDone)) break;
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();
    eraseProgress(progress);

    // A stop can come while the seed being written ends a generation, after
    // the last look at its slot: what it has handed over since is written
    // too, so that the lines go as far as its world has gone.
    if (!failed && writing < count) {
        Slot& slot = ring[writing % window];
        const WriteOutcome wrote = writeOut(slot.lines, slot.rows, output, progress);
        if (wrote == WriteOutcome::ReaderGone) readerGone = true;
        failed = wrote != WriteOutcome::Written;
    }

    if (readerGone) return 128 + SIGPIPE;
    if (failed) return 1;
    const int signal = stop.load(std::memory_order_relaxed);
    if (stopped && signal != 0) return 128 + signal;
    return 0;
}
