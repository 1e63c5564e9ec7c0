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

namespace {

// The most steps whose work fits in `seconds`: the generation's steps left at
// `alive` animals, then the next generation's with every animal alive (a
// generation's animals only die; the next one starts full).
double stepsThatFit(double seconds, double secondsPerUnit, const WorkAhead& ahead) {
    if (secondsPerUnit <= 0.0) return 1e18;
    const double now = static_cast<double>(ahead.alive) + 1.0;
    const double next = static_cast<double>(ahead.population) + 1.0;
    const double units = seconds / secondsPerUnit;
    const double left = static_cast<double>(std::max<int64_t>(ahead.stepsLeftInGeneration, 0));
    if (units <= left * now) return std::floor(units / now);
    return left + std::floor((units - left * now) / next);
}

}  // namespace

int32_t frameStepLimit(FrameSpeed& speed, const FrameCommands& commands, bool fastMode, const Rules& rules,
                       const WorkAhead& ahead) {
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
    const double started = now(speed);
    // What the rest of the frame took (drawing, the pacer, the input), since
    // the steps of the frame before ended; it comes off the budget.
    if (speed.stepsEnded > 0.0) {
        const double rest = std::max(0.0, started - speed.stepsEnded);
        speed.restSeconds = rest > speed.restSeconds ? rest : 0.5 * speed.restSeconds + 0.5 * rest;
    }
    if (speed.budgeted && steps > 1) {
        if (speed.recentUnits <= 0.0) {
            speed.limit = std::min(steps, std::max(1, speed.probeSteps));
        } else {
            const double seconds = std::max(speed.frameSeconds * 0.25, speed.frameSeconds - speed.restSeconds);
            const double fits = stepsThatFit(seconds, speed.secondsPerUnit, ahead);
            speed.limit = static_cast<int32_t>(std::clamp(fits, 1.0, static_cast<double>(steps)));
        }
    }
    speed.started = started;
    speed.aliveAtStart = ahead.alive;
    return speed.limit;
}

void frameStepsDone(FrameSpeed& speed, int32_t steps, int32_t aliveAtEnd) {
    if (speed.clock.now == nullptr) return;
    const double ended = now(speed);
    speed.stepsEnded = ended;
    if (steps <= 0) return;
    // A step's work grows with the animals alive; the fewer of those at
    // the frame's start and end stands for the frame, so that the time of a
    // unit of work is not underestimated.
    const double units = static_cast<double>(steps) * (std::min(speed.aliveAtStart, aliveAtEnd) + 1.0);
    const double seconds = std::max(0.0, ended - speed.started);
    // The recent frames, each counting half as much as the one after it, so
    // that a world that turns faster is followed within a few frames; the
    // latest frame alone decides when it was slower.
    speed.recentSeconds = 0.5 * speed.recentSeconds + seconds;
    speed.recentUnits = 0.5 * speed.recentUnits + units;
    speed.secondsPerUnit = std::max(speed.recentSeconds / speed.recentUnits, seconds / units);
}

void forgetStepTime(FrameSpeed& speed) {
    speed.secondsPerUnit = 0.0;
    speed.recentSeconds = 0.0;
    speed.recentUnits = 0.0;
}
