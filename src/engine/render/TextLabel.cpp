#include "engine/render/TextLabel.h"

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
    // Counters, values and titles: a label's texts stay under this length.
    constexpr size_t kShortText = 32;
    laidOut_.text.reserve(kShortText);
    laidOut_.glyphs.reserve(kShortText);
}

const std::vector<GlyphQuad>& TextLabel::Glyphs(const Font& with, float size) const {
    LaidOut& l = laidOut_;
    if (l.valid && l.font == &with && l.size == size && l.alignment == alignment && l.text == text) return l.glyphs;
    l.text.assign(text);
    l.size = size;
    l.alignment = alignment;
    if (l.font != &with)
        l.holder = &with == font.get() ? font : &with == Font::Default().get() ? Font::Default() : nullptr;
    l.font = &with;
    l.glyphs.clear();
    with.Layout(text, size, alignment, l.glyphs);
    // Only a font the label cannot keep alive is laid out afresh each time.
    l.valid = l.holder != nullptr;
    return l.glyphs;
}

}  // namespace engine
