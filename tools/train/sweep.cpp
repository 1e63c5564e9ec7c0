#include "sweep.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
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
    bool failed = false;      // the log could not be written: every run ends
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
        std::fwrite(lines.data(), 1, lines.size(), output.lines);
        std::fflush(output.lines);
        if (output.log != nullptr && !rows.empty()) {
            std::fwrite(rows.data(), 1, rows.size(), output.log);
            if (std::fflush(output.log) != 0 || std::ferror(output.log)) {
                const int error = errno;
                eraseProgress(progress);
                std::fprintf(stderr, "zelvane-train: cannot write the log: %s\n", std::strerror(error));
                std::lock_guard<std::mutex> lock(mutex);
                failed = true;
            }
        }
        lines.clear();
        rows.clear();
        drawProgress(progress, endedNow, totalGenerations);
        if (failed || (stopped && !seedDone)) break;
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();
    eraseProgress(progress);

    if (failed) return 1;
    const int signal = stop.load(std::memory_order_relaxed);
    if (stopped && signal != 0) return 128 + signal;
    return 0;
}
