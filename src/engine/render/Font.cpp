/*
 * Turns UTF-8 text into positioned glyph quads and supplies the atlas texture they sample. A Font
 * is a name plus a shared Impl, which holds the metrics, glyph table, kerning and atlas of one
 * face. Impl gets these from a FontFace parsed at run time or from data baked into the build, and
 * Index must run before any lookup. Kerning of run-time faces and the atlas are filled in on
 * demand from const methods, so fonts sharing a face share that work.
 */
#include "engine/render/Font.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "FontFace.h"
#include "engine/render/Texture.h"

namespace embedded {
#ifdef RUNNER_BAKED_DEFAULT_FONT
/// The default font's metrics, glyphs, kerning and atlas, baked when the game was built.
extern const std::span<const unsigned char> defaultFontAtlas;
#else
/// DejaVu Sans Bold (or the glyphs of it the build kept), embedded at build time.
extern const std::span<const unsigned char> defaultFont;
#endif
}  // namespace embedded

namespace engine {
using render::BakedFace;
using render::FaceGlyph;
using render::FontFace;
using render::kAtlasWidth;
using render::kBakePixels;

namespace {
constexpr float kDistanceScale = float(render::kOnEdge) / float(render::kGlyphPadding);

/// Next code point of UTF-8 text; malformed bytes read as '?'.
char32_t NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    // Number of continuation bytes the lead byte announces, or -1 when it cannot start a
    // character: 0xC3 gives 1, a stray 0xA9 gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the text uses up one byte, so the loop still advances and
    // never reads past the end.
    if (extra < 0 || i + size_t(extra) >= text.size()) {
        ++i;
        return U'?';
    }
    // Keeps the lead byte's payload bits, 5, 4 or 3 of them for 1, 2 or 3 extra bytes. C3 A9
    // starts as 3, then (3 << 6) | 0x29 gives 0xE9.
    char32_t cp = extra == 0 ? b : char32_t(b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + size_t(k));
        if ((c & 0xC0) != 0x80) {
            // Stops at the offending byte without consuming it, since it may start a valid
            // character.
            i += size_t(k);
            return U'?';
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}
}  // namespace

/// What a face gives the game, shared by every Font made from the same bytes: a level loaded
/// again finds the faces of the level before it, atlas and kerning already made.
struct Font::Impl {
    struct Glyph {
        const FaceGlyph* face = nullptr;
        unsigned slot = 0;  // dense number, for the kerning table
    };

    // Read by FreeType at run time, or null for a face baked when the game was built.
    std::unique_ptr<FontFace> face;
    // Meaningful only while `face` is null.
    BakedFace baked;
    render::FaceMetrics metrics;
    std::unordered_map<char32_t, Glyph> glyphs;
    mutable std::unique_ptr<Texture> atlas;
    // Kerning by (left slot, right slot): asked of FreeType once per pair (NaN until then), or
    // baked whole.
    mutable std::vector<float> kernings;
    // Glyphs numbered so far, and the row length of `kernings`; it must not change once that table
    // is sized.
    unsigned slots = 0;

    // Stores pointers into `list`, so the list must outlive the glyph table and not be
    // reallocated.
    void Index(const std::vector<FaceGlyph>& list) {
        metrics = face ? face->metrics() : baked.metrics;
        for (const FaceGlyph& g : list) glyphs[char32_t(g.codepoint)] = Glyph{&g, slots++};
    }

    // Characters the face lacks fall back to '?'; null means that it has no '?' either.
    const Glyph* Find(char32_t cp) const {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return &it->second;
        it = glyphs.find(U'?');
        return it == glyphs.end() ? nullptr : &it->second;
    }

    float Kerning(const Glyph& left, const Glyph& right) const {
        // Must come before the lookup: a run-time face without kerning never gets a table.
        if (!metrics.kerning) return 0.0f;
        // Row by left glyph: with 100 slots, left 2 and right 5 land at 205.
        float& kept = kernings[size_t(left.slot) * slots + right.slot];
        // Only a run-time face may hold NaN here, because a baked one has no FontFace to ask.
        if (std::isnan(kept)) kept = face->Kerning(*left.face, *right.face);
        return kept;
    }

    // Fonts sharing this face share the texture, so it carries the name of whichever asked first.
    void Bake(const std::string& name) const {
        atlas = std::make_unique<Texture>(kAtlasWidth, metrics.atlasHeight, name + " atlas");
        atlas->wrap = TextureWrap::Clamp;
        if (face)
            face->Bake(atlas->data());
        else
            render::DecodeAtlas(baked, atlas->data());
        atlas->Apply();
    }
};

Font::Font(std::string name, std::vector<uint8_t> ttf) : name_(std::move(name)) {
    // Weak: a face lives as long as some level's font holds it.
    static std::multimap<size_t, std::weak_ptr<Impl>> faces;
    const size_t hash =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(ttf.data()), ttf.size()));
    // Equal hashes do not prove equal bytes, so the data is compared as well. Expired entries fail
    // to lock and are passed over. Baked faces are never put in this table, so `face` is set on
    // every entry.
    for (auto [it, end] = faces.equal_range(hash); it != end; ++it)
        if (std::shared_ptr<Impl> kept = it->second.lock(); kept && kept->face->bytes() == ttf) {
            impl_ = std::move(kept);
            return;
        }
    auto impl = std::make_shared<Impl>();
    impl->face = std::make_unique<FontFace>(std::move(ttf));
    // Comes before the kerning table, whose size and need depend on the slots and metrics set
    // here.
    impl->Index(impl->face->glyphs());
    if (impl->metrics.kerning)
        impl->kernings.assign(size_t(impl->slots) * impl->slots, std::numeric_limits<float>::quiet_NaN());
    // Drops entries of released faces so that the table does not grow with each load.
    std::erase_if(faces, [](const auto& entry) { return entry.second.expired(); });
    faces.emplace(hash, impl);
    impl_ = std::move(impl);
}

Font::Font(std::string name, std::shared_ptr<Impl> impl) : name_(std::move(name)), impl_(std::move(impl)) {}

Font::~Font() = default;

const std::shared_ptr<Font>& Font::Default() {
    static const std::shared_ptr<Font> font = [] {
#ifdef RUNNER_BAKED_DEFAULT_FONT
        auto impl = std::make_shared<Impl>();
        // A throw leaves the static uninitialised, so the next call tries again.
        if (!render::ReadBaked(embedded::defaultFontAtlas, impl->baked))
            throw std::logic_error("the default font's baked atlas is damaged");
        impl->Index(impl->baked.glyphs);
        impl->kernings = impl->baked.kernings;
        return std::shared_ptr<Font>(new Font("DejaVuSans-Bold", std::move(impl)));
#else
        return std::make_shared<Font>("DejaVuSans-Bold",
                                      std::vector<uint8_t>(embedded::defaultFont.begin(), embedded::defaultFont.end()));
#endif
    }();
    return font;
}

// In multiples of the font size: metrics are in pixels at kBakePixels, and dividing by that makes
// them scalable. Descent is subtracted, so a negative value below the baseline adds height.
float Font::lineHeight() const {
    const render::FaceMetrics& m = impl_->metrics;
    return (m.ascent - m.descent + m.lineGap) / kBakePixels;
}
float Font::capHeight() const { return impl_->metrics.capHeight / kBakePixels; }

// Sums advances and kerning in bake pixels and scales once at the end. Measures up to the first
// newline.
float Font::MeasureWidth(std::string_view line, float size) const {
    float pen = 0.0f;
    char32_t previous = 0;
    for (size_t i = 0; i < line.size();) {
        const char32_t cp = NextCodepoint(line, i);
        if (cp == U'\n') break;
        const Impl::Glyph* g = impl_->Find(cp);
        // A skipped character leaves `previous` alone, so its neighbours are kerned as if
        // adjacent.
        if (!g) continue;
        if (previous)
            if (const Impl::Glyph* p = impl_->Find(previous)) pen += impl_->Kerning(*p, *g);
        pen += g->face->advance;
        previous = cp;
    }
    return pen * size / kBakePixels;
}

// Appends to `out` without clearing it and returns the widest line's width. The pen must move
// exactly as in MeasureWidth, or centred and right-aligned lines would shift.
float Font::Layout(std::string_view text, float size, TextAlign align, std::vector<GlyphQuad>& out) const {
    const Impl& f = *impl_;
    const float k = size / kBakePixels;
    const float lh = lineHeight() * size;
    int lines = 1;
    for (char c : text) lines += c == '\n';
    // Centres the block on y = 0, from the top of the first line's capitals to the last baseline.
    // Three lines of height 10 with capitals of 6 start at 10 - 3 = 7, so the block spans 13 to
    // -13.
    float baseline = float(lines - 1) * lh * 0.5f - capHeight() * size * 0.5f;
    float widest = 0.0f;
    const float atlasW = float(kAtlasWidth), atlasH = float(f.metrics.atlasHeight);
    size_t start = 0;
    // With `<=`, empty text and text after a final newline still count as a line, matching `lines`
    // above.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const float width = MeasureWidth(line, size);
        widest = std::max(widest, width);
        // For a width of 8 the pen starts at 0, -4 or -8.
        float pen = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? -width * 0.5f : -width;
        char32_t previous = 0;
        for (size_t i = 0; i < line.size();) {
            const char32_t cp = NextCodepoint(line, i);
            const Impl::Glyph* found = f.Find(cp);
            if (!found) continue;
            if (previous)
                if (const Impl::Glyph* p = f.Find(previous)) pen += f.Kerning(*p, *found) * k;
            const FaceGlyph* g = found->face;
            // Glyphs without pixels, such as a space, only move the pen.
            if (g->width > 0) {
                GlyphQuad q;
                // yOffset runs down from the baseline while quads have y up, hence the
                // subtraction. With yOffset -20, height 20 and k 0.5, the quad spans from the
                // baseline to 10 above it.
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

// Made on the first request, so text that is only measured never costs a texture. The face owns
// it, so the reference lasts while some Font holds that face.
const Texture& Font::atlas() const {
    if (!impl_->atlas) impl_->Bake(name_);
    return *impl_->atlas;
}

// Dividing by 255 converts from byte steps to the 0 to 1 range.
float Font::distancePerPixel() const { return kDistanceScale / 255.0f; }

}  // namespace engine
