// The font of the world's labels: monochrome, at whole pixels and legible.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/label_font.h"

namespace {

struct Glyph {
    float x0, y0, x1, y1, advance;
    std::vector<unsigned char> alpha;  // the glyph's texels, row by row
};

// The glyphs of `text` in `font`, read back from the built atlas.
std::vector<Glyph> glyphs(ImFontAtlas& atlas, ImFont* font, const std::string& text) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    std::vector<Glyph> out;
    for (char c : text) {
        const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
        EXPECT_NE(g, nullptr) << static_cast<int>(static_cast<unsigned char>(c));
        if (g == nullptr) continue;
        Glyph glyph = {g->X0, g->Y0, g->X1, g->Y1, g->AdvanceX, {}};
        const int u0 = static_cast<int>(g->U0 * width + 0.5f);
        const int v0 = static_cast<int>(g->V0 * height + 0.5f);
        for (int y = 0; y < static_cast<int>(g->Y1 - g->Y0); ++y)
            for (int x = 0; x < static_cast<int>(g->X1 - g->X0); ++x)
                glyph.alpha.push_back(pixels[(v0 + y) * width + u0 + x]);
        out.push_back(glyph);
    }
    return out;
}

// Every character the labels and the readout can show.
const std::string labelCharacters = " 0123456789.-:FBLR";

TEST(LabelFont, MonochromeAndLegible) {
    // The packaged font, and the fallback when no font file can be read.
    const struct {
        const char* name;
        std::vector<const char*> paths;
        bool warns;
        float size;  // ImGui's pixel font only at its own 13 pixels
    } cases[] = {
        {"packaged", {labelFontPaths.begin(), labelFontPaths.end()}, false, labelFontPixels},
        {"missing", {"/nonexistent/DejaVuSans.ttf"}, true, 13.0f},
    };
    for (const auto& c : cases) {
        ImFontAtlas atlas;
        testing::internal::CaptureStderr();
        ImFont* font = addLabelFont(atlas, c.paths);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("fonts-dejavu-core") != std::string::npos, c.warns) << c.name << ": " << said;
        ASSERT_NE(font, nullptr) << c.name;
        const std::vector<Glyph> label = glyphs(atlas, font, labelCharacters);
        EXPECT_EQ(font->FontSize, c.size) << c.name;
        std::set<std::vector<unsigned char>> shapes;
        for (std::size_t i = 0; i < label.size(); ++i) {
            const Glyph& g = label[i];
            // Whole pixels, so that a label at a whole pixel puts every
            // texel on one screen pixel.
            EXPECT_EQ(g.x0, static_cast<float>(static_cast<int>(g.x0))) << c.name << " '" << labelCharacters[i] << "'";
            EXPECT_EQ(g.y0, static_cast<float>(static_cast<int>(g.y0))) << c.name << " '" << labelCharacters[i] << "'";
            EXPECT_EQ(g.advance, static_cast<float>(static_cast<int>(g.advance))) << c.name;
            int on = 0;
            for (unsigned char a : g.alpha) {
                EXPECT_TRUE(a == 0 || a == 255) << c.name << " '" << labelCharacters[i] << "' has alpha " << int(a);
                on += a == 255;
            }
            // Every character but the space leaves a mark (the full stop
            // too), and no two look alike.
            if (labelCharacters[i] != ' ') {
                EXPECT_GT(on, 0) << c.name << " '" << labelCharacters[i] << "'";
                std::vector<unsigned char> shape = g.alpha;
                shape.push_back(static_cast<unsigned char>(g.x1 - g.x0));
                EXPECT_TRUE(shapes.insert(shape).second) << c.name << " '" << labelCharacters[i] << "' repeats a shape";
            }
        }
    }
}

}  // namespace
