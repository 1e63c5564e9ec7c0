#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The CPUs this process may run on: those Slurm or taskset gave it, else all
// the machine has; at least 1.
int32_t usableCpus();

// The threads of one run: the caller and `size() - 1` workers of its own,
// which share out the jobs of one parallel phase at a time. A team belongs to
// the world (or the program) that made it; nothing is shared between teams,
// so two worlds with teams of their own run side by side.
//
// Between phases the workers spin a little while for the next one (a step's
// phases follow each other within microseconds), then sleep until woken.
//
// Job j of a phase runs on thread j % size(), so a thread takes the same jobs
// phase after phase and finds their data in its own caches. A phase must
// still give the same result whatever thread runs a job: each job writes only
// what is its own.
class WorkerTeam {
public:
    // A job of a phase: `call(context, job, thread)`, thread from 0 (the
    // caller) to size() - 1, for per-thread scratch.
    using Job = void (*)(void* context, int32_t job, int32_t thread);

    // `threads` from 1 (no workers: every job on the caller) up. Starting a
    // thread can fail: the constructor then throws std::system_error (or
    // std::bad_alloc), after ending the workers that had started.
    explicit WorkerTeam(int32_t threads);
    ~WorkerTeam();
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    int32_t size() const { return static_cast<int32_t>(workers_.size()) + 1; }

    // Runs jobs 0 to jobs - 1 and returns when all have ended.
    void run(int32_t jobs, Job job, void* context);

    // The same for a callable taking (job, thread).
    template <class F>
    void run(int32_t jobs, F&& f) {
        run(jobs, [](void* context, int32_t job, int32_t thread) { (*static_cast<F*>(context))(job, thread); },
            const_cast<void*>(static_cast<const void*>(&f)));
    }

private:
    void stop();
    void work(int32_t thread);
    void takeJobs(int32_t thread);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<uint64_t> phase_{0};  // counts the phases begun (and the stop): a new value means news
    std::atomic<int32_t> busy_{0};    // workers still in the current phase
    std::atomic<bool> stopping_{false};
    int32_t jobs_ = 0;
    Job job_ = nullptr;
    void* context_ = nullptr;
};
