#pragma once
#include <array>
#include <cstddef>

#include "base/geometry.h"

// The keys the program reacts to, by their physical position. What each one
// does is written once, in key_map.h.
enum class Key {
    F, Space, R, A, W, Down, D, One, Two, Three, Four, Enter, P, N, H, S, Tab, I, V,
    M,  // the Genomes window
    // The lab's windows and the speed.
    E, O, Minus, Equals,
    // The camera and the windows of the dashboard.
    C, Home, L, G,
    Count
};

// Keyboard, mouse and frame time, read once per frame by the platform and
// handed to everything that reacts to input. Every update step of a frame
// sees the same snapshot; tests build one by hand.
struct FrameInput {
    static constexpr std::size_t keyCount = static_cast<std::size_t>(Key::Count);

    std::array<bool, keyCount> pressed{};  // went down since the previous frame
    std::array<bool, keyCount> held{};     // down now
    bool ctrl = false;  // Ctrl was down when a key of this frame went down
    Vector2 mouse = {-100000.0f, -100000.0f};
    bool mouseClicked = false;  // the left button went down since the previous frame, at `mouse`
    float wheel = 0.0f;         // the mouse wheel's turn since the previous frame: up (away from the user) positive
    bool panHeld = false;       // the right or the middle button is down now
    float frameTime = 0.0f;  // seconds the previous frame took

    bool isPressed(Key key) const { return pressed[static_cast<std::size_t>(key)]; }
    bool isDown(Key key) const { return held[static_cast<std::size_t>(key)]; }

    void press(Key key) { pressed[static_cast<std::size_t>(key)] = true; }
    void hold(Key key) { held[static_cast<std::size_t>(key)] = true; }
};
