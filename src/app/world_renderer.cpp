#include "app/world_renderer.h"

#include <algorithm>
#include <array>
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
// Clamped first, so that a position far outside the picture (zoomed in, or
// an animal far off) is never an out-of-range cast; NaN goes to the low end.
float truncated(float v) {
    constexpr float limit = 1.0e7f;
    const float c = v > -limit ? (v < limit ? v : limit) : -limit;
    return static_cast<float>(static_cast<int>(c));
}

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

// Where an animal is drawn: its position in picture pixels.
Vector2 drawnAt(const Animal& animal, const WorldView& view) { return view.toPicture(animal.position); }

// How far outside the picture an animal's marks and labels may still show:
// the elite ring's 20 pixels, the labels' width.
constexpr float drawnMargin = 64.0f;

bool near(Vector2 p, float size, float margin) {
    return p.x >= -margin && p.y >= -margin && p.x <= size + margin && p.y <= size + margin;
}

// The marks of an animal: elite ring, body, heading line, and the food line
// while A is held.
void drawAnimalMarks(const Animal& animal, Vector2 p, const FrameInput& input, float scale) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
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

// The two labels of an animal: energy and fitness.
void drawEnergyLabels(const Animal& animal, Vector2 p, ImFont* labelFont) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const float x = truncated(p.x);
    char text[64];
    std::snprintf(text, sizeof text, "%04.2f", static_cast<double>(animal.energy));
    drawText(draw, labelFont, text, x, truncated(p.y + 5.0f), black);
    std::snprintf(text, sizeof text, "%04.2f", static_cast<double>(animal.fitness));
    drawText(draw, labelFont, text, x, truncated(p.y + 15.0f), yellow);
}

constexpr float readoutRadius = 40.0f;

// The readout of an animal's outputs, at the mouse.
void drawReadout(const Animal& animal, const FrameInput& input, ImFont* labelFont) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    char text[128];
    // Left before right: "L" shows output 3, "R" output 2.
    const std::vector<float>& out = animal.network.outputs;
    std::snprintf(text, sizeof text, " F %04.2f : B %04.2f : L : %04.2f : R : %04.2f ", static_cast<double>(out[0]),
                  static_cast<double>(out[1]), static_cast<double>(out[3]), static_cast<double>(out[2]));
    drawText(draw, labelFont, text, truncated(input.mouse.x), truncated(input.mouse.y), black);
}

// The labels of an animal: energy and fitness, and the readout of its
// outputs when the mouse is near.
void drawAnimalLabels(const Animal& animal, Vector2 p, const FrameInput& input, ImFont* labelFont, bool labels) {
    if (labels) drawEnergyLabels(animal, p, labelFont);
    if (checkCollisionPointCircle(input.mouse, p, readoutRadius)) drawReadout(animal, input, labelFont);
}

constexpr float edgeInset = 8.0f;  // from the picture's edge to an edge mark's centre
constexpr float edgeSlot = 14.0f;  // the room along the edge each mark takes

// Where on the picture's edge the mark of an animal drawn at `p` (outside
// the picture) goes.
Vector2 edgePlace(Vector2 p, float size) {
    return {std::clamp(p.x, edgeInset, size - edgeInset), std::clamp(p.y, edgeInset, size - edgeInset)};
}

// The slot along the picture's edges of a mark at `at`, numbered round the
// four sides, so that a crowd off one side shows as one row of marks, not a
// pile.
std::size_t edgeSlotOf(Vector2 at, float size, std::size_t perSide) {
    const auto slot = [&](float along) {
        return std::min(perSide - 1, static_cast<std::size_t>(std::max(0.0f, along) / edgeSlot));
    };
    if (at.x <= edgeInset) return slot(at.y);
    if (at.x >= size - edgeInset) return perSide + slot(at.y);
    if (at.y <= edgeInset) return 2 * perSide + slot(at.x);
    return 3 * perSide + slot(at.x);
}

// A small arrow at the picture's edge, pointing to an animal outside it, in
// the animal's colour; the chosen animal's outlined in white.
void drawEdgeMark(const Animal& animal, Vector2 p, float size, bool chosen) {
    const Vector2 at = edgePlace(p, size);
    float dx = p.x - at.x;
    float dy = p.y - at.y;
    // Scaled down first, so that a far position's square cannot overflow.
    const float largest = std::max(std::fabs(dx), std::fabs(dy));
    if (!(largest > 0.0f) || !std::isfinite(largest)) return;
    dx /= largest;
    dy /= largest;
    const float length = std::sqrt(dx * dx + dy * dy);
    dx /= length;
    dy /= length;
    const ImVec2 tip(at.x + 6.0f * dx, at.y + 6.0f * dy);
    const ImVec2 left(at.x - 3.0f * dx - 4.0f * dy, at.y - 3.0f * dy + 4.0f * dx);
    const ImVec2 right(at.x - 3.0f * dx + 4.0f * dy, at.y - 3.0f * dy - 4.0f * dx);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    draw->AddTriangleFilled(tip, left, right, toImU32(animal.network.color));
    draw->AddTriangle(tip, left, right, chosen ? IM_COL32(255, 255, 255, 255) : toImU32(black), chosen ? 2.0f : 1.0f);
}

// The rectangles of the dashboard's windows as the previous frame drew them
// (the world is drawn before this frame's windows).
std::vector<ImRect> windowRects() {
    std::vector<ImRect> rects;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (context == nullptr) return rects;
    for (const ImGuiWindow* window : context->Windows)
        if (window->WasActive && !window->Hidden && (window->Flags & ImGuiWindowFlags_ChildWindow) == 0)
            rects.push_back(window->Rect());
    return rects;
}

}  // namespace

// In a world drawn smaller, the animals whose labels are drawn: at most one
// in each cell of a 10 x 10 grid over the picture, none whose labels would
// overlap another's or lie under a dashboard window; the chosen animal
// first, then the elite, then the fitter.
static std::vector<std::size_t> labelledAnimals(const std::vector<Animal>& animals, const std::vector<Vector2>& at,
                                                const WorldPicture& picture) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < animals.size(); ++i)
        if (animals[i].alive && at[i].x >= 0.0f && at[i].y >= 0.0f && at[i].x < picture.size - 30.0f &&
            at[i].y < picture.size - 28.0f)
            candidates.push_back(i);
    const auto rank = [&](std::size_t i) {
        return static_cast<int>(i) == picture.chosen ? 0 : animals[i].elite ? 1 : 2;
    };
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
        const int ra = rank(a);
        const int rb = rank(b);
        if (ra != rb) return ra < rb;
        return animals[a].fitness > animals[b].fitness;
    });
    constexpr int cells = 10;
    const float cell = picture.size / cells;
    std::array<bool, cells * cells> taken{};
    const std::vector<ImRect> windows = windowRects();
    std::vector<ImRect> placed;
    std::vector<std::size_t> chosen;
    for (std::size_t i : candidates) {
        const Vector2 p = at[i];
        const int cx = std::clamp(static_cast<int>(p.x / cell), 0, cells - 1);
        const int cy = std::clamp(static_cast<int>(p.y / cell), 0, cells - 1);
        bool& slot = taken[static_cast<std::size_t>(cy * cells + cx)];
        if (slot) continue;
        // The two labels' box, with a pixel of air.
        const ImRect box(ImVec2(p.x - 1.0f, p.y + 4.0f), ImVec2(p.x + 30.0f, p.y + 28.0f));
        const auto overlaps = [&box](const ImRect& r) { return r.Overlaps(box); };
        if (std::any_of(windows.begin(), windows.end(), overlaps) || std::any_of(placed.begin(), placed.end(), overlaps))
            continue;
        slot = true;
        placed.push_back(box);
        chosen.push_back(i);
    }
    return chosen;
}

std::vector<std::size_t> labelledAnimals(const std::vector<Animal>& animals, const WorldPicture& picture) {
    std::vector<Vector2> at(animals.size());
    for (std::size_t i = 0; i < animals.size(); ++i) at[i] = drawnAt(animals[i], picture.view);
    return labelledAnimals(animals, at, picture);
}

void drawAnimal(const Animal& animal, const FrameInput& input, ImFont* labelFont, float scale) {
    if (!animal.alive) return;
    const Vector2 p = drawnAt(animal, WorldView{scale, {0.0f, 0.0f}});
    drawAnimalMarks(animal, p, input, scale);
    drawAnimalLabels(animal, p, input, labelFont, true);
}

void drawWorld(const std::vector<Animal>& animals, const std::vector<Food>& food, const FrameInput& input,
               ImFont* labelFont, float scale) {
    WorldPicture picture;
    picture.view.scale = scale;
    drawWorld(animals, food, input, labelFont, picture);
}

void drawWorld(const std::vector<Animal>& animals, const std::vector<Food>& food, const FrameInput& input,
               ImFont* labelFont, const WorldPicture& picture) {
    clearBackground(backgroundColor);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const WorldView& view = picture.view;
    const float scale = view.scale;
    const float size = picture.size;
    // Beyond the world's edges the ground is a shade darker. In the default
    // view of a square world the world fills the picture and none shows.
    if (picture.worldWidth > 0.0f && picture.worldHeight > 0.0f) {
        const Vector2 a = view.toPicture({0.0f, 0.0f});
        const Vector2 b = view.toPicture({picture.worldWidth, picture.worldHeight});
        const auto inPicture = [size](float v) { return std::clamp(v, 0.0f, size); };
        const float left = inPicture(a.x);
        const float top = inPicture(a.y);
        const float right = inPicture(b.x);
        const float bottom = inPicture(b.y);
        const ImU32 beyond = IM_COL32(118, 158, 173, 255);
        if (left > 0.0f) draw->AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(left, size), beyond);
        if (right < size) draw->AddRectFilled(ImVec2(right, 0.0f), ImVec2(size, size), beyond);
        if (top > 0.0f) draw->AddRectFilled(ImVec2(left, 0.0f), ImVec2(right, top), beyond);
        if (bottom < size) draw->AddRectFilled(ImVec2(left, bottom), ImVec2(right, size), beyond);
    }
    // Every pellet in sight under every animal; an eaten pellet drifts on unseen.
    const int segments = pelletSegments(scale);
    for (const Food& pellet : food) {
        if (pellet.eaten) continue;
        const Vector2 p = view.toPicture(pellet.position);
        const float radius = pellet.radius * scale;
        if (!near(p, size, radius + 2.0f)) continue;
        drawCircleGradient(draw, static_cast<int>(p.x), static_cast<int>(p.y), radius, pellet.innerColor,
                           pellet.outerColor, segments);
    }
    // The world's edges, just outside them, so that the default view, whose
    // edges are the picture's, shows none.
    if (picture.worldWidth > 0.0f && picture.worldHeight > 0.0f) {
        const Vector2 a = view.toPicture({0.0f, 0.0f});
        const Vector2 b = view.toPicture({picture.worldWidth, picture.worldHeight});
        const float reach = 8.0f;
        const auto inReach = [&](float v) { return std::clamp(v, -reach, size + reach); };
        const float gap = 3.0f;
        draw->AddRect(ImVec2(inReach(a.x - gap), inReach(a.y - gap)), ImVec2(inReach(b.x + gap), inReach(b.y + gap)),
                      IM_COL32(30, 50, 60, 255), 0.0f, 0, 1.0f);
    }

    std::vector<Vector2> at(animals.size());
    for (std::size_t i = 0; i < animals.size(); ++i) at[i] = drawnAt(animals[i], view);
    if (scale >= 1.0f) {
        for (std::size_t i = 0; i < animals.size(); ++i) {
            if (!animals[i].alive || !near(at[i], size, drawnMargin)) continue;
            drawAnimalMarks(animals[i], at[i], input, scale);
            drawAnimalLabels(animals[i], at[i], input, labelFont, picture.labels);
        }
    } else {
        // A larger world drawn smaller crowds its animals: all marks first,
        // then the labels on top, so that the labels' font (a texture of its
        // own) is taken up once rather than twice per animal; only as many
        // labels as can be read, and one readout, the nearest animal's.
        std::size_t nearest = animals.size();
        float nearestSquared = readoutRadius * readoutRadius;
        for (std::size_t i = 0; i < animals.size(); ++i) {
            if (!animals[i].alive || !near(at[i], size, drawnMargin)) continue;
            drawAnimalMarks(animals[i], at[i], input, scale);
            const float dx = at[i].x - input.mouse.x;
            const float dy = at[i].y - input.mouse.y;
            if (dx * dx + dy * dy <= nearestSquared) {
                nearest = i;
                nearestSquared = dx * dx + dy * dy;
            }
        }
        if (picture.labels)
            for (std::size_t i : labelledAnimals(animals, at, picture)) drawEnergyLabels(animals[i], at[i], labelFont);
        if (nearest < animals.size()) drawReadout(animals[nearest], input, labelFont);
    }
    if (picture.edgeMarks) {
        // One mark in each slot of the edges, the first animal's; the chosen
        // animal's always, over the others.
        const std::size_t perSide = static_cast<std::size_t>(std::max(1.0f, std::ceil(size / edgeSlot)));
        std::vector<bool> taken(4 * perSide, false);
        const auto outside = [&](std::size_t i) {
            return animals[i].alive && !(at[i].x >= 0.0f && at[i].y >= 0.0f && at[i].x < size && at[i].y < size);
        };
        for (std::size_t i = 0; i < animals.size(); ++i) {
            if (!outside(i) || static_cast<int32_t>(i) == picture.chosen) continue;
            const std::size_t slot = edgeSlotOf(edgePlace(at[i], size), size, perSide);
            if (taken[slot]) continue;
            taken[slot] = true;
            drawEdgeMark(animals[i], at[i], size, false);
        }
        const auto chosen = static_cast<std::size_t>(picture.chosen);
        if (picture.chosen >= 0 && chosen < animals.size() && outside(chosen))
            drawEdgeMark(animals[chosen], at[chosen], size, true);
    }
}
