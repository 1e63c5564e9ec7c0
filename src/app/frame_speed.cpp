#include "app/frame_speed.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

double steadySeconds(void*) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double now(const FrameSpeed& speed) { return speed.clock.now != nullptr ? speed.clock.now(speed.clock.context) : 0.0; }

}  // namespace

SpeedClock steadyClock() { return SpeedClock{steadySeconds, nullptr}; }

int32_t fastModeSteps(const Rules& rules) { return rules.time.stepsPerSecond * rules.time.fastFactor; }

int32_t frameStepLimit(FrameSpeed& speed, const FrameCommands& commands, bool fastMode, const Rules& rules) {
    const int32_t most = fastModeSteps(rules);
    int32_t& steps = fastMode ? speed.fastSteps : speed.normalSteps;
    if (steps <= 0 || steps > most) steps = fastMode ? most : std::min(steps <= 0 ? 1 : steps, most);
    if (commands.has(Command::SpeedUp)) {
        steps = steps > most / 2 ? most : steps * 2;
        speed.changed = true;
    }
    if (commands.has(Command::SpeedDown)) {
        steps = std::max(1, steps / 2);
        speed.changed = true;
    }
    speed.asked = steps;
    speed.limit = steps;
    if (speed.budgeted && steps > 1) {
        if (speed.recentSteps <= 0.0) {
            speed.limit = std::min(steps, std::max(1, speed.probeSteps));
        } else {
            const double fits = speed.secondsPerStep > 0.0 ? std::floor(speed.frameSeconds / speed.secondsPerStep)
                                                           : static_cast<double>(steps);
            speed.limit = static_cast<int32_t>(std::clamp(fits, 1.0, static_cast<double>(steps)));
        }
    }
    speed.started = now(speed);
    return speed.limit;
}

void frameStepsDone(FrameSpeed& speed, int32_t steps) {
    if (steps <= 0 || speed.clock.now == nullptr) return;
    // The time and the steps of the recent frames, each frame counting half
    // as much as the one after it, so that a world that turns faster is
    // followed within a few frames.
    // The latest frame alone decides when it was slower: one slow frame is
    // not followed by another.
    const double seconds = std::max(0.0, now(speed) - speed.started);
    speed.recentSeconds = 0.5 * speed.recentSeconds + seconds;
    speed.recentSteps = 0.5 * speed.recentSteps + steps;
    speed.secondsPerStep = std::max(speed.recentSeconds / speed.recentSteps, seconds / steps);
}

void forgetStepTime(FrameSpeed& speed) {
    speed.secondsPerStep = 0.0;
    speed.recentSeconds = 0.0;
    speed.recentSteps = 0.0;
}
