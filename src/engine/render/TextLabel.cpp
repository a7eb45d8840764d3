/*
 * Lays a label's text out into glyph quads and turns those into a world-space box and coloured
 * triangles. Each of the three results is cached in the label for its latest inputs only, so
 * alternating between two sizes recomputes every time. The box and the triangles both call Glyphs
 * first and compare its layout version, which tells them when the glyphs changed.
 */
#include "engine/render/TextLabel.h"

#include <cstring>

#include "engine/render/RenderQueue.h"

namespace engine {

void TextLabel::Describe(Description<TextLabel>& d) {
    d.Field("text", &TextLabel::text);
    d.Field("fontSize", &TextLabel::fontSize);
    d.Field("color", &TextLabel::color);
    d.Field("alignment", &TextLabel::alignment);
    d.Field("outline", &TextLabel::outline);
    d.Field("font", &TextLabel::font);
    d.State("drawnByCanvas", &TextLabel::drawnByCanvas);
}

TextLabel::TextLabel() {
    // Drawn by a canvas, it is one item of the frame's screen list.
    RenderQueue::AddRoom(1, 0);
    // Counters, values and titles: a label's texts stay under this length.
    constexpr size_t kShortText = 32;
    laidOut_.text.reserve(kShortText);
    laidOut_.glyphs.reserve(kShortText);
    placed_.vertices.reserve(kShortText * 6);
}

TextLabel::~TextLabel() { RenderQueue::AddRoom(-1, 0); }

const std::vector<GlyphQuad>& TextLabel::Glyphs(const Font& with, float size) const {
    LaidOut& l = laidOut_;
    if (l.valid && l.font == &with && l.size == size && l.alignment == alignment && l.text == text) return l.glyphs;
    l.text.assign(text);
    l.size = size;
    l.alignment = alignment;
    // The holder shares ownership of the font, so no other font can take over the address used as
    // key. A font that is neither the label's own nor the default gets none.
    if (l.font != &with)
        l.holder = &with == font.get() ? font : &with == Font::Default().get() ? Font::Default() : nullptr;
    l.font = &with;
    l.glyphs.clear();
    // The first layout is version 1, so the box and quads, which start at 0, cannot match before
    // they are built.
    ++l.version;
    with.Layout(text, size, alignment, l.glyphs);
    // Only a font the label cannot keep alive is laid out afresh each time.
    l.valid = l.holder != nullptr;
    return l.glyphs;
}

namespace {
void Corners(const Mat4& world, const GlyphQuad& g, Vec3 p[4]) {
    p[0] = Vec3(world * Vec4(g.min.x, g.min.y, 0, 1));
    p[1] = Vec3(world * Vec4(g.max.x, g.min.y, 0, 1));
    p[2] = Vec3(world * Vec4(g.max.x, g.max.y, 0, 1));
    p[3] = Vec3(world * Vec4(g.min.x, g.max.y, 0, 1));
}
}  // namespace

const TextLabel::WorldBox& TextLabel::PlacedBox(const Font& with, float size, const Mat4& world) const {
    const std::vector<GlyphQuad>& glyphs = Glyphs(with, size);
    WorldBox& b = box_;
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bits place the same box
    if (b.layout == laidOut_.version && std::memcmp(&b.world, &world, sizeof world) == 0) return b;
    b.layout = laidOut_.version;
    b.world = world;
    b.glyphs = glyphs.size();
    // Without glyphs the box stays a point at the world origin, with a glyph count of 0.
    Vec3 lo(0.0f), hi(0.0f);
    for (const GlyphQuad& g : glyphs) {
        Vec3 p[4];
        Corners(world, g, p);
        // Starting from a real corner keeps the world origin out of the box.
        if (&g == &glyphs.front()) lo = hi = p[0];
        for (const Vec3& corner : p) {
            lo = glm::min(lo, corner);
            hi = glm::max(hi, corner);
        }
    }
    b.bounds = Bounds::FromMinMax(lo, hi);
    return b;
}

const TextLabel::WorldQuads& TextLabel::PlacedQuads(const Font& with, float size, const Mat4& world) const {
    const std::vector<GlyphQuad>& glyphs = Glyphs(with, size);
    WorldQuads& q = placed_;
    // Colour is part of the key because it is written into every vertex.
    if (q.layout == laidOut_.version && q.world == world && q.color == color) return q;
    q.layout = laidOut_.version;
    q.world = world;
    q.color = color;
    // Two triangles share the diagonal from corner 0 to 2, so 3 glyphs give 18 vertices.
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    q.vertices.resize(glyphs.size() * 6);
    render::DynamicVertex* v = q.vertices.data();
    for (const GlyphQuad& g : glyphs) {
        Vec3 p[4];
        Corners(world, g, p);
        // Same corner order as Corners, so one index picks both position and texture coordinate.
        const Vec2 uv[4] = {g.uvMin, {g.uvMax.x, g.uvMin.y}, g.uvMax, {g.uvMin.x, g.uvMax.y}};
        for (int i : kOrder) *v++ = {p[i], uv[i], color};
    }
    return q;
}

}  // namespace engine
