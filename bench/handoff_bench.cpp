// zelvane-handoff-bench: would a second core pay for one run? Splitting an
// update step between two threads costs a handoff to the other thread and
// back in every step. This measures that round trip, with the other thread
// spinning on an atomic and with it sleeping on a condition variable, next to
// the update step itself (the fast path on this processor, seed 1, in steps
// with all 50 animals alive and over whole generations).
//
//   zelvane-handoff-bench [--rounds N]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "world/scenario.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Round trips to a thread that spins on an atomic counter.
double spinRoundTrip(int rounds) {
    std::atomic<int> ball{0};
    std::thread other([&] {
        for (int r = 0; r < rounds; ++r) {
            while (ball.load(std::memory_order_acquire) != 2 * r + 1) {
            }
            ball.store(2 * r + 2, std::memory_order_release);
        }
    });
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        ball.store(2 * r + 1, std::memory_order_release);
        while (ball.load(std::memory_order_acquire) != 2 * r + 2) {
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    other.join();
    return median(times);
}

// Round trips to a thread that sleeps on a condition variable.
double sleepRoundTrip(int rounds) {
    std::mutex mutex;
    std::condition_variable changed;
    int ball = 0;
    std::thread other([&] {
        for (int r = 0; r < rounds; ++r) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return ball == 2 * r + 1; });
            ball = 2 * r + 2;
            changed.notify_all();
        }
    });
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        std::unique_lock<std::mutex> lock(mutex);
        ball = 2 * r + 1;
        changed.notify_all();
        changed.wait(lock, [&] { return ball == 2 * r + 2; });
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    other.join();
    return median(times);
}

// Microseconds per update step: with all 50 alive (the first steps of a
// run), and over two whole generations.
void stepTimes(double& fullSteps, double& wholeRun) {
    World world = makeWorld(1);
    const FrameRequest noKeys;
    std::vector<double> times;
    for (int s = 0; s < 600; ++s) {
        const auto start = Clock::now();
        updateStep(world, noKeys, nullptr);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    fullSteps = median(times);
    World run = makeWorld(1);
    long long steps = 0;
    const auto start = Clock::now();
    for (int ended = 0; ended < 2; ++steps) ended += updateStep(run, noKeys, nullptr) ? 1 : 0;
    wholeRun = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / static_cast<double>(steps);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 20000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            std::fputs("usage: zelvane-handoff-bench [--rounds N]\n", stderr);
            return 2;
        }
    }
    if (rounds < 1) return 2;
    double fullSteps = 0;
    double wholeRun = 0;
    stepTimes(fullSteps, wholeRun);
    std::printf("update step (fast, %s): %.2f us with 50 animals alive, %.2f us on average over two generations\n",
                simdLevelName(supportedSimdLevel()), fullSteps, wholeRun);
    std::printf("handoff to a second thread and back, median of %d: %.2f us spinning, %.2f us sleeping\n", rounds,
                spinRoundTrip(rounds), sleepRoundTrip(rounds));
    return 0;
}
