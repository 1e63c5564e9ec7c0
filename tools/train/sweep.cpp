#include "sweep.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "base/caught_error.h"
#include "base/printable.h"
#include "files/file_io.h"
#include "progress_line.h"

namespace {

// One ended generation's output.
struct Generation {
    std::string line;
    std::string row;
};

struct KeptFile {
    std::string path;
    std::string text;
};

// What a seed's run has produced and the printer has not yet written.
struct Slot {
    std::deque<Generation> pending;
    std::size_t bytes = 0;     // of the pending lines and rows
    long long handed = 0;      // generations handed over
    long long written = 0;     // generations whose line and row were written whole
    bool ended = false;        // the run has returned
    bool finished = false;     // the run reached its last generation
    std::vector<KeptFile> files;
};

// How long a waiting thread sleeps before it looks at the stop flag again;
// the flag is set by a signal handler, which cannot wake a condition variable.
constexpr std::chrono::milliseconds stopPoll(50);

// How often the progress line is drawn anew while no line comes, so that its
// rate and time left stay current during long generations.
constexpr std::chrono::milliseconds progressPoll(500);

enum class WriteOutcome { Written, Failed, ReaderGone, Stopped };

// Writes all of `text` to the descriptor of `file`. It waits for room (a full pipe) in short
// polls, so that a stop ends a write to a stalled reader; what fits in one
// atomic pipe write goes in one, so that a stop never cuts it. `error` gets
// the errno of a failure.
WriteOutcome writeWhole(std::FILE* file, std::string_view text, const std::atomic<int>& stop, int& error) {
    const int fd = fileno(file);
    if (fd < 0) {
        // A stream of memory, say: no descriptor to wait on.
        std::fwrite(text.data(), 1, text.size(), file);
        if (std::fflush(file) == 0 && !std::ferror(file)) return WriteOutcome::Written;
        error = errno;
        return error == EPIPE ? WriteOutcome::ReaderGone : WriteOutcome::Failed;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        pollfd room{fd, POLLOUT, 0};
        const int ready = ::poll(&room, 1, static_cast<int>(stopPoll.count()));
        if (ready < 0 && errno != EINTR) {
            error = errno;
            return WriteOutcome::Failed;
        }
        if (ready <= 0) {
            if (stop.load(std::memory_order_relaxed) != 0) return WriteOutcome::Stopped;
            continue;
        }
        const std::size_t chunk = std::min<std::size_t>(text.size() - done, PIPE_BUF);
        const ssize_t wrote = ::write(fd, text.data() + done, chunk);
        if (wrote < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                if (done == 0 && stop.load(std::memory_order_relaxed) != 0) return WriteOutcome::Stopped;
                continue;
            }
            error = errno;
            return error == EPIPE ? WriteOutcome::ReaderGone : WriteOutcome::Failed;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return WriteOutcome::Written;
}

// Where the next byte goes in a log that is a regular file, so that a row
// written there can be taken back; -1 for a fifo or a device, whose bytes
// are gone once written.
off_t takeBackPoint(std::FILE* log) {
    const int fd = fileno(log);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return ::lseek(fd, 0, SEEK_CUR);
}

// Cuts a regular file's log back to `point` (from takeBackPoint): the row
// written since, or the part of it that a full disk let through, is gone.
void takeBack(std::FILE* log, off_t point) {
    if (point < 0) return;
    const int fd = fileno(log);
    if (::ftruncate(fd, point) == 0) ::lseek(fd, point, SEEK_SET);
}

// Writes one generation's row to the log and its line to standard output,
// so that the generation counts as written only when both are whole. The
// row goes first because it can be taken back: when it fails, nothing of
// the generation is left (a part of the row that went out is cut off), and
// when the line fails after it, the row is taken back. Only a log that is no
// regular file keeps a row whose line then failed. A failure is said on
// standard error, except that a pipe on standard output whose reader has
// gone ends the output quietly, as command-line tools do.
WriteOutcome writeOut(const Generation& generation, const SweepOutput& output, ProgressLine& progress,
                      const std::atomic<int>& stop) {
    int error = 0;
    const bool withRow = output.log != nullptr && !generation.row.empty();
    const off_t rowStart = withRow ? takeBackPoint(output.log) : -1;
    if (withRow) {
        const WriteOutcome wrote = writeWhole(output.log, generation.row, stop, error);
        if (wrote != WriteOutcome::Written) takeBack(output.log, rowStart);
        if (wrote == WriteOutcome::Failed || wrote == WriteOutcome::ReaderGone) {
            eraseProgress(progress);
            std::fprintf(stderr, "zelvane-train: cannot write the log %s: %s\n", output.logName.c_str(),
                         std::strerror(error));
            return WriteOutcome::Failed;
        }
        if (wrote != WriteOutcome::Written) return wrote;
    }
    if (!generation.line.empty()) {
        const WriteOutcome wrote = writeWhole(output.lines, generation.line, stop, error);
        if (wrote != WriteOutcome::Written && withRow) takeBack(output.log, rowStart);
        if (wrote == WriteOutcome::Failed) {
            eraseProgress(progress);
            std::fprintf(stderr, "zelvane-train: cannot write %s: %s\n", output.linesName.c_str(),
                         std::strerror(error));
        }
        if (wrote != WriteOutcome::Written) return wrote;
    }
    return WriteOutcome::Written;
}

// Writes the files kept for a run whose output is all written; false after
// saying why one could not be written.
bool writeKept(const std::vector<KeptFile>& files, ProgressLine& progress) {
    for (const KeptFile& file : files) {
        const FileWrite written = writeFileAtomically(file.path, file.text);
        if (!written.ok()) {
            eraseProgress(progress);
            std::fprintf(stderr, "zelvane-train: cannot keep the run's file %s\n", written.error.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int runSweep(const std::vector<uint64_t>& seeds, unsigned jobs, const SeedRunner& run, const SweepOutput& output,
             const std::atomic<int>& stop) {
    const KeepingSeedRunner keeping = [&run](uint64_t seed, const GenerationEmitter& emit, const FileKeeper&) {
        return run(seed, emit);
    };
    return runSweep(seeds, jobs, keeping, output, stop);
}

int runSweep(const std::vector<uint64_t>& seeds, unsigned jobs, const KeepingSeedRunner& run,
             const SweepOutput& output, const std::atomic<int>& stop) {
    const std::size_t count = seeds.size();
    jobs = static_cast<unsigned>(std::min<std::size_t>(std::max(jobs, 1u), count));
    // Seeds at most this far ahead of the one being written may run; their
    // slots form a ring.
    const std::size_t window = std::min<std::size_t>(count, jobs + 64);
    std::vector<Slot> ring(window);
    if (output.generationsWritten != nullptr) output.generationsWritten->assign(count, 0);
    // Everything written so far leaves the stdio buffers before the writes
    // below go straight to the descriptors.
    std::fflush(output.lines);
    if (output.log != nullptr) std::fflush(output.log);

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;     // position of the next seed to hand out
    std::size_t writing = 0;  // position of the earliest seed not yet written whole
    bool failed = false;      // a write or a run failed: every run ends
    bool readerGone = false;  // the reader of standard output has gone
    bool writerDone = false;  // the printer has stopped looking at the slots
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
                std::unique_lock<std::mutex> lock(mutex);
                slot.pending.push_back({line, row});
                slot.bytes += line.size() + row.size();
                const long long mine = ++slot.handed;
                ++ended;
                changed.notify_all();
                // The run being written goes on once its line is out; a run
                // ahead of it once its backlog is under the bound.
                while (!failed && !writerDone) {
                    if (position == writing ? slot.written >= mine
                                            : slot.bytes <= sweepBacklogBytes || halted())
                        break;
                    changed.wait_for(lock, stopPoll);
                }
                // Whether the line is out, for the run being written.
                return !failed && (position != writing || slot.written >= mine);
            };
            const FileKeeper keep = [&](const std::string& path, std::string text) {
                std::unique_lock<std::mutex> lock(mutex);
                while (position != writing && !halted() && !writerDone) changed.wait_for(lock, stopPoll);
                slot.files.push_back({path, std::move(text)});
            };
            bool completed = false;
            try {
                completed = run(seeds[position], emit, keep);
            } catch (...) {
                // A world that did not fit, a thread that did not start.
                const std::string why = caughtError("not enough memory");
                std::lock_guard<std::mutex> lock(mutex);
                if (!failed) std::fprintf(stderr, "zelvane-train: %s\n", why.c_str());
                failed = true;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                slot.ended = true;
                slot.finished = completed;
                // A run that gave up on its own has said why: every run ends.
                if (!completed && !halted()) failed = true;
            }
            changed.notify_all();
            if (!completed) return;
        }
    };

    std::vector<std::thread> threads;
    try {
        for (unsigned i = 0; i < jobs; ++i) threads.emplace_back(worker);
    } catch (...) {
        const std::string why = caughtError("not enough memory");
        {
            std::lock_guard<std::mutex> lock(mutex);
            failed = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads) thread.join();
        std::fprintf(stderr, "zelvane-train: cannot start the sweep's %u threads: %s\n", jobs, why.c_str());
        return 1;
    }

    // Should this thread throw (a failed allocation), every run ends and its
    // thread is joined before the exception goes on up.
    struct JoinOnThrow {
        std::function<void()> end;
        ~JoinOnThrow() { end(); }
    } joinOnThrow{[&] {
        if (std::none_of(threads.begin(), threads.end(), [](const std::thread& t) { return t.joinable(); })) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            failed = true;
            writerDone = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads)
            if (thread.joinable()) thread.join();
    }};

    ProgressLine progress;
    if (output.progress) progress.terminal = stderr;
    const long long totalGenerations = static_cast<long long>(count) * output.generations;
    drawProgress(progress, 0, totalGenerations);

    // Writes what the slot being written holds now, a generation at a time,
    // counting what went out whole; then its files when its run has finished
    // and all of it is out. Returns whether the seed is done.
    bool stopped = false;
    const auto writeSlot = [&](bool wait) {
        Slot& slot = ring[writing % window];
        std::deque<Generation> taken;
        bool runEnded = false;
        bool runFinished = false;
        long long endedNow = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            const auto redraw = std::chrono::steady_clock::now() + progressPoll;
            while (wait && !halted() && slot.pending.empty() && !slot.ended) {
                changed.wait_for(lock, stopPoll);
                if (output.progress && std::chrono::steady_clock::now() >= redraw) break;
            }
            stopped = stopped || halted();
            taken.swap(slot.pending);
            slot.bytes = 0;
            runEnded = slot.ended;
            runFinished = slot.finished;
            endedNow = ended;
        }
        // The progress line leaves the terminal first, in case standard
        // output is that terminal too.
        if (!taken.empty()) eraseProgress(progress);
        bool allOut = true;
        for (const Generation& generation : taken) {
            const WriteOutcome wrote = writeOut(generation, output, progress, stop);
            if (wrote != WriteOutcome::Written) {
                std::lock_guard<std::mutex> lock(mutex);
                if (wrote == WriteOutcome::ReaderGone) readerGone = true;
                if (wrote == WriteOutcome::Stopped) stopped = true;
                else failed = true;
                allOut = false;
                break;
            }
            std::lock_guard<std::mutex> lock(mutex);
            ++slot.written;
            changed.notify_all();
        }
        drawProgress(progress, endedNow, totalGenerations);
        if (!allOut || !runEnded) return false;
        // A run cut by a stop keeps its files too: its world is where its
        // last line, now written, left it.
        std::vector<KeptFile> files;
        {
            std::lock_guard<std::mutex> lock(mutex);
            files.swap(slot.files);
        }
        if (!writeKept(files, progress)) {
            std::lock_guard<std::mutex> lock(mutex);
            failed = true;
            return false;
        }
        if (!runFinished) return false;
        std::lock_guard<std::mutex> lock(mutex);
        if (output.generationsWritten != nullptr) (*output.generationsWritten)[writing] = slot.written;
        slot = Slot();
        ++writing;
        changed.notify_all();
        return true;
    };

    // This thread writes: whatever the earliest unfinished seed has produced,
    // as soon as it is there, then the next seed once that one has finished.
    // After a stop it writes what is complete in order, no further.
    while (writing < count) {
        const bool seedDone = writeSlot(true);
        bool end = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            end = failed || readerGone || (stopped && !seedDone);
        }
        if (end) break;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        writerDone = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();

    // A stop can come while the seed being written ends a generation, after
    // the last look at its slot: what it has handed over since is written
    // too, so that the lines go as far as its world has gone.
    if (!failed && !readerGone && writing < count) {
        const Slot& slot = ring[writing % window];
        if (!slot.pending.empty() || (slot.ended && !slot.files.empty())) writeSlot(false);
    }
    if (output.generationsWritten != nullptr && writing < count)
        (*output.generationsWritten)[writing] = ring[writing % window].written;
    eraseProgress(progress);

    if (readerGone) return 128 + SIGPIPE;
    if (failed) return 1;
    const int signal = stop.load(std::memory_order_relaxed);
    if (stopped && signal != 0) return 128 + signal;
    return 0;
}

int64_t machineMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<int64_t>(pages) * pageSize;
}

std::string sweepMemoryProblem(const std::vector<Rules>& rules, unsigned jobs, int64_t memory) {
    int64_t world = 0;
    for (const Rules& r : rules) world = std::max(world, worldPeakBytes(r));
    const int64_t need = world * static_cast<int64_t>(jobs);
    if (memory <= 0 || need <= memory) return {};
    return "the sweep's worlds need up to " + std::to_string(need) + " bytes of memory (" + std::to_string(jobs) +
           " at once, " + std::to_string(world) + " each), but this machine has " + std::to_string(memory) +
           "; give fewer --jobs";
}

ThreadShare shareCpus(unsigned cpus, bool manyRuns, unsigned jobs, int32_t threads) {
    cpus = std::max(cpus, 1u);
    ThreadShare share;
    if (!manyRuns) {
        share.threads = threads > 0 ? threads : static_cast<int32_t>(std::min(cpus, 256u));
        return share;
    }
    const unsigned perRun = threads > 0 ? static_cast<unsigned>(threads) : 0;
    share.jobs = jobs > 0 ? jobs : perRun > 0 ? std::max(1u, cpus / perRun) : cpus;
    share.threads = perRun > 0 ? static_cast<int32_t>(perRun)
                               : static_cast<int32_t>(std::min(256u, std::max(1u, cpus / share.jobs)));
    return share;
}
