/*
 * Adds one monochrome font for labels to the caller's atlas, trying the given paths in order and
 * falling back to ImGui's built-in font.
 */
#include "platform/label_font.h"

#include <cstdio>

#include <imgui.h>
#include <imgui_freetype.h>

namespace {

bool readable(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace

ImFont* addLabelFont(ImFontAtlas& atlas, const std::vector<const char*>& paths) {
    // The builder belongs to this atlas alone, and must be set before the atlas is built.
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();

    ImFontConfig config;
    config.SizePixels = labelFontPixels;
    config.PixelSnapH = true;
    config.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_Monochrome | ImGuiFreeTypeBuilderFlags_MonoHinting;
    for (const char* path : paths) {
        // ImGui asserts on a font file it cannot read, so look first.
        if (!readable(path)) continue;
        // A null font moves on to the next path.
        if (ImFont* font = atlas.AddFontFromFileTTF(path, labelFontPixels, &config)) return font;
    }
    std::fprintf(stderr,
                 "Zelvane: DejaVu Sans not found (install fonts-dejavu-core); the world's labels use ImGui's "
                 "default font\n");
    // The same config is reused, so the fallback keeps the monochrome flags and only its size
    // changes.
    config.SizePixels = 13.0f;
    return atlas.AddFontDefault(&config);
}
