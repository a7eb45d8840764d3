// A font file read by FreeType: its metrics, the glyphs the game bakes and where each sits in
// the distance atlas, kerning, and the atlas's pixels. Font draws on it for a level's fonts at
// run time; the build bakes the default font with it ahead of time (FontAtlasBaker.cpp), so the
// two give the same bytes. Baked data travels as a flat blob (WriteBaked / ReadBaked).
#pragma once

#ifndef RUNNER_INSIDE_RENDER
#error "internal to the render module"
#endif

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine::render {

// Glyphs are baked once at this height; the distance field keeps them sharp when scaled.
inline constexpr float kBakePixels = 48.0f;
inline constexpr int kGlyphPadding = 6;
inline constexpr unsigned char kOnEdge = 128;
inline constexpr int kAtlasWidth = 1024;

struct FaceGlyph {
    uint32_t codepoint = 0;
    uint32_t index = 0;
    int32_t atlasX = 0, atlasY = 0, width = 0, height = 0;
    float xOffset = 0, yOffset = 0;  // bake pixels, y down from the baseline
    float advance = 0;               // bake pixels
};

/// All in bake pixels.
struct FaceMetrics {
    float scale = 1.0f;  // bake pixels per font unit
    float ascent = 0, descent = 0, lineGap = 0, capHeight = 0;
    int32_t atlasHeight = 1;
    bool kerning = false;
};

class FontFace {
public:
    /// Reads a font file's bytes (kept for the face's life); throws std::runtime_error saying why
    /// when they are not a usable font.
    explicit FontFace(std::vector<uint8_t> ttf);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FaceMetrics& metrics() const { return metrics_; }
    /// In the order they were placed; a glyph's place in this list is its kerning slot.
    const std::vector<FaceGlyph>& glyphs() const { return glyphs_; }
    const std::vector<uint8_t>& bytes() const { return ttf_; }
    /// Bake pixels between two glyphs of this face, as FreeType gives it.
    float Kerning(const FaceGlyph& left, const FaceGlyph& right) const;
    /// Writes the distance atlas, kAtlasWidth x atlasHeight RGBA, rows bottom first, into
    /// `rgba` (zeroed by the caller): 0.5 on a glyph's edge, rising inside.
    void Bake(uint8_t* rgba) const;

private:
    struct Library;
    std::vector<uint8_t> ttf_;
    std::unique_ptr<Library> ft_;
    FaceMetrics metrics_;
    std::vector<FaceGlyph> glyphs_;
};

/// A face baked ahead: what Font needs without FreeType.
struct BakedFace {
    FaceMetrics metrics;
    std::vector<FaceGlyph> glyphs;
    /// glyphs x glyphs, by (left slot, right slot); empty when the face has no kerning.
    std::vector<float> kernings;
    /// The glyph boxes' pixels, read by DecodeAtlas; a view into the blob.
    std::span<const unsigned char> boxes;
};

/// The blob the build embeds: every pair's kerning and the atlas's glyph boxes.
std::vector<uint8_t> WriteBaked(const FontFace& face);
/// False when `blob` is not one WriteBaked made. `out` keeps pointing into `blob`.
bool ReadBaked(std::span<const unsigned char> blob, BakedFace& out);
/// Writes the atlas FontFace::Bake wrote, from the blob, into `rgba` (zeroed by the caller).
void DecodeAtlas(const BakedFace& face, uint8_t* rgba);

}  // namespace engine::render
