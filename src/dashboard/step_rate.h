#pragma once
#include <cstdint>

// Update steps run per second of wall time, counted afresh about every half
// second so that the figure is steady enough to read.
struct StepRate {
    float perSecond = 0.0f;  // the latest count; 0 until the first half second has passed
    int64_t steps = 0;       // run since the latest count
    float seconds = 0.0f;    // wall time since the latest count
};

// Adds one frame: `steps` update steps in `seconds` of wall time.
void countSteps(StepRate& rate, int32_t steps, float seconds);
