#pragma once
#include "base/color.h"

struct ImFont;
struct ImFontAtlas;
struct SDL_Window;

// The program's one window with its OpenGL context and the Dear ImGui context
// that draws both the world and the dashboard.
struct AppWindow {
    SDL_Window* window = nullptr;
    void* glContext = nullptr;  // SDL_GLContext
    // The world labels' font, its atlas and its OpenGL texture, made by
    // setupUi; the dashboard's font stays in ImGui's own atlas.
    ImFontAtlas* labelAtlas = nullptr;
    ImFont* labelFont = nullptr;
    unsigned labelTexture = 0;
};

// Opens a fixed-size window with an OpenGL 3 context. On failure it says why
// on standard error (with SDL's reason), releases what it made and returns
// false.
bool openWindow(AppWindow& app, const char* title, int width, int height);

// Creates the ImGui context with the dark style and its SDL2 and OpenGL 3
// backends, and the labels' font (app.labelFont). ImGui keeps its window
// settings in "imgui.ini" in the working directory, by its default.
void setupUi(AppWindow& app);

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
