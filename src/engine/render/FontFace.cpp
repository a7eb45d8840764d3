/*
 * Turns a font's bytes into glyph measurements, atlas places and distance pixels, and stores the
 * result as a blob that can be read back without FreeType. The constructor measures and packs the
 * glyphs, which fixes the atlas height; Bake later loads each drawn glyph again and fills its
 * place. WriteBaked runs over a finished face and writes metrics, glyphs, kerning and pixels in
 * one fixed order. ReadBaked takes them back in that same order, and DecodeAtlas then spreads the
 * stored pixels over an atlas. A change to the order or size of a field must be made on both the
 * writing and the reading side.
 */
#include "FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace engine::render {
namespace {
// Bake pixels beyond which a glyph's box or advance is taken as damage (4 ems at the bake size).
constexpr int kLargestGlyph = 192;
// Last row a glyph box may reach, which bounds the memory a bake needs.
constexpr int kLargestAtlasHeight = 2048;

/// Printable ASCII, Latin-1 and the few symbols the game's texts use.
std::vector<char32_t> BakedCodepoints() {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    // Codes 127 to 159 are control characters, so the range restarts at 160. With the symbols
    // below that makes 95 + 96 + 8 = 199 code points at most.
    for (char32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (char32_t c : {U'\u2022', U'\u2026', U'\u20AC', U'\u2190', U'\u2192', U'\u2605', U'\u2666', U'\u2764'})
        cps.push_back(c);
    return cps;
}
}  // namespace

struct FontFace::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // The face goes before the library, because closing the library frees its faces as well.
    // Either handle may still be null: when the FontFace constructor throws, this destructor runs
    // on whatever was opened so far.
    ~Library() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// The bytes are kept in ttf_ because FreeType reads a memory face from the caller's buffer for as
// long as the face is open.
FontFace::FontFace(std::vector<uint8_t> ttf) : ttf_(std::move(ttf)), ft_(std::make_unique<Library>()) {
    if (ttf_.empty()) throw std::runtime_error("the file is empty");
    if (FT_Init_FreeType(&ft_->library)) throw std::runtime_error("the font library cannot start");
    // The spread is how far, in pixels, the distance field reaches past the outline. It equals the
    // padding added to each box below, so the field fits its box. It is set on "bsdf", the
    // renderer that makes distances from a coverage bitmap, as Bake does.
    FT_UInt spread = kGlyphPadding;
    FT_Property_Set(ft_->library, "bsdf", "spread", &spread);
    if (FT_New_Memory_Face(ft_->library, ttf_.data(), FT_Long(ttf_.size()), 0, &ft_->face))
        throw std::runtime_error("not a font FreeType can read");
    FT_Face face = ft_->face;
    FaceMetrics& m = metrics_;
    if (!FT_IS_SCALABLE(face)) throw std::runtime_error("a bitmap font, not an outline font");
    if (face->units_per_EM == 0 || face->ascender <= face->descender)
        throw std::runtime_error("no usable ascender and descender");
    // The bake height spans the ascender to the descender, as line spacing does.
    m.scale = kBakePixels / float(int(face->ascender) - int(face->descender));
    // Pixels per em, which differs from kBakePixels when the ascender-to-descender span is not one
    // em. With 1000 units per em, ascender 900 and descender -350, the span is 1250 and ppem is
    // 0.8 of kBakePixels. FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a
    // pixel.
    const double ppem = double(m.scale) * face->units_per_EM;
    if (!(ppem >= 1.0 && ppem <= 4096.0) || FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(ppem * 64.0)), 72, 72))
        throw std::runtime_error("no usable size");
    m.kerning = FT_HAS_KERNING(face);
    m.ascent = float(face->ascender) * m.scale;
    m.descent = float(face->descender) * m.scale;
    // The descender is normally negative, so this is the height less the span: 1400 - 900 - 350
    // leaves a gap of 150 font units. A height smaller than the span gives 0, not a negative gap.
    m.lineGap = std::max(0.0f, float(int(face->height) - int(face->ascender) + int(face->descender)) * m.scale);

    // Shelf packing: glyph boxes are known before any distance field is computed.
    int x = 0, y = 0, shelf = 0;
    for (char32_t cp : BakedCodepoints()) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
        if (index == 0 && cp != U' ') continue;
        // A glyph that does not load is left out, as a missing one is.
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) continue;
        const FT_GlyphSlot slot = face->glyph;
        FaceGlyph g;
        g.codepoint = uint32_t(cp);
        g.index = index;
        // The unhinted advance comes in 16.16 fixed point: 1572864 / 65536 is 24 pixels.
        g.advance = std::clamp(float(slot->linearHoriAdvance) / 65536.0f, -float(kLargestGlyph), float(kLargestGlyph));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            // Box corners are in 64ths of a pixel and are rounded outward, so partly covered
            // pixels count. Y is negated to run downward from the baseline: yMax 1000 gives y0 =
            // -16 and yMin -100 gives y1 = 2, a glyph 18 rows high before padding.
            x0 = int(std::floor(double(box.xMin) / 64.0));
            x1 = int(std::ceil(double(box.xMax) / 64.0));
            y0 = -int(std::ceil(double(box.yMax) / 64.0));
            y1 = -int(std::floor(double(box.yMin) / 64.0));
        }
        // A damaged font may give a glyph any box; one far beyond the bake size is not drawn.
        const bool sane = std::abs(x0) < kLargestGlyph && std::abs(x1) < kLargestGlyph &&
                          std::abs(y0) < kLargestGlyph && std::abs(y1) < kLargestGlyph;
        // A glyph without an outline, such as a space, leaves all four corners at 0 and fails this
        // test. It is still added below, for its advance.
        if (sane && x1 > x0 && y1 > y0) {
            g.width = x1 - x0 + 2 * kGlyphPadding;
            g.height = y1 - y0 + 2 * kGlyphPadding;
            g.xOffset = float(x0 - kGlyphPadding);
            g.yOffset = float(y0 - kGlyphPadding);
            // A full shelf starts a new one below its tallest box, with one pixel between: after a
            // first shelf 40 rows high, the next begins at row 41.
            if (x + g.width > kAtlasWidth) {
                x = 0;
                y += shelf + 1;
                shelf = 0;
            }
            if (y + g.height > kLargestAtlasHeight) {
                // Only a damaged font fills the atlas: the rest of its glyphs keep their advance.
                g.width = g.height = 0;
                glyphs_.push_back(g);
                continue;
            }
            g.atlasX = x;
            g.atlasY = y;
            x += g.width + 1;
            shelf = std::max(shelf, g.height);
        }
        // The top of H above the baseline, in bake pixels and without padding.
        if (cp == U'H' && sane) m.capHeight = float(-y0);
        glyphs_.push_back(g);
    }
    // At least one row, so that a font with nothing to draw still has an atlas.
    m.atlasHeight = std::max(1, y + shelf);
    if (m.capHeight <= 0) m.capHeight = m.ascent * 0.7f;
}

FontFace::~FontFace() = default;

// Kerning is asked for in font units and scaled here, so it is not rounded to whole pixels: -90
// units at a scale of 0.05 give -4.5. A failed lookup counts as no kerning.
float FontFace::Kerning(const FaceGlyph& left, const FaceGlyph& right) const {
    if (!metrics_.kerning) return 0.0f;
    FT_Vector k{0, 0};
    return FT_Get_Kerning(ft_->face, left.index, right.index, FT_KERNING_UNSCALED, &k)
               ? 0.0f
               : std::clamp(float(k.x) * metrics_.scale, -float(kLargestGlyph), float(kLargestGlyph));
}

// `pixels` must hold kAtlasWidth x atlasHeight x 4 bytes and be cleared beforehand, since only the
// pixels of drawn glyphs are written. Though const, this replaces the glyph held in the shared
// FreeType face, so one FontFace must not be baked from two threads at once.
void FontFace::Bake(uint8_t* pixels) const {
    FT_Face face = ft_->face;
    for (const FaceGlyph& g : glyphs_) {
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
        // bitmap_top counts upward from the baseline and yOffset downward. A bitmap_top of 20 with
        // a yOffset of -20 gives 0; a bitmap_top of 19 moves the rows down by one.
        const int dy = -face->glyph->bitmap_top - int(g.yOffset);
        for (int y = 0; y < int(sdf.rows); ++y) {
            // Counted from the top of the box: for a box 20 rows high at atlasY 10, gy 0 lands in
            // atlas row 29 and gy 19 in row 10.
            const int gy = y + dy;
            if (gy < 0 || gy >= g.height) continue;
            const uint8_t* row = sdf.buffer + ptrdiff_t(y) * sdf.pitch;
            for (int x = 0; x < int(sdf.width); ++x) {
                const int gx = x + dx;
                if (gx < 0 || gx >= g.width) continue;
                // Atlas rows run bottom first; the glyph bitmap runs top first.
                const size_t dst = (size_t(g.atlasY + g.height - 1 - gy) * kAtlasWidth + size_t(g.atlasX + gx)) * 4;
                pixels[dst] = pixels[dst + 1] = pixels[dst + 2] = row[x];
                // Alpha marks the pixel as written; WriteBaked stores it as the second byte of
                // each pair.
                pixels[dst + 3] = 255;
            }
        }
    }
}

// [SECTION] the baked blob: "RFA1", metrics, glyphs, kerning pairs that are not 0, then each
// drawn glyph's box as (distance, written) byte pairs. Outside the boxes the atlas is clear.

namespace {
constexpr char kMagic[4] = {'R', 'F', 'A', '1'};

// Appends the value's bytes in the machine's own byte order and without padding, so the blob must
// be read on a machine with the same byte order.
template <class T>
void Put(std::vector<uint8_t>& out, T v) {
    const size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

// Reads values in sequence. One short read clears `ok`, and from then on every Get returns zero
// without moving, so a caller can check once after a run of reads.
struct Reader {
    std::span<const unsigned char> in;
    size_t at = 0;
    bool ok = true;

    template <class T>
    T Get() {
        T v{};
        // The subtraction cannot wrap, because `at` moves only past bytes already found to be
        // there.
        if (!ok || in.size() - at < sizeof v) {
            ok = false;
            return v;
        }
        std::memcpy(&v, in.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
};
}  // namespace

std::vector<uint8_t> WriteBaked(const FontFace& face) {
    const FaceMetrics& m = face.metrics();
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    Put(out, m.scale);
    Put(out, m.ascent);
    Put(out, m.descent);
    Put(out, m.lineGap);
    Put(out, m.capHeight);
    Put(out, m.atlasHeight);
    Put(out, uint8_t(m.kerning));
    const auto& glyphs = face.glyphs();
    Put(out, uint32_t(glyphs.size()));
    for (const FaceGlyph& g : glyphs) {
        Put(out, g.codepoint);
        Put(out, g.index);
        Put(out, g.atlasX);
        Put(out, g.atlasY);
        Put(out, g.width);
        Put(out, g.height);
        Put(out, g.xOffset);
        Put(out, g.yOffset);
        Put(out, g.advance);
    }
    // Gathered apart because the count is written before the pairs. l and r are positions in the
    // glyph list, not FreeType indices, and each ordered pair is tried: 199 glyphs make 39601
    // lookups.
    std::vector<uint8_t> pairs;
    uint32_t pairCount = 0;
    for (uint32_t l = 0; l < glyphs.size(); ++l)
        for (uint32_t r = 0; r < glyphs.size(); ++r)
            if (const float k = face.Kerning(glyphs[l], glyphs[r]); k != 0.0f) {
                Put(pairs, l);
                Put(pairs, r);
                Put(pairs, k);
                ++pairCount;
            }
    Put(out, pairCount);
    out.insert(out.end(), pairs.begin(), pairs.end());
    // Starts at zero, so a glyph that Bake skips is stored as (0, 0) pairs and the box sizes still
    // match the byte count.
    std::vector<uint8_t> atlas(size_t(kAtlasWidth) * size_t(m.atlasHeight) * 4, 0);
    face.Bake(atlas.data());
    for (const FaceGlyph& g : glyphs)
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const size_t p = (size_t(g.atlasY + y) * kAtlasWidth + size_t(g.atlasX + x)) * 4;
                out.push_back(atlas[p]);
                out.push_back(atlas[p + 3]);
            }
    return out;
}

// On false, `out` may be partly filled and must not be used. On true, out.boxes points into
// `blob`, which must outlive it.
bool ReadBaked(std::span<const unsigned char> blob, BakedFace& out) {
    Reader in{blob};
    if (blob.size() < sizeof kMagic || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0) return false;
    in.at = sizeof kMagic;
    FaceMetrics& m = out.metrics;
    m.scale = in.Get<float>();
    m.ascent = in.Get<float>();
    m.descent = in.Get<float>();
    m.lineGap = in.Get<float>();
    m.capHeight = in.Get<float>();
    m.atlasHeight = in.Get<int32_t>();
    m.kerning = in.Get<uint8_t>() != 0;
    const uint32_t count = in.Get<uint32_t>();
    if (!in.ok || m.atlasHeight < 1 || m.atlasHeight > 4096 || count > 65536) return false;
    out.glyphs.resize(count);
    for (FaceGlyph& g : out.glyphs) {
        g.codepoint = in.Get<uint32_t>();
        g.index = in.Get<uint32_t>();
        g.atlasX = in.Get<int32_t>();
        g.atlasY = in.Get<int32_t>();
        g.width = in.Get<int32_t>();
        g.height = in.Get<int32_t>();
        g.xOffset = in.Get<float>();
        g.yOffset = in.Get<float>();
        g.advance = in.Get<float>();
        if (g.width < 0 || g.height < 0 || g.atlasX < 0 || g.atlasY < 0 || g.atlasX + g.width > kAtlasWidth ||
            g.atlasY + g.height > m.atlasHeight)
            return false;
    }
    const uint32_t pairs = in.Get<uint32_t>();
    // A full table with one row per left glyph: with 199 glyphs, left 2 and right 5 are at 2 * 199
    // + 5 = 403. Without kerning it stays empty, and a blob that lists pairs all the same is
    // refused.
    out.kernings.assign(m.kerning ? size_t(count) * count : 0, 0.0f);
    for (uint32_t i = 0; i < pairs && in.ok; ++i) {
        const uint32_t l = in.Get<uint32_t>(), r = in.Get<uint32_t>();
        const float k = in.Get<float>();
        if (l >= count || r >= count || out.kernings.empty()) return false;
        out.kernings[size_t(l) * count + r] = k;
    }
    // What remains must be just the boxes, two bytes a pixel, so a 10 x 20 box takes 400.
    // DecodeAtlas reads them without checking for the end.
    size_t boxBytes = 0;
    for (const FaceGlyph& g : out.glyphs) boxBytes += size_t(g.width) * size_t(g.height) * 2;
    if (!in.ok || blob.size() - in.at != boxBytes) return false;
    out.boxes = blob.subspan(in.at);
    return true;
}

// Needs a face for which ReadBaked returned true. `from` runs through the boxes in the order
// WriteBaked wrote them; atlas pixels outside the boxes are left as they were.
void DecodeAtlas(const BakedFace& face, uint8_t* rgba) {
    const unsigned char* from = face.boxes.data();
    for (const FaceGlyph& g : face.glyphs)
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x, from += 2) {
                uint8_t* p = rgba + (size_t(g.atlasY + y) * kAtlasWidth + size_t(g.atlasX + x)) * 4;
                p[0] = p[1] = p[2] = from[0];
                p[3] = from[1];
            }
}

}  // namespace engine::render
