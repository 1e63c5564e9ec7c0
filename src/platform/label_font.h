#pragma once
#include <array>
#include <vector>

struct ImFont;
struct ImFontAtlas;

// Where the packaged DejaVu Sans lies on common systems, Debian's first
// (fonts-dejavu-core).
inline constexpr std::array<const char*, 3> labelFontPaths = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
};

constexpr float labelFontPixels = 10.0f;

// The font of the world's labels, added to `atlas`, an atlas of its own that
// FreeType builds: 10 pixels, monochrome with the hinting made for it, so
// every glyph pixel is fully on or fully off and a label shows in exactly its
// colour. The font is the first of `paths` that can be read; with none,
// ImGui's default font at its own 13 pixels (at 10 its full stops vanish),
// still monochrome, and standard error says what to install. Labels are
// drawn at the font's own size. The dashboard's atlas and font are not
// touched.
ImFont* addLabelFont(ImFontAtlas& atlas, const std::vector<const char*>& paths);
