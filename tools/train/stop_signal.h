#pragma once
#include <atomic>

// The signal (SIGINT, SIGTERM or SIGHUP) that asked the trainer to stop, or 0.
// The handlers only set it; the runs check it between update steps and end
// with whole lines and rows written (and the run saved, with --save-run).
extern std::atomic<int> stopSignal;

// Installs the handlers that set stopSignal, and ignores SIGPIPE.
void catchStopSignals();
