#pragma once
#include <SDL_events.h>
#include <SDL_scancode.h>

#include "platform/frame_input.h"

// The program's key at a physical key position (scancode), or Key::Count for
// a key it ignores. W is the same key whatever the keyboard layout.
Key keyForScancode(SDL_Scancode scancode);

// Starts the snapshot of a new frame: no key pressed yet, the given duration
// of the previous frame. Held keys and the mouse carry over until updated.
void beginFrameInput(FrameInput& input, float frameTime);

// Folds one event into the snapshot. A key counts as pressed when a
// non-repeat key-down arrives, even if it is released again before the frame
// runs. Mouse positions are divided by `scale`, the window pixels per picture
// pixel; once a left click has come, the mouse stays where it clicked for the
// rest of the frame. The wheel's turns add up over the frame. Returns true when the event asks the program to close: Esc or the
// window's close button.
bool applyEvent(const SDL_Event& event, FrameInput& input, float scale = 1.0f);

// The held keys from SDL's keyboard state array, indexed by scancode.
void readHeldKeys(const Uint8* keyboardState, FrameInput& input);

// Whether a text field of the dashboard takes the keys (ImGui's
// WantTextInput, or a field activated in the frame just drawn).
bool textBeingTyped();

// Polls every pending event (each also goes to ImGui) into the snapshot of
// the next frame, the mouse in picture pixels of a window shown at `scale`.
// While text is being typed no key goes to the program, none counts as held,
// and Esc or Enter leaves the field rather than acting. Returns true when the
// program should close.
bool readFrameInput(FrameInput& input, float frameTime, float scale = 1.0f);

// Polls every pending event and drops it; true when one asks the program to
// end (SIGINT or SIGTERM, which SDL turns into a quit event). For a render
// without a display, which takes no input.
bool quitRequested();
