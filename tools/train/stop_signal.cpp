#include "stop_signal.h"

#include <csignal>

std::atomic<int> stopSignal{0};

// A lock-free atomic is one a signal handler may store to.
static_assert(std::atomic<int>::is_always_lock_free);

namespace {

extern "C" void noteStopSignal(int signal) { stopSignal.store(signal, std::memory_order_relaxed); }

}  // namespace

void catchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A write to a pipe or fifo whose reader has gone fails with EPIPE, which
    // the trainer answers, instead of ending it without a word.
    signal(SIGPIPE, SIG_IGN);
}
