#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/key_map.h"
#include "base/rules.h"

// How many update steps the window's frames run: + and - double and halve
// them, between 1 and fast mode's count (the rules' steps per second times
// the fast factor: 7200 by default), for the mode the world is in; and a
// budget keeps a frame from holding the window up for longer than about a
// quarter of a second, judged from the frames before: the time of their
// steps for the animals that were alive, and of the rest of the frame. Untouched by + and -, and wherever the budget allows, a frame
// runs what it always ran: 1 step, or fast mode's count.

// The most generations the run's history grows to in the window: four
// million, 48 MB of records and a run file of some 210 MB (runFileBound
// allows 67 bytes a record: at most 270 MB), which Ctrl+S still saves in
// about five seconds (a million generations' run took 1.3 s here). Under
// the default rules fast mode ends at most a generation per frame, some 18
// hours to get there; a rule such as time.generation_seconds = 0.001, which
// ends a generation at every step, gets there within hours. The window then stops stepping rather than let
// the history grow until memory runs out, and says so: the run can be saved
// (Ctrl+S) and goes on with zelvane-train --resume, or F starts anew.
constexpr std::size_t windowHistoryLimit = 4000000;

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
    // The time of a unit of a step's work (one living animal, or the rest of
    // the step), measured over the frames before; known once recentUnits > 0.
    double secondsPerUnit = 0.0;
    double recentSeconds = 0.0;  // the step time of the recent frames, the older halved at each frame
    double recentUnits = 0.0;    // their work, weighted alike
    double restSeconds = 0.0;    // what a frame takes besides its steps
    double stepsEnded = 0.0;     // when the latest frame's steps ended, on `clock`
    int32_t aliveAtStart = 0;
    int32_t probeSteps = 64;      // what a frame runs at most while the step time is unknown

    // The history's limit (the tests set a small one), and whether the
    // latest frame found the history there and ran no step.
    std::size_t historyLimit = windowHistoryLimit;
    bool historyFull = false;

    // The latest frame: the steps it asked for and the most the budget let it run.
    int32_t asked = 1;
    int32_t limit = 1;
    double started = 0.0;  // when its steps began, on `clock`
};

// What the world holds for the next steps, for the budget: the animals alive
// now, the population a new generation starts with, and the steps left at
// most before the generation ends.
struct WorkAhead {
    int32_t alive = 0;
    int32_t population = 0;
    int64_t stepsLeftInGeneration = 0;
};

// Fast mode's steps per frame under `rules`.
int32_t fastModeSteps(const Rules& rules);

// Takes + and - for the mode the world is in, then returns the most steps
// this frame may run: what the mode asks for, held down by the budget. Call
// before the frame's steps, and frameStepsDone after them.
// `fastMode` is the mode the frame runs in, after its own Space.
int32_t frameStepLimit(FrameSpeed& speed, const FrameCommands& commands, bool fastMode, const Rules& rules,
                       const WorkAhead& ahead);

// The frame ran `steps` steps since frameStepLimit, and `aliveAtEnd`
// animals live after them: their time goes into the estimate.
void frameStepsDone(FrameSpeed& speed, int32_t steps, int32_t aliveAtEnd);

// The world changed so that the step time known means nothing (other rules):
// the next frames measure afresh.
void forgetStepTime(FrameSpeed& speed);
