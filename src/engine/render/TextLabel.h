// A line (or a few lines) of text. In the world it lies on the object's local XY plane, facing
// -Z like a sprite, centred on the object by `alignment`; under a canvas the UI pass places and
// draws it instead (it sets `drawnByCanvas`).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/Description.h"
#include "engine/render/Bounds.h"
#include "engine/render/Font.h"
#include "engine/render/FrameList.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Component.h"

namespace engine {

template <>
struct EnumNames<TextAlign> {
    static constexpr std::array names{"Left", "Center", "Right"};
};

class TextLabel final : public Component {
public:
    static void Describe(Description<TextLabel>& d);

    /// World units per unit of fontSize when drawn in the world: fontSize 10 is one unit tall.
    static constexpr float kWorldUnitsPerPoint = 0.1f;

    std::string text;
    /// Canvas pixels under a canvas; in the world, kWorldUnitsPerPoint units per point.
    float fontSize = 36.0f;
    Color color{1.0f};
    TextAlign alignment = TextAlign::Center;
    /// A dark outline keeps light text readable over a bright scene.
    bool outline = true;
    /// Null: the default font.
    std::shared_ptr<Font> font;

    /// Set by the UI when the label sits under a canvas: the UI pass draws it, the world pass skips it.
    bool drawnByCanvas = false;

    /// Shows `value`; returns whether the text changed. Setting the text the label already
    /// shows is a comparison and nothing else: no write, no allocation. A new text reuses the
    /// string's storage once it has grown to fit, so a label refreshed every frame costs nothing.
    bool SetText(std::string_view value) {
        if (text == value) return false;
        text.assign(value);
        return true;
    }

    /// The font drawn with: `font`, else the default (null only when no font could be read).
    const Font* fontOrDefault() const { return font ? font.get() : Font::Default().get(); }

    /// The text laid out by `with` at `size` (Font::Layout), kept while the text, size,
    /// alignment and font stay the same: most labels show the same text frame after frame.
    const std::vector<GlyphQuad>& Glyphs(const Font& with, float size) const;

    /// Room for the glyphs (and world quads) of a short text is made with the label (while its object is loaded
    /// or cloned), not at its first showing in the middle of a run.
    TextLabel();
    ~TextLabel() override;

    /// The box around the label's glyphs in the world at `world`, and how many glyphs it holds.
    /// Worked out again only when the layout or the matrix changed.
    struct WorldBox {
        Mat4 world{0.0f};
        uint32_t layout = 0;
        Bounds bounds;
        size_t glyphs = 0;
    };
    const WorldBox& PlacedBox(const Font& with, float size, const Mat4& world) const;

    /// The label drawn in the world at `world`: two triangles a glyph in world space. Built
    /// again only when the layout, the matrix or the colour changed.
    struct WorldQuads {
        Mat4 world{0.0f};
        Color color{0.0f};
        uint32_t layout = 0;
        std::vector<render::DynamicVertex> vertices;
    };
    const WorldQuads& PlacedQuads(const Font& with, float size, const Mat4& world) const;

private:
    struct LaidOut {
        std::string text;
        float size = 0.0f;
        TextAlign alignment = TextAlign::Center;
        const Font* font = nullptr;
        // Keeps the font alive while its address is the key.
        std::shared_ptr<Font> holder;
        std::vector<GlyphQuad> glyphs;
        bool valid = false;
        // Counts layouts, so that what is built from the glyphs knows when they changed.
        uint32_t version = 0;
    };
    mutable LaidOut laidOut_;
    mutable WorldBox box_;
    mutable WorldQuads placed_;
};

}  // namespace engine
