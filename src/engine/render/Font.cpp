#include "engine/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace embedded {
/// DejaVu Sans Bold, embedded at build time.
extern const std::span<const unsigned char> defaultFont;
}  // namespace embedded

namespace engine {
namespace {
// Glyphs are baked once at this height; the distance field keeps them sharp when scaled.
constexpr float kBakePixels = 48.0f;
constexpr int kPadding = 6;
constexpr unsigned char kOnEdge = 128;
constexpr float kDistanceScale = float(kOnEdge) / float(kPadding);
constexpr int kAtlasWidth = 1024;
// Bake pixels beyond which a glyph's box or advance is taken as damage (4 ems at the bake size).
constexpr int kLargestGlyph = 192;
constexpr int kLargestAtlasHeight = 2048;

/// Printable ASCII, Latin-1 and the few symbols the game's texts use.
std::vector<char32_t> BakedCodepoints() {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (char32_t c : {U'\u2022', U'\u2026', U'\u20AC', U'\u2190', U'\u2192', U'\u2605', U'\u2666', U'\u2764'})
        cps.push_back(c);
    return cps;
}

/// Next code point of UTF-8 text; malformed bytes read as '?'.
char32_t NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= text.size()) {
        ++i;
        return U'?';
    }
    char32_t cp = extra == 0 ? b : char32_t(b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + size_t(k));
        if ((c & 0xC0) != 0x80) {
            i += size_t(k);
            return U'?';
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}
}  // namespace

struct Font::Impl {
    struct Glyph {
        unsigned index = 0;
        unsigned slot = 0;  // dense number, for the kerning table
        int atlasX = 0, atlasY = 0, width = 0, height = 0;
        float xOffset = 0, yOffset = 0;  // bake pixels, y down from the baseline
        float advance = 0;               // bake pixels
    };

    // The face reads from these bytes for its whole life.
    std::vector<uint8_t> ttf;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool kerning = false;
    float scale = 1.0f;                                         // bake pixels per font unit
    float ascent = 0, descent = 0, lineGap = 0, capHeight = 0;  // bake pixels
    std::unordered_map<char32_t, Glyph> glyphs;
    int atlasHeight = 1;
    mutable std::unique_ptr<Texture> atlas;
    // Kerning by (left slot, right slot), asked of FreeType once per pair: NaN until then.
    mutable std::vector<float> kernings;
    unsigned slots = 0;

    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    const Glyph* Find(char32_t cp) const {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return &it->second;
        it = glyphs.find(U'?');
        return it == glyphs.end() ? nullptr : &it->second;
    }

    float Kerning(const Glyph& left, const Glyph& right) const {
        if (!kerning) return 0.0f;
        float& kept = kernings[size_t(left.slot) * slots + right.slot];
        if (std::isnan(kept)) {
            FT_Vector k{0, 0};
            kept = FT_Get_Kerning(face, left.index, right.index, FT_KERNING_UNSCALED, &k)
                       ? 0.0f
                       : std::clamp(float(k.x) * scale, -float(kLargestGlyph), float(kLargestGlyph));
        }
        return kept;
    }

    void Bake(const std::string& name) const {
        atlas = std::make_unique<Texture>(kAtlasWidth, atlasHeight, name + " atlas");
        atlas->wrap = TextureWrap::Clamp;
        uint8_t* pixels = atlas->data();
        for (const auto& [cp, g] : glyphs) {
            if (g.width == 0) continue;
            // Coverage first, then its distance field: both passes cost in proportion to the
            // pixels, however many points a damaged outline has.
            if (FT_Load_Glyph(face, g.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF))
                continue;
            const FT_Bitmap& sdf = face->glyph->bitmap;
            if (sdf.pixel_mode != FT_PIXEL_MODE_GRAY || !sdf.buffer) continue;
            // Placed by where FreeType put it, clipped to the box measured at load.
            const int dx = face->glyph->bitmap_left - int(g.xOffset);
            const int dy = -face->glyph->bitmap_top - int(g.yOffset);
            for (int y = 0; y < int(sdf.rows); ++y) {
                const int gy = y + dy;
                if (gy < 0 || gy >= g.height) continue;
                const uint8_t* row = sdf.buffer + ptrdiff_t(y) * sdf.pitch;
                for (int x = 0; x < int(sdf.width); ++x) {
                    const int gx = x + dx;
                    if (gx < 0 || gx >= g.width) continue;
                    // Atlas rows run bottom first; the glyph bitmap runs top first.
                    const size_t dst = (size_t(g.atlasY + g.height - 1 - gy) * kAtlasWidth + size_t(g.atlasX + gx)) * 4;
                    pixels[dst] = pixels[dst + 1] = pixels[dst + 2] = row[x];
                    pixels[dst + 3] = 255;
                }
            }
        }
        atlas->Apply();
    }
};

Font::Font(std::string name, std::vector<uint8_t> ttf) : name_(std::move(name)), impl_(std::make_unique<Impl>()) {
    Impl& f = *impl_;
    f.ttf = std::move(ttf);
    if (f.ttf.empty()) throw std::runtime_error("the file is empty");
    if (FT_Init_FreeType(&f.library)) throw std::runtime_error("the font library cannot start");
    FT_UInt spread = kPadding;
    FT_Property_Set(f.library, "bsdf", "spread", &spread);
    if (FT_New_Memory_Face(f.library, f.ttf.data(), FT_Long(f.ttf.size()), 0, &f.face))
        throw std::runtime_error("not a font FreeType can read");
    FT_Face face = f.face;
    if (!FT_IS_SCALABLE(face)) throw std::runtime_error("a bitmap font, not an outline font");
    if (face->units_per_EM == 0 || face->ascender <= face->descender)
        throw std::runtime_error("no usable ascender and descender");
    // The bake height spans the ascender to the descender, as line spacing does.
    f.scale = kBakePixels / float(int(face->ascender) - int(face->descender));
    const double ppem = double(f.scale) * face->units_per_EM;
    if (!(ppem >= 1.0 && ppem <= 4096.0) || FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(ppem * 64.0)), 72, 72))
        throw std::runtime_error("no usable size");
    f.kerning = FT_HAS_KERNING(face);
    f.ascent = float(face->ascender) * f.scale;
    f.descent = float(face->descender) * f.scale;
    f.lineGap = std::max(0.0f, float(int(face->height) - int(face->ascender) + int(face->descender)) * f.scale);

    // Shelf packing: glyph boxes are known before any distance field is computed.
    int x = 0, y = 0, shelf = 0;
    for (char32_t cp : BakedCodepoints()) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
        if (index == 0 && cp != U' ') continue;
        // A glyph that does not load is left out, as a missing one is.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) continue;
        const FT_GlyphSlot slot = face->glyph;
        Impl::Glyph g;
        g.index = index;
        g.slot = f.slots++;
        g.advance = std::clamp(float(slot->linearHoriAdvance) / 65536.0f, -float(kLargestGlyph), float(kLargestGlyph));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            x0 = int(std::floor(double(box.xMin) / 64.0));
            x1 = int(std::ceil(double(box.xMax) / 64.0));
            y0 = -int(std::ceil(double(box.yMax) / 64.0));
            y1 = -int(std::floor(double(box.yMin) / 64.0));
        }
        // A damaged font may give a glyph any box; one far beyond the bake size is not drawn.
        const bool sane = std::abs(x0) < kLargestGlyph && std::abs(x1) < kLargestGlyph &&
                          std::abs(y0) < kLargestGlyph && std::abs(y1) < kLargestGlyph;
        if (sane && x1 > x0 && y1 > y0) {
            g.width = x1 - x0 + 2 * kPadding;
            g.height = y1 - y0 + 2 * kPadding;
            g.xOffset = float(x0 - kPadding);
            g.yOffset = float(y0 - kPadding);
            if (x + g.width > kAtlasWidth) {
                x = 0;
                y += shelf + 1;
                shelf = 0;
            }
            if (y + g.height > kLargestAtlasHeight) {
                // Only a damaged font fills the atlas: the rest of its glyphs keep their advance.
                g.width = g.height = 0;
                f.glyphs[cp] = g;
                continue;
            }
            g.atlasX = x;
            g.atlasY = y;
            x += g.width + 1;
            shelf = std::max(shelf, g.height);
        }
        if (cp == U'H' && sane) f.capHeight = float(-y0);
        f.glyphs[cp] = g;
    }
    f.atlasHeight = std::max(1, y + shelf);
    if (f.kerning) f.kernings.assign(size_t(f.slots) * f.slots, std::numeric_limits<float>::quiet_NaN());
    if (f.capHeight <= 0) f.capHeight = f.ascent * 0.7f;
}

Font::~Font() = default;

const std::shared_ptr<Font>& Font::Default() {
    static const std::shared_ptr<Font> font = std::make_shared<Font>(
        "DejaVuSans-Bold", std::vector<uint8_t>(embedded::defaultFont.begin(), embedded::defaultFont.end()));
    return font;
}

float Font::lineHeight() const { return (impl_->ascent - impl_->descent + impl_->lineGap) / kBakePixels; }
float Font::capHeight() const { return impl_->capHeight / kBakePixels; }

float Font::MeasureWidth(std::string_view line, float size) const {
    float pen = 0.0f;
    char32_t previous = 0;
    for (size_t i = 0; i < line.size();) {
        const char32_t cp = NextCodepoint(line, i);
        if (cp == U'\n') break;
        const Impl::Glyph* g = impl_->Find(cp);
        if (!g) continue;
        if (previous)
            if (const Impl::Glyph* p = impl_->Find(previous)) pen += impl_->Kerning(*p, *g);
        pen += g->advance;
        previous = cp;
    }
    return pen * size / kBakePixels;
}

float Font::Layout(std::string_view text, float size, TextAlign align, std::vector<GlyphQuad>& out) const {
    const Impl& f = *impl_;
    const float k = size / kBakePixels;
    const float lh = lineHeight() * size;
    int lines = 1;
    for (char c : text) lines += c == '\n';
    float baseline = float(lines - 1) * lh * 0.5f - capHeight() * size * 0.5f;
    float widest = 0.0f;
    const float atlasW = float(kAtlasWidth), atlasH = float(f.atlasHeight);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const float width = MeasureWidth(line, size);
        widest = std::max(widest, width);
        float pen = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? -width * 0.5f : -width;
        char32_t previous = 0;
        for (size_t i = 0; i < line.size();) {
            const char32_t cp = NextCodepoint(line, i);
            const Impl::Glyph* g = f.Find(cp);
            if (!g) continue;
            if (previous)
                if (const Impl::Glyph* p = f.Find(previous)) pen += f.Kerning(*p, *g) * k;
            if (g->width > 0) {
                GlyphQuad q;
                q.min = {pen + g->xOffset * k, baseline - (g->yOffset + float(g->height)) * k};
                q.max = {pen + (g->xOffset + float(g->width)) * k, baseline - g->yOffset * k};
                q.uvMin = {float(g->atlasX) / atlasW, float(g->atlasY) / atlasH};
                q.uvMax = {float(g->atlasX + g->width) / atlasW, float(g->atlasY + g->height) / atlasH};
                out.push_back(q);
            }
            pen += g->advance * k;
            previous = cp;
        }
        baseline -= lh;
        start = end + 1;
    }
    return widest;
}

const Texture& Font::atlas() const {
    if (!impl_->atlas) impl_->Bake(name_);
    return *impl_->atlas;
}

float Font::distancePerPixel() const { return kDistanceScale / 255.0f; }

}  // namespace engine
