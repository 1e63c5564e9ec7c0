#pragma once
#include <cstdint>

// Holds the frame rate at a fixed number of frames per second: each frame
// lasts at least 1/rate seconds, and a slow frame is not made up for later.
class FramePacer {
public:
    explicit FramePacer(int framesPerSecond);

    // Waits out the rest of the frame that began at the previous call (or at
    // construction), starts the next one and returns the finished frame's
    // duration in seconds, waiting included.
    float finishFrame();

private:
    uint64_t frameTicks_;  // performance-counter ticks one frame should last
    uint64_t frameStart_;  // counter value when the current frame began
};
