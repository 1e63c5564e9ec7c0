#include "platform/window.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "platform/label_font.h"

namespace {

Color clearColor = {0, 0, 0, 255};  // set by clearBackground each frame

bool setInEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool openWindow(AppWindow& app, const char* title, int width, int height) {
    // With neither DISPLAY nor WAYLAND_DISPLAY set, the only screen left is
    // the console's (kmsdrm). Left to itself SDL would go on to its
    // offscreen driver and run a window nobody sees, so only the console is
    // tried. SDL_VIDEODRIVER, when set, is the user's choice and holds.
    const bool noDisplay = !setInEnvironment("DISPLAY") && !setInEnvironment("WAYLAND_DISPLAY") &&
                           !setInEnvironment("SDL_VIDEODRIVER");
    if (noDisplay) SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        if (noDisplay)
            std::fprintf(stderr, "Zelvane: cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        else
            std::fprintf(stderr, "Zelvane: cannot open the window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    // OpenGL 3.0 with GLSL 1.30, what ImGui's OpenGL 3 backend asks for on
    // Linux. No alpha channel: the window is opaque whatever the clear alpha.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    app.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (app.window == nullptr) {
        std::fprintf(stderr, "Zelvane: cannot open the window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    app.glContext = SDL_GL_CreateContext(app.window);
    if (app.glContext == nullptr) {
        std::fprintf(stderr, "Zelvane: cannot create the OpenGL 3 context: %s\n", SDL_GetError());
        SDL_DestroyWindow(app.window);
        app.window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(app.window, app.glContext);
    // No vertical sync: the frame pacer holds the frame rate on its own, and
    // waiting for both would halve it on some displays.
    SDL_GL_SetSwapInterval(0);
    return true;
}

void setupUi(AppWindow& app) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    // The dashboard keeps ImGui's default font at its own 13 pixels.
    ImGui::GetIO().Fonts->AddFontDefault();
    ImGui_ImplSDL2_InitForOpenGL(app.window, app.glContext);
    ImGui_ImplOpenGL3_Init("#version 130");

    // The world's labels: a monochrome font in an atlas and texture of their
    // own, sampled texel for texel.
    app.labelAtlas = new ImFontAtlas();
    app.labelFont = addLabelFont(*app.labelAtlas, {labelFontPaths.begin(), labelFontPaths.end()});
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    app.labelAtlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    app.labelTexture = texture;
    app.labelAtlas->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)));
}

void beginUiFrame(float frameTime) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The backend measures its own delta time; the program's clock is the
    // frame pacer's, the same one the world step adds to the elapsed time.
    ImGui::GetIO().DeltaTime = frameTime > 0.0f ? frameTime : 0.001f;
    ImGui::NewFrame();
}

void clearBackground(Color color) { clearColor = color; }

void endUiFrame(AppWindow& app) {
    ImGui::Render();
    const ImGuiIO& io = ImGui::GetIO();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y));
    // Alpha is written as opaque: the colour's own alpha has nothing to blend
    // with on an opaque window.
    glClearColor(clearColor.r / 255.0f, clearColor.g / 255.0f, clearColor.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(app.window);
}

void closeWindow(AppWindow& app) {
    const GLuint labelTexture = app.labelTexture;
    glDeleteTextures(1, &labelTexture);
    delete app.labelAtlas;
    app.labelAtlas = nullptr;
    app.labelFont = nullptr;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(app.glContext);
    SDL_DestroyWindow(app.window);
    app.glContext = nullptr;
    app.window = nullptr;
    SDL_Quit();
}
