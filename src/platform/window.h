#pragma once
#include "base/color.h"

struct ImFont;
struct SDL_Window;

// The program's one window with its OpenGL context and the Dear ImGui context
// that draws both the world and the dashboard.
struct AppWindow {
    SDL_Window* window = nullptr;
    void* glContext = nullptr;  // SDL_GLContext
};

// Opens a fixed-size window with an OpenGL 3 context. On failure it says why
// on standard error (with SDL's reason), releases what it made and returns
// false.
bool openWindow(AppWindow& app, const char* title, int width, int height);

// Creates the ImGui context with the dark style and its SDL2 and OpenGL 3
// backends. ImGui keeps its window settings in "imgui.ini" in the working
// directory, by its default.
void setupUi(AppWindow& app);

// ImGui's default font rasterised at 10 pixels, for the labels of the world;
// null before setupUi (ImGui's current font serves then).
ImFont* labelFont();

// Starts the frame's drawing: a new ImGui frame whose delta time is the
// previous frame's duration (0.001 s when that is not positive). The world
// goes on ImGui's background draw list, the dashboard windows over it.
void beginUiFrame(float frameTime);

// The colour the frame is cleared to before anything is drawn. Only r, g and
// b show: the window is opaque.
void clearBackground(Color color);

// Renders the frame's ImGui draw data over the cleared background and shows it.
void endUiFrame(AppWindow& app);

// Releases the ImGui backends and context, then the window and SDL.
void closeWindow(AppWindow& app);
