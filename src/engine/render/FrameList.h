// What the renderer hands a backend each frame: view passes (one per camera, then the screen
// pass), their draw commands in order, and the instance and vertex data they read. Built
// into buffers that are reused frame to frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Font;
class Mesh;
class Texture;
}  // namespace engine

namespace engine::render {

/// One drawn copy of a mesh: the per-object part of the lit shader's inputs.
struct InstanceData {
    Vec4 model[4];   ///< columns of local-to-world
    Vec4 normal[3];  ///< columns of the inverse transpose (w unused)
    Color color;
    Color fillColor;
    Vec4 params;       ///< flash, emission, fill level, 1 = lit
    Vec4 uvTransform;  ///< scale.xy, offset.xy
};

/// A vertex of camera-built geometry: text, lines, billboards, screen quads.
struct DynamicVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

enum class Blend : uint8_t { Opaque, Alpha, Additive };
/// How dynamic geometry's fragments are coloured.
enum class DynamicMode : uint8_t { Textured, Text, SoftDot };

/// Views into textures are compared field by field with the one drawn last (Renderer.cpp's
/// SameCommand and SamePass): a field added here or to ViewPass joins those comparisons.
struct DrawCommand {
    /// Non-null: `count` instances of this mesh from `first` in `instances`.
    /// Null: `count` vertices (triangles) from `first` in `vertices`.
    const Mesh* mesh = nullptr;
    const Texture* texture = nullptr;  ///< null: white
    const Font* font = nullptr;        ///< text: its atlas is the texture
    uint32_t first = 0;
    uint32_t count = 0;
    Blend blend = Blend::Opaque;
    DynamicMode mode = DynamicMode::Textured;
    bool doubleSided = false;
    bool depthWrite = true;
    /// False: only depth is written (where an opaque screen card hides the view, so that nothing
    /// behind it is shaded).
    bool colorWrite = true;
    /// Meshes: fog worked out at the vertices instead of at every pixel.
    bool fogPerVertex = false;
    /// Text: outline width in atlas distance units (0: none).
    float outline = 0.0f;
    /// Drawn only inside this rectangle of framebuffer pixels (x, y, width, height from the
    /// lower-left corner), when `clipped`.
    bool clipped = false;
    int clip[4] = {0, 0, 0, 0};
};

struct Lighting {
    Vec3 toLight{0.0f, 1.0f, 0.0f};  ///< unit vector toward the light
    Color color{1.0f};               ///< already scaled by intensity
    Color ambientSky{0.5f};
    Color ambientGround{0.3f};
};

struct ViewPass {
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Vec3 eye{0.0f};
    bool clearColor = false;
    bool clearDepth = true;
    bool depthTest = true;
    Color background{0.0f, 0.0f, 0.0f, 1.0f};
    float fogStart = 0.0f;
    float fogEnd = 0.0f;  ///< <= fogStart: no fog
    Lighting lighting;
    /// Non-null: drawn into this texture instead of the screen, its pixels read back after.
    Texture* target = nullptr;
    uint32_t firstCommand = 0;
    uint32_t commandCount = 0;
};

struct FrameList {
    int width = 0;
    int height = 0;
    std::vector<ViewPass> passes;
    std::vector<DrawCommand> commands;
    std::vector<InstanceData> instances;
    std::vector<DynamicVertex> vertices;

    /// Empties every list, keeping capacity.
    void Clear() {
        passes.clear();
        commands.clear();
        instances.clear();
        vertices.clear();
    }
};

}  // namespace engine::render
