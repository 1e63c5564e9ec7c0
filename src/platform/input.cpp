#include "platform/input.h"

#include <SDL.h>
#include <imgui_impl_sdl.h>

namespace {

// Physical keys, in the order of the Key enumeration. Enter is the main
// Return key, not the keypad's.
constexpr SDL_Scancode scancodes[FrameInput::keyCount] = {
    SDL_SCANCODE_F, SDL_SCANCODE_SPACE, SDL_SCANCODE_R,    SDL_SCANCODE_A,
    SDL_SCANCODE_W, SDL_SCANCODE_DOWN,  SDL_SCANCODE_D,    SDL_SCANCODE_1,
    SDL_SCANCODE_2, SDL_SCANCODE_3,     SDL_SCANCODE_4,    SDL_SCANCODE_RETURN,
};

}  // namespace

Key keyForScancode(SDL_Scancode scancode) {
    for (std::size_t i = 0; i < FrameInput::keyCount; ++i)
        if (scancodes[i] == scancode) return static_cast<Key>(i);
    return Key::Count;
}

void beginFrameInput(FrameInput& input, float frameTime) {
    input.pressed.fill(false);
    input.frameTime = frameTime;
}

bool applyEvent(const SDL_Event& event, FrameInput& input) {
    switch (event.type) {
        case SDL_QUIT:
            return true;
        case SDL_KEYDOWN: {
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return true;
            const Key key = keyForScancode(event.key.keysym.scancode);
            if (key != Key::Count && event.key.repeat == 0) input.press(key);
            return false;
        }
        case SDL_MOUSEMOTION:
            input.mouse = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            return false;
        default:
            return false;
    }
}

void readHeldKeys(const Uint8* keyboardState, FrameInput& input) {
    for (std::size_t i = 0; i < FrameInput::keyCount; ++i) input.held[i] = keyboardState[scancodes[i]] != 0;
}

bool readFrameInput(FrameInput& input, float frameTime) {
    beginFrameInput(input, frameTime);
    bool close = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        close = applyEvent(event, input) || close;
    }
    readHeldKeys(SDL_GetKeyboardState(nullptr), input);
    // The pointer as it is now, while it is over the window; elsewhere the
    // last position it had there.
    if (SDL_GetMouseFocus() != nullptr) {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        input.mouse = {static_cast<float>(x), static_cast<float>(y)};
    }
    return close;
}
