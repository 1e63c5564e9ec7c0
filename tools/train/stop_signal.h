#pragma once
#include <atomic>

// The signal (SIGINT or SIGTERM) that asked the trainer to stop, or 0. The
// handlers only set it; the runs check it between update steps and end with
// whole lines and rows written.
extern std::atomic<int> stopSignal;

// Installs the handlers that set stopSignal.
void catchStopSignals();
