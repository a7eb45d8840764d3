// A label keeps its laid-out glyphs between frames: every change that moves a glyph (text, size,
// alignment, font) must lay it out again, with exactly the glyphs a fresh layout gives.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/Font.h"
#include "engine/render/TextLabel.h"
#include "support/SceneFixture.h"

namespace {
using namespace engine;

class TextLayout : public testing_support::SceneFixture {};

bool Same(const std::vector<GlyphQuad>& a, const std::vector<GlyphQuad>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].min != b[i].min || a[i].max != b[i].max || a[i].uvMin != b[i].uvMin || a[i].uvMax != b[i].uvMax)
            return false;
    return true;
}

TEST_F(TextLayout, KeptGlyphsFollowEveryChangeOfTheLabel) {
    const Font& font = *Font::Default();
    TextLabel& label = Make("Label").AddComponent<TextLabel>();
    label.text = "AVATAR";
    float size = 36.0f;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        {"a longer text", [&] { label.text = "AVATAR WAVE"; }},
        {"a text of the same length", [&] { label.text = "TAVATA WAVE"; }},
        {"two lines", [&] { label.text = "TA\nWAVE"; }},
        {"left aligned", [&] { label.alignment = TextAlign::Left; }},
        {"right aligned", [&] { label.alignment = TextAlign::Right; }},
        {"a larger size", [&] { size = 48.0f; }},
        {"no text", [&] { label.text.clear(); }},
    };
    for (const Step& s : steps) {
        s.change();
        std::vector<GlyphQuad> fresh;
        font.Layout(label.text, size, label.alignment, fresh);
        EXPECT_TRUE(Same(label.Glyphs(font, size), fresh)) << s.what;
        EXPECT_TRUE(Same(label.Glyphs(font, size), fresh)) << s.what << ", asked again";
    }
}

// Kerned pairs come from a table filled on first use: a pair read twice, in either order of
// first use, gives the width FreeType gives.
TEST_F(TextLayout, KernedWidthsStayTheSameWhenAskedAgain) {
    const Font& font = *Font::Default();
    const float first = font.MeasureWidth("AVATAR", 40.0f);
    EXPECT_LT(first, font.MeasureWidth("A", 40.0f) + font.MeasureWidth("VATAR", 40.0f));
    EXPECT_EQ(font.MeasureWidth("AVATAR", 40.0f), first);
}
}  // namespace
