#pragma once
#include <cstdint>

#include "base/key_map.h"
#include "base/rules.h"

// How many update steps the window's frames run: + and - double and halve
// them, between 1 and fast mode's count (the rules' steps per second times
// the fast factor: 7200 by default), for the mode the world is in; and a
// budget keeps a frame's steps from holding the window up for longer than
// about a quarter of a second, judged from the time the steps of the frames
// before took. Untouched by + and -, and wherever the budget allows, a frame
// runs what it always ran: 1 step, or fast mode's count.

// The clock the budget reads, in seconds from any start (steady). The window
// passes the system's; the tests a clock of their own.
struct SpeedClock {
    double (*now)(void* context) = nullptr;
    void* context = nullptr;
};

// The system's steady clock.
SpeedClock steadyClock();

struct FrameSpeed {
    int32_t normalSteps = 1;  // steps per frame out of fast mode (+ and -)
    int32_t fastSteps = 0;    // in fast mode; 0 for the rules' fast count
    bool changed = false;     // + or - was pressed in this run of the program

    // The budget. Off for a movie (--record), whose frames always run what
    // they ask for.
    bool budgeted = true;
    double frameSeconds = 0.25;  // the most a frame's steps should take
    SpeedClock clock;
    double secondsPerStep = 0.0;  // measured over the frames before (known once recentSteps > 0)
    double recentSeconds = 0.0;   // the step time of the recent frames, the older halved at each frame
    double recentSteps = 0.0;     // their steps, weighted alike
    int32_t probeSteps = 64;      // what a frame runs at most while the step time is unknown

    // The latest frame: the steps it asked for and the most the budget let it run.
    int32_t asked = 1;
    int32_t limit = 1;
    double started = 0.0;  // when its steps began, on `clock`
};

// Fast mode's steps per frame under `rules`.
int32_t fastModeSteps(const Rules& rules);

// Takes + and - for the mode the world is in, then returns the most steps
// this frame may run: what the mode asks for, held down by the budget. Call
// before the frame's steps, and frameStepsDone after them.
// `fastMode` is the mode the frame runs in, after its own Space.
int32_t frameStepLimit(FrameSpeed& speed, const FrameCommands& commands, bool fastMode, const Rules& rules);

// The frame ran `steps` steps since frameStepLimit: their time goes into the
// estimate of the step time.
void frameStepsDone(FrameSpeed& speed, int32_t steps);

// The world changed so that the step time known means nothing (other rules):
// the next frames measure afresh.
void forgetStepTime(FrameSpeed& speed);
