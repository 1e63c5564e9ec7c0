#include "platform/window.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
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

// The OpenGL 3.0 calls of the picture's own framebuffer, which libGL need
// not export: looked up in the context.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

FramebufferCalls framebufferCalls() {
    FramebufferCalls calls;
    calls.genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glGenFramebuffers"));
    calls.deleteFramebuffers =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
    calls.bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    calls.framebufferTexture2D =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
    calls.checkFramebufferStatus =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(SDL_GL_GetProcAddress("glCheckFramebufferStatus"));
    calls.blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
    return calls;
}

// A texture of width x height with a framebuffer that draws into it, its
// texels filtered by `filter`. Returns false, with neither made, when the
// framebuffer is incomplete.
bool makeTextureTarget(const FramebufferCalls& gl, int width, int height, GLint filter, GLuint& texture,
                       GLuint& framebuffer) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        if (gl.deleteFramebuffers != nullptr) gl.deleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        texture = framebuffer = 0;
    }
    return complete;
}

// A framebuffer of the picture's size for a window of another size. Returns
// false, with the reason on standard error, when the context has none.
bool makePictureFramebuffer(AppWindow& app) {
    const FramebufferCalls gl = framebufferCalls();
    if (gl.genFramebuffers == nullptr || gl.bindFramebuffer == nullptr || gl.framebufferTexture2D == nullptr ||
        gl.checkFramebufferStatus == nullptr || gl.blitFramebuffer == nullptr) {
        std::fprintf(stderr, "Zelvane: cannot draw the picture at its size: no framebuffer objects in this OpenGL\n");
        return false;
    }
    GLuint texture = 0;
    GLuint framebuffer = 0;
    if (!makeTextureTarget(gl, app.pictureWidth, app.pictureHeight, GL_LINEAR, texture, framebuffer)) {
        std::fprintf(stderr, "Zelvane: cannot draw the picture at its size: its framebuffer is incomplete\n");
        return false;
    }
    app.pictureFramebuffer = framebuffer;
    app.pictureTexture = texture;
    return true;
}

// The window's scale for the picture on the display it opens on, its frame
// (title bar and borders, known once a window manager has framed it) left
// out of the usable area: 1 unless that area is smaller than the picture.
float displayScale(const AppWindow& app, int frameWidth, int frameHeight) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1.0f;
    return fittingScale(app.pictureWidth, app.pictureHeight, usable.w - frameWidth, usable.h - frameHeight);
}

// The scale of the mouse: window pixels (which need not be the drawable's)
// per picture pixel, as the window now is.
void followWindowSize(AppWindow& app) {
    if (app.offscreen || app.pictureFramebuffer == 0) return;
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(app.window, &windowWidth, &windowHeight);
    if (windowWidth > 0) app.scale = static_cast<float>(windowWidth) / static_cast<float>(app.pictureWidth);
}

int scaled(int size, float scale) {
    return std::max(1, static_cast<int>(std::floor(static_cast<float>(size) * scale)));
}

void closeSdl(AppWindow& app) {
    if (app.glContext != nullptr) SDL_GL_DeleteContext(app.glContext);
    if (app.window != nullptr) SDL_DestroyWindow(app.window);
    app.glContext = nullptr;
    app.window = nullptr;
    SDL_Quit();
}

}  // namespace

float fittingScale(int width, int height, int areaWidth, int areaHeight) {
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return 1.0f;
    const float scale = std::min(static_cast<float>(areaWidth) / static_cast<float>(width),
                                 static_cast<float>(areaHeight) / static_cast<float>(height));
    return std::min(scale, 1.0f);
}

bool openWindow(AppWindow& app, const char* title, int width, int height, WindowKind kind) {
    app.pictureWidth = width;
    app.pictureHeight = height;
    app.scale = 1.0f;
    app.offscreen = kind == WindowKind::OffScreen;
    // With neither DISPLAY nor WAYLAND_DISPLAY set, the only screen left is
    // the console's (kmsdrm). Left to itself SDL would go on to its
    // offscreen driver and run a window nobody sees, so only the console is
    // tried. SDL_VIDEODRIVER, when set, is the user's choice and holds. An
    // off-screen render takes the offscreen driver whatever is set.
    const bool noDisplay = !app.offscreen && !setInEnvironment("DISPLAY") && !setInEnvironment("WAYLAND_DISPLAY") &&
                           !setInEnvironment("SDL_VIDEODRIVER");
    if (noDisplay) SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
    if (app.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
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

    // The offscreen driver reports a display of its own size, which does
    // not bound its windows: an off-screen picture keeps its size.
    if (!app.offscreen) app.scale = displayScale(app, 0, 0);
    app.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scaled(width, app.scale),
                                  scaled(height, app.scale),
                                  SDL_WINDOW_OPENGL | (app.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN));
    if (app.window == nullptr) {
        std::fprintf(stderr, "Zelvane: cannot open the window: %s\n", SDL_GetError());
        closeSdl(app);
        return false;
    }
    // With its frame on, a window that fits the usable area only without
    // its title bar is made smaller again.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (!app.offscreen && SDL_GetWindowBordersSize(app.window, &top, &left, &bottom, &right) == 0) {
        const float framed = displayScale(app, left + right, top + bottom);
        if (framed < app.scale) {
            app.scale = framed;
            SDL_SetWindowSize(app.window, scaled(width, app.scale), scaled(height, app.scale));
            SDL_SetWindowPosition(app.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    app.glContext = SDL_GL_CreateContext(app.window);
    if (app.glContext == nullptr) {
        std::fprintf(stderr, "Zelvane: cannot create the OpenGL 3 context: %s\n", SDL_GetError());
        closeSdl(app);
        return false;
    }
    SDL_GL_MakeCurrent(app.window, app.glContext);
    // No vertical sync: the frame pacer holds the frame rate on its own, and
    // waiting for both would halve it on some displays.
    SDL_GL_SetSwapInterval(0);
    // Drawn straight into the window when it has the picture's size, else
    // into a framebuffer of the picture's size that is then shown scaled.
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(app.window, &drawableWidth, &drawableHeight);
    if ((drawableWidth != width || drawableHeight != height) && !makePictureFramebuffer(app)) {
        closeSdl(app);
        return false;
    }
    followWindowSize(app);
    return true;
}

void setupUi(AppWindow& app) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // An off-screen render looks the same in every folder: no window
    // settings are read or written.
    if (app.offscreen) ImGui::GetIO().IniFilename = nullptr;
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

void beginUiFrame(AppWindow& app, float frameTime) {
    followWindowSize(app);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The backend measures its own delta time; the program's clock is the
    // frame pacer's, the same one the world step adds to the elapsed time.
    io.DeltaTime = frameTime > 0.0f ? frameTime : 0.001f;
    // ImGui works in picture pixels, whatever the window's size; the backend
    // gave it the window's.
    io.DisplaySize = ImVec2(static_cast<float>(app.pictureWidth), static_cast<float>(app.pictureHeight));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    if (app.offscreen) {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        for (bool& down : io.MouseDown) down = false;
        io.MouseWheel = 0.0f;
        io.MouseWheelH = 0.0f;
    } else if (app.scale != 1.0f && io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX) {
        io.MousePos = ImVec2(io.MousePos.x / app.scale, io.MousePos.y / app.scale);
    }
    ImGui::NewFrame();
}

void clearBackground(Color color) { clearColor = color; }

void endUiFrame(AppWindow& app, unsigned char* picture) {
    ImGui::Render();
    ImDrawData* drawData = ImGui::GetDrawData();
    // The foreground draw list, when anything is on it, comes last; it goes
    // over the picture after the picture has been read.
    ImDrawData scene = *drawData;
    ImDrawData overlay = *drawData;
    overlay.CmdListsCount = 0;
    overlay.TotalVtxCount = 0;
    overlay.TotalIdxCount = 0;
    ImDrawList* last = drawData->CmdListsCount > 0 ? drawData->CmdLists[drawData->CmdListsCount - 1] : nullptr;
    if (last != nullptr && last == ImGui::GetForegroundDrawList()) {
        scene.CmdListsCount -= 1;
        scene.TotalVtxCount -= last->VtxBuffer.Size;
        scene.TotalIdxCount -= last->IdxBuffer.Size;
        overlay.CmdLists = &drawData->CmdLists[drawData->CmdListsCount - 1];
        overlay.CmdListsCount = 1;
        overlay.TotalVtxCount = last->VtxBuffer.Size;
        overlay.TotalIdxCount = last->IdxBuffer.Size;
    }

    const FramebufferCalls gl = app.pictureFramebuffer != 0 ? framebufferCalls() : FramebufferCalls{};
    if (app.pictureFramebuffer != 0) gl.bindFramebuffer(GL_FRAMEBUFFER, app.pictureFramebuffer);
    glViewport(0, 0, app.pictureWidth, app.pictureHeight);
    // Alpha is written as opaque: the colour's own alpha has nothing to blend
    // with on an opaque window.
    glClearColor(clearColor.r / 255.0f, clearColor.g / 255.0f, clearColor.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(&scene);
    if (picture != nullptr) {
        // What was just drawn: the framebuffer's attachment, or the window's
        // back buffer (the one buffer of an off-screen surface).
        GLint drawBuffer = GL_BACK;
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        glReadBuffer(static_cast<GLenum>(drawBuffer));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, app.pictureWidth, app.pictureHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture);
    }
    if (overlay.CmdListsCount > 0) ImGui_ImplOpenGL3_RenderDrawData(&overlay);
    if (app.pictureFramebuffer != 0) {
        // The whole picture into the whole window, smoothed.
        int windowWidth = 0;
        int windowHeight = 0;
        SDL_GL_GetDrawableSize(app.window, &windowWidth, &windowHeight);
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, app.pictureFramebuffer);
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.blitFramebuffer(0, 0, app.pictureWidth, app.pictureHeight, 0, 0, windowWidth, windowHeight,
                           GL_COLOR_BUFFER_BIT, GL_LINEAR);
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    SDL_GL_SwapWindow(app.window);
}

namespace {

using BlendFuncSeparate = void (*)(GLenum, GLenum, GLenum, GLenum);

// Straight colours drawn into a transparent texture: the colour goes in
// premultiplied, the alpha adds up as coverage.
void bakingBlend(const ImDrawList*, const ImDrawCmd*) {
    const auto blend = reinterpret_cast<BlendFuncSeparate>(SDL_GL_GetProcAddress("glBlendFuncSeparate"));
    if (blend != nullptr) blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void releaseBakedPicture(BakedPicture& picture) {
    if (picture.framebuffer != 0) {
        const GLuint framebuffer = picture.framebuffer;
        if (const FramebufferCalls gl = framebufferCalls(); gl.deleteFramebuffers != nullptr)
            gl.deleteFramebuffers(1, &framebuffer);
    }
    if (picture.texture != 0) {
        const GLuint texture = picture.texture;
        glDeleteTextures(1, &texture);
    }
    picture = BakedPicture{};
}

}  // namespace

void premultipliedBlend(const ImDrawList*, const ImDrawCmd*) {
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void* bakeDrawList(BakedPicture& picture, ImDrawList& list, int width, int height) {
    const FramebufferCalls gl = framebufferCalls();
    if (gl.genFramebuffers == nullptr || gl.bindFramebuffer == nullptr || gl.framebufferTexture2D == nullptr ||
        gl.checkFramebufferStatus == nullptr || width <= 0 || height <= 0)
        return nullptr;
    if (picture.texture == 0 || picture.width != width || picture.height != height) {
        releaseBakedPicture(picture);
        GLuint texture = 0;
        GLuint framebuffer = 0;
        // Shown texel for texel.
        if (!makeTextureTarget(gl, width, height, GL_NEAREST, texture, framebuffer)) return nullptr;
        picture = BakedPicture{texture, framebuffer, width, height};
    }
    // The list as the only one of a frame of the picture's size, with the
    // baking blend put before its first draw.
    list.CmdBuffer.push_front(ImDrawCmd());
    ImDrawCmd& first = list.CmdBuffer.front();
    first = list.CmdBuffer[1];
    first.UserCallback = bakingBlend;
    first.ElemCount = 0;
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0.0f, 0.0f);
    data.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    data.FramebufferScale = ImVec2(1.0f, 1.0f);
    gl.bindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    return reinterpret_cast<void*>(static_cast<intptr_t>(picture.texture));
}

void closeWindow(AppWindow& app) {
    releaseBakedPicture(app.inspectorEdges);
    const GLuint labelTexture = app.labelTexture;
    glDeleteTextures(1, &labelTexture);
    if (app.pictureFramebuffer != 0) {
        const GLuint framebuffer = app.pictureFramebuffer;
        const GLuint texture = app.pictureTexture;
        framebufferCalls().deleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        app.pictureFramebuffer = 0;
        app.pictureTexture = 0;
    }
    delete app.labelAtlas;
    app.labelAtlas = nullptr;
    app.labelFont = nullptr;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    closeSdl(app);
}
