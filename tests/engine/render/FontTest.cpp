// The default font comes from the build already baked; a font read at run time bakes on first
// use. Both must give the same atlas and layout, and fonts of one file share the bake.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/platform/SystemFonts.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace {
using namespace engine;

// Gives an empty vector both when the face is not installed and when reading it fails; the tests
// skip on that. ReadWhole returns an empty result on success.
std::vector<uint8_t> SystemFontBytes(const std::string& face) {
    const auto path = Platform::FindSystemFont(face);
    if (!path) return {};
    std::string bytes;
    if (!Files::ReadWhole(*path, Files::kFontLimit, bytes).empty()) return {};
    return {bytes.begin(), bytes.end()};
}

TEST(Font, TheBuildsBakeOfTheDefaultFontIsTheOneItsFileGives) {
    std::vector<uint8_t> ttf = SystemFontBytes("DejaVuSans-Bold");
    if (ttf.empty()) GTEST_SKIP() << "DejaVu Sans Bold is not installed";
    const Font& baked = *Font::Default();
    // Baked here from the file's bytes, to be held against the default font's ready-made atlas.
    const Font read("read", std::move(ttf));
    EXPECT_EQ(baked.lineHeight(), read.lineHeight());
    EXPECT_EQ(baked.capHeight(), read.capHeight());
    const Texture& a = baked.atlas();
    const Texture& b = read.atlas();
    // Equal sizes are required before the comparison below, which takes its length, four bytes a
    // pixel, from the first atlas but reads both.
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), size_t(a.width()) * size_t(a.height()) * 4), 0);
    // Kerned pairs, Latin-1, symbols, a missing glyph and broken UTF-8.
    for (const char* text :
         {"AVATAR To Wa", "1,234.5 KW\nYo", "\xC3\xA9\xE2\x98\x85\xE2\x82\xAC", "\xE4\xB8\x80 \xff"}) {
        std::vector<GlyphQuad> fromBaked, fromRead;
        EXPECT_EQ(baked.Layout(text, 30.0f, TextAlign::Center, fromBaked),
                  read.Layout(text, 30.0f, TextAlign::Center, fromRead))
            << text;
        // Fatal, since the loop indexes both lists by the length of the first.
        ASSERT_EQ(fromBaked.size(), fromRead.size()) << text;
        for (size_t i = 0; i < fromBaked.size(); ++i) {
            EXPECT_EQ(fromBaked[i].min, fromRead[i].min) << text << " glyph " << i;
            EXPECT_EQ(fromBaked[i].uvMax, fromRead[i].uvMax) << text << " glyph " << i;
        }
    }
}

TEST(Font, FontsOfOneFileShareOneBakeAndKeepTheirNames) {
    const std::vector<uint8_t> ttf = SystemFontBytes("DejaVuSans");
    if (ttf.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const Font first("first", ttf);
    const Font again("again", ttf);
    // Sharing is shown by address: two atlases with equal pixels would not pass.
    EXPECT_EQ(&first.atlas(), &again.atlas()) << "a level loaded again finds its font baked";
    EXPECT_EQ(again.name(), "again");
    EXPECT_NE(&first.atlas(), &Font::Default()->atlas());
    std::vector<uint8_t> changed = ttf;
    // One extra byte at the end changes the file's content but none of the bytes before it, so
    // sharing has to depend on the whole content and not just on how the file begins.
    changed.push_back(0);
    const Font other("other", std::move(changed));
    EXPECT_NE(&other.atlas(), &first.atlas()) << "other bytes, another face";
}

}  // namespace
