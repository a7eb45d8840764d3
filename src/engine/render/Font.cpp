#include "engine/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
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
        int index = 0;
        int atlasX = 0, atlasY = 0, width = 0, height = 0;
        float xOffset = 0, yOffset = 0;  // bake pixels, y down from the baseline
        float advance = 0;               // bake pixels
    };

    std::vector<uint8_t> ttf;
    stbtt_fontinfo info{};
    float scale = 1.0f;
    float ascent = 0, descent = 0, lineGap = 0, capHeight = 0;  // bake pixels
    std::unordered_map<char32_t, Glyph> glyphs;
    int atlasHeight = 1;
    mutable std::unique_ptr<Texture> atlas;

    const Glyph* Find(char32_t cp) const {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return &it->second;
        it = glyphs.find(U'?');
        return it == glyphs.end() ? nullptr : &it->second;
    }

    void Bake(const std::string& name) const {
        atlas = std::make_unique<Texture>(kAtlasWidth, atlasHeight, name + " atlas");
        atlas->wrap = TextureWrap::Clamp;
        uint8_t* pixels = atlas->data();
        for (const auto& [cp, g] : glyphs) {
            if (g.width == 0) continue;
            int w = 0, h = 0, xo = 0, yo = 0;
            unsigned char* sdf =
                stbtt_GetGlyphSDF(&info, scale, g.index, kPadding, kOnEdge, kDistanceScale, &w, &h, &xo, &yo);
            if (!sdf) continue;
            for (int y = 0; y < std::min(h, g.height); ++y)
                for (int x = 0; x < std::min(w, g.width); ++x) {
                    // Atlas rows run bottom first; the glyph bitmap runs top first.
                    const size_t dst = (size_t(g.atlasY + g.height - 1 - y) * kAtlasWidth + size_t(g.atlasX + x)) * 4;
                    const uint8_t d = sdf[y * w + x];
                    pixels[dst] = pixels[dst + 1] = pixels[dst + 2] = d;
                    pixels[dst + 3] = 255;
                }
            stbtt_FreeSDF(sdf, nullptr);
        }
        atlas->Apply();
    }
};

Font::Font(std::string name, std::vector<uint8_t> ttf) : name_(std::move(name)), impl_(std::make_unique<Impl>()) {
    Impl& f = *impl_;
    f.ttf = std::move(ttf);
    if (f.ttf.empty() || stbtt_GetFontOffsetForIndex(f.ttf.data(), 0) < 0 ||
        !stbtt_InitFont(&f.info, f.ttf.data(), stbtt_GetFontOffsetForIndex(f.ttf.data(), 0)))
        throw std::runtime_error("not a TrueType font");
    f.scale = stbtt_ScaleForPixelHeight(&f.info, kBakePixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    f.ascent = float(ascent) * f.scale;
    f.descent = float(descent) * f.scale;
    f.lineGap = float(gap) * f.scale;

    // Shelf packing: glyph boxes are known before any distance field is computed.
    int x = 0, y = 0, shelf = 0;
    for (char32_t cp : BakedCodepoints()) {
        const int index = stbtt_FindGlyphIndex(&f.info, int(cp));
        if (index == 0 && cp != U' ') continue;
        Impl::Glyph g;
        g.index = index;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&f.info, index, &advance, &bearing);
        g.advance = float(advance) * f.scale;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&f.info, index, f.scale, f.scale, &x0, &y0, &x1, &y1);
        if (x1 > x0 && y1 > y0) {
            g.width = x1 - x0 + 2 * kPadding;
            g.height = y1 - y0 + 2 * kPadding;
            g.xOffset = float(x0 - kPadding);
            g.yOffset = float(y0 - kPadding);
            if (x + g.width > kAtlasWidth) {
                x = 0;
                y += shelf + 1;
                shelf = 0;
            }
            g.atlasX = x;
            g.atlasY = y;
            x += g.width + 1;
            shelf = std::max(shelf, g.height);
        }
        if (cp == U'H') f.capHeight = float(-y0);
        f.glyphs[cp] = g;
    }
    f.atlasHeight = std::max(1, y + shelf);
    if (f.capHeight == 0) f.capHeight = f.ascent * 0.7f;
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
            if (const Impl::Glyph* p = impl_->Find(previous))
                pen += float(stbtt_GetGlyphKernAdvance(&impl_->info, p->index, g->index)) * impl_->scale;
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
                if (const Impl::Glyph* p = f.Find(previous))
                    pen += float(stbtt_GetGlyphKernAdvance(&f.info, p->index, g->index)) * f.scale * k;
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
