#include "platform/frame_pacer.h"

#include <SDL.h>

FramePacer::FramePacer(int framesPerSecond)
    : frameTicks_(SDL_GetPerformanceFrequency() / static_cast<uint64_t>(framesPerSecond)),
      frameStart_(SDL_GetPerformanceCounter()) {}

float FramePacer::finishFrame() {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t deadline = frameStart_ + frameTicks_;
    uint64_t now = SDL_GetPerformanceCounter();
    // Sleep while more than 2 ms remain (the scheduler may oversleep by about
    // a millisecond), then spin for the last stretch.
    while (now < deadline) {
        const uint64_t remainingMs = (deadline - now) * 1000 / frequency;
        if (remainingMs > 2) SDL_Delay(static_cast<uint32_t>(remainingMs - 2));
        now = SDL_GetPerformanceCounter();
    }
    const float duration = static_cast<float>(static_cast<double>(now - frameStart_) / static_cast<double>(frequency));
    frameStart_ = now;
    return duration;
}
