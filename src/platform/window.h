#pragma once
#include "base/color.h"

struct ImDrawList;
struct ImFont;
struct ImFontAtlas;
struct SDL_Window;

// A drawing rendered once into a texture of its own and then shown as an
// image, for what changes seldom but costs much to draw every frame.
struct BakedPicture {
    unsigned texture = 0;
    unsigned framebuffer = 0;
    int width = 0;
    int height = 0;
};

// The program's one window with its OpenGL context and the Dear ImGui context
// that draws both the world and the dashboard.
struct AppWindow {
    SDL_Window* window = nullptr;
    void* glContext = nullptr;  // SDL_GLContext
    // The picture: every frame is drawn at this size, whatever the window's.
    int pictureWidth = 0;
    int pictureHeight = 0;
    // Window pixels per picture pixel: 1, or less on a display too small for
    // the picture, which is then drawn into a framebuffer of its own and
    // shown scaled down. The mouse is read back in picture pixels.
    float scale = 1.0f;
    bool offscreen = false;  // rendered with no display: no input, no imgui.ini
    unsigned pictureFramebuffer = 0;  // the picture's own framebuffer, or 0 to draw into the window's
    unsigned pictureTexture = 0;
    // The world labels' font, its atlas and its OpenGL texture, made by
    // setupUi; the dashboard's font stays in ImGui's own atlas.
    ImFontAtlas* labelAtlas = nullptr;
    ImFont* labelFont = nullptr;
    unsigned labelTexture = 0;
    // The inspector's network edges, drawn once for each network.
    BakedPicture inspectorEdges;
};

enum class WindowKind {
    OnScreen,   // a window on the display, scaled down to fit a small one
    OffScreen,  // no display at all (SDL's offscreen driver on EGL): the picture at full size
};

// Opens a fixed-size window with an OpenGL 3 context for a picture of width x
// height. On a display whose usable area is smaller the window is smaller by
// one factor, and shows the whole picture scaled down; a large display shows
// it 1:1. On failure it says why on standard error (with SDL's reason),
// releases what it made and returns false.
bool openWindow(AppWindow& app, const char* title, int width, int height, WindowKind kind = WindowKind::OnScreen);

// The factor a picture of width x height is shown at in a usable display
// area of areaWidth x areaHeight: 1 when it fits, else the largest that fits.
float fittingScale(int width, int height, int areaWidth, int areaHeight);

// Creates the ImGui context with the dark style and its SDL2 and OpenGL 3
// backends, and the labels' font (app.labelFont). ImGui keeps its window
// settings in "imgui.ini" in the working directory, by its default.
void setupUi(AppWindow& app);

// Starts the frame's drawing: a new ImGui frame of the picture's size whose
// delta time is the previous frame's duration (0.001 s when that is not
// positive), the mouse in picture pixels (nowhere, off screen). The world
// goes on ImGui's background draw list, the dashboard windows over it, and
// what must stay out of a recording on the foreground draw list.
void beginUiFrame(AppWindow& app, float frameTime);

// The colour the frame is cleared to before anything is drawn. Only r, g and
// b show: the window is opaque.
void clearBackground(Color color);

// Renders the frame's ImGui draw data over the cleared background and shows
// it. With `picture` given, the picture is read into it (pictureWidth x
// pictureHeight RGBA pixels, the bottom row first) before the foreground
// draw list is drawn over it.
void endUiFrame(AppWindow& app, unsigned char* picture = nullptr);

// Renders `list`, whose coordinates run from (0, 0) to (width, height), into
// `picture`'s texture (made, or made again at a new size), cleared to
// transparent first. The texture holds premultiplied colours: show it with
// premultipliedBlend, its top row at v = 1. Returns the texture as ImGui's
// texture id, or null when the context cannot render into a texture.
// Needs a begun ImGui frame; done before the frame's own rendering.
void* bakeDrawList(BakedPicture& picture, ImDrawList& list, int width, int height);

// A draw-list callback: the draws after it blend premultiplied colours (a
// baked picture's), until an ImDrawCallback_ResetRenderState.
void premultipliedBlend(const ImDrawList* list, const struct ImDrawCmd* command);

// Releases the ImGui backends and context, then the window and SDL.
void closeWindow(AppWindow& app);
