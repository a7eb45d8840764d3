// A TrueType or OpenType font (read by FreeType, which is safe on damaged files) baked into a
// signed-distance atlas, so one atlas draws crisp text (and its outline) at any size. Metrics
// are ready at once; the atlas pixels are made on first use, once for all live fonts of the
// same bytes. The default font comes baked from the build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class Texture;

/// One glyph placed by Font::Layout, in units of the requested size, y up from the baseline
/// of the first line.
struct GlyphQuad {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 uvMin{0.0f};
    Vec2 uvMax{0.0f};
};

class Font {
public:
    /// Reads a font file's bytes (kept for the font's life); throws std::runtime_error saying why
    /// when they are not a usable font.
    Font(std::string name, std::vector<uint8_t> ttf);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// DejaVu Sans Bold, the game's face, built into the binary with its atlas (made on first use).
    static const std::shared_ptr<Font>& Default();

    const std::string& name() const { return name_; }
    /// Distance between baselines, per unit of font size.
    float lineHeight() const;
    /// Baseline to the top of capitals, per unit of font size (to centre text vertically).
    float capHeight() const;

    /// Lays `text` out at `size` ('\n' breaks lines) and appends its glyph quads to `out`.
    /// Lines are aligned on x = 0 (left edge, centre or right edge) and the block is centred
    /// vertically on y = 0 by its capital height. Returns the widest line's width.
    float Layout(std::string_view text, float size, TextAlign align, std::vector<GlyphQuad>& out) const;
    float MeasureWidth(std::string_view line, float size) const;

    /// The distance atlas: 0.5 on a glyph's edge, rising inside. Baked on first call.
    const Texture& atlas() const;
    /// Atlas distance units per atlas pixel (for outline widths in pixels).
    float distancePerPixel() const;

private:
    struct Impl;
    Font(std::string name, std::shared_ptr<Impl> impl);
    std::string name_;
    std::shared_ptr<Impl> impl_;
};

/// A font field: the name of a font from the level's assets (null: the default font).
template <>
struct FieldTraits<std::shared_ptr<Font>> {
    static void Read(std::shared_ptr<Font>& v, const Json& j, ReadContext& c);
    static Json Write(const std::shared_ptr<Font>& v);
};

}  // namespace engine
