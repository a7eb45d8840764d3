// Textures: RGBA8 pixels kept on the CPU, so the game can read and write them; the drawing
// backend uploads them before use and again after Apply(). ReadPixels copies from the active
// render target (RenderTexture.h): a render texture, or the screen's last drawn frame.
// Generated patterns make their pixels only when something first reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/render/GpuSlot.h"

namespace engine {

enum class TextureWrap { Repeat, Clamp };
enum class TextureFilter { Linear, Point };

class Texture {
public:
    /// A transparent-black texture of width x height pixels (each at least 1).
    Texture(int width, int height, std::string name = {});
    ~Texture();
    Texture(const Texture& other);
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

    TextureWrap wrap = TextureWrap::Repeat;
    TextureFilter filter = TextureFilter::Linear;

    /// Pixel (x, y), row 0 at the bottom; coordinates outside the texture follow `wrap`.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    /// Bilinear sample at normalised coordinates, pixel centres at ((x + 0.5) / width, (y + 0.5) /
    /// height); neighbours outside the texture follow `wrap`.
    Color GetPixelBilinear(float u, float v) const;
    /// Samples as `filter` says: bilinear, or the pixel that holds (u, v).
    Color Sample(float u, float v) const;
    /// Copies the rectangle (x, y, width, height) of the active render target into this texture
    /// with its lower-left corner at (destX, destY); pixels falling outside either are skipped.
    /// Call Apply() to show the change. False (and nothing copied) when the target is the screen
    /// and nothing draws in this run.
    bool ReadPixels(int x, int y, int width, int height, int destX, int destY);
    /// Rows bottom first, 4 bytes a pixel. A generated pattern is made here on first read; the
    /// writable form gives the texture pixels of its own.
    const uint8_t* data() const;
    uint8_t* data();
    /// Makes pixel writes visible to drawing from the next frame on.
    void Apply() { ++version_; }
    uint32_t version() const { return version_; }

    /// A pattern generated in code, in colour a with bands of colour b: "stripes" (count bands
    /// across u, centred on u = k / count), "chevrons" (count arrow bands along v, pointing to
    /// +v), "checker" (count x count squares), "disc" (one round spot of b in the middle, `fill`
    /// of the texture across; count unused), "diamond" (one centred rhombus of b, an icon's shape;
    /// `fill` its size, 1 touching the middle of every edge), "plain" (colour a all over: a canvas
    /// for a camera to draw into), "planks" (count boards along u with staggered joints, seams of
    /// b `fill` of a board wide, each board its own shade between a and b), "tiles" (count x count
    /// tiles with grout of b, `fill` of a tile wide, each tile its own shade), "edges" (a in the
    /// middle fading to b at the border over the outer `fill` of each half: a frame for the
    /// screen's edges), "star" (one five-pointed star of b, a point straight up, `fill` its size).
    /// `fill` is the share (0..1) of each period that b covers in stripes and
    /// chevrons (thin stripes make lane lines). Null for an unknown kind. The pixels are made on
    /// first read, once for all live textures of the same pattern, size and colours (a level
    /// loaded again finds those of the level before it), and shared until one is written.
    /// Each texture keeps its own name, wrap and filter.
    static std::shared_ptr<Texture> Procedural(std::string_view kind, int width, int height, Color a, Color b,
                                               int count, float fill = 0.5f, std::string name = {});
    /// Where frames are drawn, starts making the pixels of every live pattern not made yet on a
    /// thread of its own (as for patterns created while frames are drawn): for a drawing backend
    /// installed after the level was loaded.
    static void MakePatternsAhead();
    /// One white pixel: what an untextured material samples.
    static const std::shared_ptr<Texture>& White();

    mutable render::GpuSlot gpu;

private:
    struct Generated;
    /// Pixels of a shared generated pattern, none of its own.
    Texture(int width, int height, std::string name, std::shared_ptr<const Generated> generated);

    std::string name_;
    int width_;
    int height_;
    uint32_t version_ = 1;
    // Empty while the pixels are a shared generated pattern's.
    std::vector<uint8_t> pixels_;
    std::shared_ptr<const Generated> generated_;
};

/// Longest side of a texture, from a file or generated.
inline constexpr int kLargestTextureSide = 4096;
/// Pixels the textures of one level may hold together (files and generated ones): two of the
/// largest textures, 128 MiB of pixels, so that a level loads in seconds rather than minutes.
inline constexpr size_t kLevelTexturePixels = size_t(2) * kLargestTextureSide * kLargestTextureSide;

/// Reads a PNG's size from its header and checks, without decoding, that every chunk before
/// the image's end lies within `bytes`: a chunk's length is what the decoder allocates, and a
/// few bytes can claim gigabytes. False with `problem` set (as for DecodeImage) otherwise.
bool ReadPngHeader(std::string_view bytes, int& width, int& height, std::string& problem);
/// Decodes a PNG file's bytes (at most kLargestTextureSide pixels a side); null with `problem`
/// set (to follow the file's name: "is not a PNG image") when they are not one.
std::shared_ptr<Texture> DecodeImage(std::string_view bytes, std::string name, std::string& problem);

/// A texture field: the name of a texture from the level's assets (null: none).
template <>
struct FieldTraits<std::shared_ptr<Texture>> {
    static void Read(std::shared_ptr<Texture>& v, const Json& j, ReadContext& c);
    static Json Write(const std::shared_ptr<Texture>& v);
};

}  // namespace engine
