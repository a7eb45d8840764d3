/*
 * Lists the sprite's colour, texture and size for reflection, each under its own name.
 */
#include "engine/render/SpriteRenderer.h"

namespace engine {

void SpriteRenderer::Describe(Description<SpriteRenderer>& d) {
    d.Field("color", &SpriteRenderer::color);
    d.Field("texture", &SpriteRenderer::texture);
    d.Field("size", &SpriteRenderer::size);
}

}  // namespace engine
