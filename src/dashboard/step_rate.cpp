/*
 * Accumulates whole frames until they span half a second, then publishes the average: 30 steps in
 * 0.5 seconds give 60.
 */
#include "dashboard/step_rate.h"

void countSteps(StepRate& rate, int32_t steps, float seconds) {
    const float window = 0.5f;  // seconds a count spans, at least
    rate.steps += steps;
    rate.seconds += seconds;
    if (rate.seconds < window) return;
    rate.perSecond = static_cast<float>(static_cast<double>(rate.steps) / static_cast<double>(rate.seconds));
    rate.steps = 0;
    rate.seconds = 0.0f;
}
