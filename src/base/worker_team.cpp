#include "base/worker_team.h"

#include <sched.h>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZELVANE_SPIN_PAUSE() _mm_pause()
#else
#define ZELVANE_SPIN_PAUSE() ((void)0)
#endif

namespace {

// Some tens of microseconds of spinning before a worker sleeps: longer than the
// gap between two phases of a step, far shorter than a frame.
constexpr int spinsBeforeSleep = 2000;

}  // namespace

int32_t usableCpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

WorkerTeam::WorkerTeam(int32_t threads) {
    if (threads < 1) threads = 1;
    workers_.reserve(static_cast<std::size_t>(threads - 1));
    try {
        for (int32_t t = 1; t < threads; ++t) workers_.emplace_back(&WorkerTeam::work, this, t);
    } catch (...) {
        stop();  // the workers that started end before the failure goes on
        throw;
    }
}

WorkerTeam::~WorkerTeam() { stop(); }

void WorkerTeam::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_.store(true, std::memory_order_release);
        phase_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
    workers_.clear();
}

void WorkerTeam::takeJobs(int32_t thread) {
    for (int32_t j = thread; j < jobs_; j += size()) job_(context_, j, thread);
}

void WorkerTeam::run(int32_t jobs, Job job, void* context) {
    if (jobs <= 0) return;
    if (workers_.empty() || jobs == 1) {
        for (int32_t j = 0; j < jobs; ++j) job(context, j, 0);
        return;
    }
    jobs_ = jobs;
    job_ = job;
    context_ = context;
    busy_.store(static_cast<int32_t>(workers_.size()), std::memory_order_relaxed);
    {
        // Under the lock, so that a worker about to sleep sees the new phase
        // or is woken by the notification.
        std::lock_guard<std::mutex> lock(mutex_);
        phase_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    takeJobs(0);
    // Every worker leaves the phase before the next may begin: jobs_ and
    // job_ are read by workers until they do.
    for (int spins = 0; busy_.load(std::memory_order_acquire) != 0; ++spins)
        if (spins > spinsBeforeSleep) std::this_thread::yield(); else ZELVANE_SPIN_PAUSE();
}

void WorkerTeam::work(int32_t thread) {
    uint64_t seen = 0;
    for (;;) {
        uint64_t phase = phase_.load(std::memory_order_acquire);
        for (int spins = 0; phase == seen && spins < spinsBeforeSleep; ++spins) {
            ZELVANE_SPIN_PAUSE();
            phase = phase_.load(std::memory_order_acquire);
        }
        if (phase == seen) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return phase_.load(std::memory_order_acquire) != seen; });
            phase = phase_.load(std::memory_order_acquire);
        }
        seen = phase;
        if (stopping_.load(std::memory_order_acquire)) return;
        takeJobs(thread);
        busy_.fetch_sub(1, std::memory_order_acq_rel);
    }
}
