// What other modules hand the renderer each frame: screen-space quads and text (the UI pass,
// drawn over the 3D scene in submission order) and camera-facing billboards (particles).
// Items are submitted in FramePhase::Render before the renderer's own hook runs; the renderer
// draws them and clears the queue. Buffers are reused frame to frame, so submitting never
// allocates once they have grown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Font;
struct GlyphQuad;
class Texture;

enum class TextAlign { Left, Center, Right };

/// A rectangle in screen pixels, origin at the lower-left corner of the screen.
struct ScreenRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
};

struct ScreenQuad {
    ScreenRect rect;
    Color color{1.0f};                 ///< alpha already multiplied by every enclosing group
    const Texture* texture = nullptr;  ///< null: a plain colour
    Vec2 uvMin{0.0f};
    Vec2 uvMax{1.0f};
    /// 0..1 of the rect drawn, from the left edge (a horizontal fill); 1 draws it whole.
    float fillAmount = 1.0f;
};

struct ScreenText {
    /// Owned by the submitting component; must stay valid until the frame is drawn.
    const std::string* text = nullptr;
    ScreenRect rect;
    float fontSize = 32.0f;  ///< pixels
    Color color{1.0f};
    TextAlign align = TextAlign::Center;
    /// A dark outline keeps white text readable over bright scenes.
    bool outline = true;
    /// Null: the default font.
    const Font* font = nullptr;
    /// The text already laid out in `font` at `fontSize` (Font::Layout), or null to lay it out.
    const std::vector<GlyphQuad>* glyphs = nullptr;
};

struct Billboard {
    Vec3 position{0.0f};  ///< world
    float size = 1.0f;    ///< world units, full width
    float rotationDegrees = 0.0f;
    Color color{1.0f};
    const Texture* texture = nullptr;  ///< null: a soft round dot
    bool additive = false;
};

/// A vertex of the developer overlay's triangles, in screen pixels (origin lower-left).
struct OverlayVertex {
    Vec2 position{0.0f};
    Vec2 uv{0.0f};
    Color color{1.0f};
};

/// Overlay triangles drawn over everything else (the UI included), clipped to `clip`.
struct OverlayBatch {
    const Texture* texture = nullptr;  ///< null: white
    ScreenRect clip;
    uint32_t firstVertex = 0;  ///< into OverlayVertices()
    uint32_t vertexCount = 0;  ///< three per triangle
};

namespace RenderQueue {

struct ScreenItem {
    enum class Kind { Quad, Text } kind = Kind::Quad;
    ScreenQuad quad;
    ScreenText text;
};

void Submit(const ScreenQuad& quad);
void Submit(const ScreenText& text);
void Submit(const Billboard& billboard);

/// The overlay's vertex list: append, then submit batches that refer to it.
std::vector<OverlayVertex>& OverlayVertices();
void Submit(const OverlayBatch& batch);

const std::vector<ScreenItem>& ScreenItems();
const std::vector<OverlayBatch>& OverlayBatches();
const std::vector<Billboard>& Billboards();
/// Renderer, after drawing (and every frame when nothing draws).
void Clear();

/// Room the frame's lists keep for what exists: screen items (an interface image and a label
/// each) and billboards (every particle effect's capacity). Components add theirs while they are
/// made and take it back when destroyed, so that pooled effects and a panel shown for the first
/// time in the middle of play never grow a list.
void AddRoom(long screenItems, long billboards);
size_t ScreenRoom();
size_t BillboardRoom();

}  // namespace RenderQueue
}  // namespace engine
