#include "platform/input.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>  // the text input asked for the next frame

#include "platform/key_map.h"

// SDL's scancodes are the USB usage codes of the key map.
static_assert(SDL_SCANCODE_F == 9 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_DOWN == 81 && SDL_SCANCODE_S == 22,
              "SDL scancodes are USB usage codes");

Key keyForScancode(SDL_Scancode scancode) {
    for (std::size_t i = 0; i < FrameInput::keyCount; ++i)
        if (keyUsageCodes[i] == static_cast<int>(scancode)) return static_cast<Key>(i);
    return Key::Count;
}

void beginFrameInput(FrameInput& input, float frameTime) {
    input.pressed.fill(false);
    input.ctrl = false;
    input.mouseClicked = false;
    input.wheel = 0.0f;
    input.frameTime = frameTime;
}

bool applyEvent(const SDL_Event& event, FrameInput& input, float scale) {
    switch (event.type) {
        case SDL_QUIT:
            return true;
        case SDL_KEYDOWN: {
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return true;
            const Key key = keyForScancode(event.key.keysym.scancode);
            if (key != Key::Count && event.key.repeat == 0) {
                input.press(key);
                // The modifier as it was at this key, which may be up again before the frame runs.
                if ((event.key.keysym.mod & KMOD_CTRL) != 0) input.ctrl = true;
            }
            return false;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                input.mouse = {static_cast<float>(event.button.x) / scale, static_cast<float>(event.button.y) / scale};
                input.mouseClicked = true;
            }
            return false;
        case SDL_MOUSEMOTION:
            // A frame's click keeps its place: the pointer may move on
            // before the frame runs.
            if (!input.mouseClicked)
                input.mouse = {static_cast<float>(event.motion.x) / scale, static_cast<float>(event.motion.y) / scale};
            return false;
        case SDL_MOUSEWHEEL: {
            // Turned away from the user is up, whatever the system's setting.
            const float turn = static_cast<float>(event.wheel.y);
            input.wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -turn : turn;
            return false;
        }
        default:
            return false;
    }
}

void readHeldKeys(const Uint8* keyboardState, FrameInput& input) {
    for (std::size_t i = 0; i < FrameInput::keyCount; ++i) input.held[i] = keyboardState[keyUsageCodes[i]] != 0;
}

bool textBeingTyped() {
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (context == nullptr) return false;
    // A field active in the frame just drawn asks for text in the next one
    // (io.WantTextInput follows only when that frame begins, a frame late).
    return context->WantTextInputNextFrame == 1;
}

bool readFrameInput(FrameInput& input, float frameTime, float scale) {
    beginFrameInput(input, frameTime);
    bool typing = textBeingTyped();
    bool close = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (typing && event.type == SDL_KEYDOWN) {
            // Esc and Enter leave a text field (rather than the program), even
            // when pressed and let go between two frames, which ImGui's key
            // state alone would miss. A field's value is taken as it is typed.
            const SDL_Scancode code = event.key.keysym.scancode;
            // The keys after it are the program's again.
            if (code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) {
                ImGui::ClearActiveID();
                typing = false;
            }
            continue;
        }
        close = applyEvent(event, input, scale) || close;
    }
    if (typing) {
        input.held.fill(false);
        return close;
    }
    readHeldKeys(SDL_GetKeyboardState(nullptr), input);
    // The pointer as it is now, while it is over the window; elsewhere the
    // last position it had there. A click of this frame keeps its place.
    int x = 0;
    int y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() != nullptr && !input.mouseClicked)
        input.mouse = {static_cast<float>(x) / scale, static_cast<float>(y) / scale};
    input.panHeld = (buttons & (SDL_BUTTON_RMASK | SDL_BUTTON_MMASK)) != 0;
    return close;
}

bool quitRequested() {
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) quit = quit || event.type == SDL_QUIT;
    return quit;
}
