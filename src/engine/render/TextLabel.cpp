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

}  // namespace engine
