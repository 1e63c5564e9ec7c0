#include "app/world_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>
#include <imgui_internal.h>  // ImDrawListSharedData, for the white pixel of the font atlas

#include "platform/key_map.h"
#include "platform/label_font.h"
#include "platform/window.h"

namespace {

const Color backgroundColor = {139, 182, 198, 1};  // alpha 1: only r, g and b show on the opaque window
const Color yellow = {253, 249, 0, 255};
const Color black = {0, 0, 0, 255};
constexpr int circleSegments = 36;  // one every 10 degrees

ImU32 toImU32(Color c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// Window pixels given as integers are the coordinates truncated toward zero.
// A coordinate beyond what an int holds (or not a number) is first held to
// a billion pixels either way, far off the window all the same: the cast of
// such a float would be undefined.
int pixel(float v) {
    constexpr float far = 1e9f;
    if (!(v > -far)) return -static_cast<int>(far);
    if (!(v < far)) return static_cast<int>(far);
    return static_cast<int>(v);
}
float truncated(float v) { return static_cast<float>(pixel(v)); }

// The segments of a pellet's disc drawn at `scale`: all of them at full
// size; fewer in a larger world drawn smaller, where a pellet is a pixel or
// two wide and the full count would only cost the frame its time.
int pelletSegments(float scale) {
    return scale >= 1.0f ? circleSegments : std::max(6, static_cast<int>(std::ceil(circleSegments * scale)));
}

// A disc shaded from `inner` at the centre to `outer` at the rim: a triangle
// fan of `segments` triangles whose colours the rasteriser blends.
void drawCircleGradient(ImDrawList* draw, int x, int y, float radius, Color inner, Color outer, int segments) {
    const ImVec2 uv = draw->_Data->TexUvWhitePixel;
    const ImU32 innerColor = toImU32(inner);
    const ImU32 outerColor = toImU32(outer);
    draw->PrimReserve(segments * 3, segments + 1);
    const ImDrawIdx centre = static_cast<ImDrawIdx>(draw->_VtxCurrentIdx);
    draw->PrimWriteVtx(ImVec2(static_cast<float>(x), static_cast<float>(y)), uv, innerColor);
    for (int i = 0; i < segments; ++i) {
        const float angle = 2.0f * IM_PI * static_cast<float>(i) / segments;
        draw->PrimWriteVtx(ImVec2(x + std::cos(angle) * radius, y + std::sin(angle) * radius), uv, outerColor);
    }
    for (int i = 0; i < segments; ++i) {
        draw->PrimWriteIdx(centre);
        draw->PrimWriteIdx(static_cast<ImDrawIdx>(centre + 1 + i));
        draw->PrimWriteIdx(static_cast<ImDrawIdx>(centre + 1 + (i + 1) % segments));
    }
}

// At whole pixels and the font's own size, every glyph pixel lands on one
// screen pixel. The labels' font has an atlas and texture of its own.
void drawText(ImDrawList* draw, ImFont* font, const char* text, float x, float y, Color color) {
    if (font == nullptr) {
        draw->AddText(ImGui::GetFont(), labelFontPixels, ImVec2(x, y), toImU32(color), text);
        return;
    }
    draw->PushTextureID(font->ContainerAtlas->TexID);
    draw->AddText(font, font->FontSize, ImVec2(x, y), toImU32(color), text);
    draw->PopTextureID();
}

}  // namespace

float worldScale(const Rules& rules, float area) {
    return std::min(area / static_cast<float>(rules.world.width), area / static_cast<float>(rules.world.height));
}

namespace {

// Where an animal is drawn: its position in window pixels.
Vector2 drawnAt(const Animal& animal, float scale) { return {animal.position.x * scale, animal.position.y * scale}; }

// The marks of an animal: elite ring, body, heading line, and the food line
// while A is held.
void drawAnimalMarks(const Animal& animal, const FrameInput& input, float scale) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const Vector2 p = drawnAt(animal, scale);
    const ImVec2 centre(p.x, p.y);
    const float x = truncated(p.x);

    // In a world drawn smaller, with its crowds, a 3-pixel body looks the same with a third of the segments.
    const int segments = scale >= 1.0f ? circleSegments : circleSegments / 3;
    if (animal.elite) draw->AddCircle(ImVec2(x, truncated(p.y)), 20.0f, toImU32(yellow), circleSegments, 1.0f);
    draw->AddCircleFilled(centre, 3.0f, toImU32(animal.network.color), segments);
    // `facing` as stored, not normalised.
    draw->AddLine(centre, ImVec2(p.x + 10.0f * animal.facing.x, p.y + 10.0f * animal.facing.y), toImU32(black), 1.0f);

    if (frameCommands(input).has(Command::FoodLines)) {
        const float c = static_cast<float>(std::cos(static_cast<double>(animal.foodBearing)));
        const float s = static_cast<float>(std::sin(static_cast<double>(animal.foodBearing)));
        const float d = std::sqrt(c * c + s * s);
        const Vector2 u = d > 0.0f ? Vector2{c / d, s / d} : Vector2{0.0f, 0.0f};
        draw->AddLine(centre, ImVec2(p.x + 10.0f * u.x, p.y + 10.0f * u.y), toImU32(black), 1.0f);
    }
}

// The labels of an animal: energy and fitness, and the readout of its
// outputs when the mouse is near.
void drawAnimalLabels(const Animal& animal, const FrameInput& input, ImFont* labelFont, float scale) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const Vector2 p = drawnAt(animal, scale);
    const float x = truncated(p.x);
    char text[128];
    std::snprintf(text, sizeof text, "%04.2f", static_cast<double>(animal.energy));
    drawText(draw, labelFont, text, x, truncated(p.y + 5.0f), black);
    std::snprintf(text, sizeof text, "%04.2f", static_cast<double>(animal.fitness));
    drawText(draw, labelFont, text, x, truncated(p.y + 15.0f), yellow);

    if (checkCollisionPointCircle(input.mouse, p, 40.0f)) {
        // Left before right: "L" shows output 3, "R" output 2.
        const std::vector<float>& out = animal.network.outputs;
        std::snprintf(text, sizeof text, " F %04.2f : B %04.2f : L : %04.2f : R : %04.2f ", static_cast<double>(out[0]),
                      static_cast<double>(out[1]), static_cast<double>(out[3]), static_cast<double>(out[2]));
        drawText(draw, labelFont, text, truncated(input.mouse.x), truncated(input.mouse.y), black);
    }
}

}  // namespace

void drawAnimal(const Animal& animal, const FrameInput& input, ImFont* labelFont, float scale) {
    if (!animal.alive) return;
    drawAnimalMarks(animal, input, scale);
    drawAnimalLabels(animal, input, labelFont, scale);
}

void drawWorld(const std::vector<Animal>& animals, const std::vector<Food>& food, const FrameInput& input,
               ImFont* labelFont, float scale) {
    clearBackground(backgroundColor);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    // Every pellet under every animal; an eaten pellet drifts on unseen.
    const int segments = pelletSegments(scale);
    for (const Food& pellet : food)
        if (!pellet.eaten)
            drawCircleGradient(draw, pixel(pellet.position.x * scale),
                               pixel(pellet.position.y * scale), pellet.radius * scale, pellet.innerColor,
                               pellet.outerColor, segments);
    if (scale >= 1.0f) {
        for (const Animal& animal : animals) drawAnimal(animal, input, labelFont, scale);
        return;
    }
    // A larger world drawn smaller crowds its animals: all marks first, then
    // all labels on top, so that the labels' font (a texture of its own) is
    // taken up once rather than twice per animal.
    for (const Animal& animal : animals)
        if (animal.alive) drawAnimalMarks(animal, input, scale);
    for (const Animal& animal : animals)
        if (animal.alive) drawAnimalLabels(animal, input, labelFont, scale);
}
